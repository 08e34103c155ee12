/*
 * Checks the shortcut list window against a table of expected texts and positions, then tests the
 * closing behaviour it shares with the web links dialog. Sections() holds one row per block of
 * shortcuts, and a single loop applies each row to a live form through pointers to members. The
 * typed suite SmallDialog compiles the same test bodies for TCommandForm and for TInternetForm, so
 * those bodies can use only what both forms offer. Each test builds its own form, so no window
 * state passes from one to the next.
 */
#include "DialogTestSupport.h"

#include "dialogs/Commandes.h"
#include "dialogs/Internet.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/GradLabel.h"
#include "platform/controls/LabelExtra.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The controls are pointers to members, not to objects, so the table can exist before a form does
// and serve whichever form a test builds. KeyLines and ActionLines run in parallel: entry i of one
// belongs to entry i of the other, so they must have the same length.
struct Section
{
    TGradLabel *TCommandForm::*Heading;
    TLabelExtra *TCommandForm::*Keys;
    TLabelExtra *TCommandForm::*Actions;
    const char *Caption;
    // Given as x, y, width, height. In the first block the keys start at 64 and are 41 wide, so
    // they end before 105, and the actions start at 112.
    QRect HeadingBox, KeysBox, ActionsBox;
    QStringList KeyLines, ActionLines;
};

// Built on the first call and kept for the rest of the run. Some texts carry a leading or trailing
// blank, such as "Ctrl+O "; the comparisons are exact, so these blanks count.
const std::vector<Section> &Sections()
{
    static const std::vector<Section> sections = {
        {&TCommandForm::GradLabel1, &TCommandForm::LabelExtra1, &TCommandForm::LabelExtra2, " Fichier",
         {64, 12, 169, 17}, {64, 38, 41, 45}, {112, 38, 153, 45},
         {"Ctrl+O ", "Ctrl+F ", "Alt+X"},
         {"Ouvrir un répertoire", "Fermer le répertoire en cours", "Quitter le programme"}},
        {&TCommandForm::GradLabel2, &TCommandForm::LabelExtra3, &TCommandForm::LabelExtra4, " Transition",
         {64, 88, 169, 17}, {64, 114, 41, 167}, {112, 114, 129, 167},
         {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"},
         {"Effet wipe up", "Effet wipe up right", "Effet wipe up left", "Effet wipe right", "Effet wipe left",
          "Effet wipe down", "Effet wipe down right", "Effet wipe down left", "Effet turn up",
          "Effet turn right ", "Effet turn left", "Effet turn down"}},
        {&TCommandForm::GradLabel3, &TCommandForm::LabelExtra5, &TCommandForm::LabelExtra6, " Diaporama",
         {64, 280, 169, 17}, {64, 306, 41, 137}, {112, 306, 121, 137},
         {"Alt+F1", "Alt+F2", "Alt+F3", "Alt+F4", "Alt+F5", "Alt+F6", "Alt+F7", "Alt+F8", "Alt+F9 "},
         {"Intervalle de 2 secondes", "Intervalle de 4 secondes", "Intervalle de 6 secondes",
          "Intervalle de 8 secondes", "Intervalle de 10 secondes", "Intervalle de 20 secondes",
          "Intervalle de 30 secondes", "Intervalle de 60 secondes", "Intervalle de 90 secondes"}},
        {&TCommandForm::GradLabel4, &TCommandForm::LabelExtra7, &TCommandForm::LabelExtra8, " Couleurs",
         {320, 12, 169, 17}, {320, 38, 41, 229}, {368, 38, 185, 229},
         {"Maj+A", "Maj+B", "Maj+C", "Maj+D", "Maj+E", "Maj+F", "Maj+G", "Maj+H", "Maj+I", "Maj+J", "Maj+K",
          "Maj+L", "Maj+M", "Maj+N", "Maj+O", "Maj+P"},
         {"Fond blanc", "Fond jaune", "Fond orange", "Fond rouge", "Fond marron", "Fond fushia", "Fond violet",
          "Fond cyan", "Fond bleu pâle", "Fond bleu foncé", "Fond vert olive", "Fond vert pâle",
          "Fond vert foncé", "Fond gris pâle", "Fond gris foncé", "Fond noir"}},
    };
    return sections;
}

} // namespace

TEST(CommandForm, ShowsEveryShortcutLineByLine)
{
    TCommandForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Commandes"));
    EXPECT_EQ(form.size(), QSize(572, 442));
    for (const Section &section : Sections()) {
        // Names the block in a failure message, since the same checks run once per block.
        SCOPED_TRACE(section.Caption);
        TGradLabel *heading = form.*section.Heading;
        TLabelExtra *keys = form.*section.Keys;
        TLabelExtra *actions = form.*section.Actions;
        EXPECT_EQ(heading->Caption(), QString::fromUtf8(section.Caption));
        EXPECT_EQ(heading->geometry(), section.HeadingBox);
        EXPECT_EQ(keys->geometry(), section.KeysBox);
        EXPECT_EQ(actions->geometry(), section.ActionsBox);
        // The loop below uses one index for four lists, so a wrong count has to end the test
        // before at(i) can run out of range.
        ASSERT_EQ(keys->Lines().size(), section.KeyLines.size());
        ASSERT_EQ(actions->Lines().size(), section.ActionLines.size());
        for (int i = 0; i < section.KeyLines.size(); ++i) {
            EXPECT_EQ(keys->Lines().at(i), section.KeyLines.at(i)) << "line " << i;
            EXPECT_EQ(actions->Lines().at(i), section.ActionLines.at(i)) << "line " << i;
        }
        EXPECT_EQ(keys->Text(), section.KeyLines.join('\n'));
        // The lines must fit their columns, or the last ones would be cut off.
        EXPECT_LE(keys->LinePitch() * keys->Lines().size(), keys->height());
        // An equal pitch keeps each key level with its action, as both columns start at the same
        // y. For the height check above, the Transition block is the tightest: 12 lines at a pitch
        // of 13 take 156 of its 167 pixels, while 14 would need 168.
        EXPECT_EQ(keys->LinePitch(), actions->LinePitch());
        // A line too wide for its column is narrowed, never cut; only slightly.
        for (TLabelExtra *column : {keys, actions})
            for (int i = 0; i < column->Lines().size(); ++i)
                EXPECT_GT(column->LineScale(i), 0.8) << column->Lines().at(i).toStdString();
        for (TLabelExtra *column : {keys, actions}) {
            EXPECT_EQ(column->font().family(), QStringLiteral("MS Sans Serif"));
            EXPECT_EQ(column->font().pixelSize(), 11);
            EXPECT_EQ(column->FontColor, QColor(Qt::black));
            EXPECT_TRUE(column->Transparent);
            EXPECT_FALSE(column->Filled);
            EXPECT_FALSE(column->Outlined);
            EXPECT_FALSE(column->Shadow.Visible);
            EXPECT_FALSE(column->AutoCenter);
        }
        EXPECT_EQ(heading->font().pixelSize(), 11);
        EXPECT_EQ(heading->FontColor, QColor(Qt::white));
        EXPECT_EQ(heading->FromColor, QColor(232, 92, 92));
        EXPECT_EQ(heading->GradPercent, 75);
    }
}

// The emblem covers x 158 to 413 and y 93 to 348, so it overlaps several text columns. Siblings
// are painted in the order of children(), so a lower index there means lying underneath.
TEST(CommandForm, PicturesAndTheirPlaces)
{
    TCommandForm form;
    EXPECT_EQ(form.Image1->geometry(), QRect(12, 12, 32, 32));
    EXPECT_EQ(form.Image2->geometry(), QRect(158, 93, 256, 256));
    EXPECT_FALSE(form.Image1->Picture().Empty());
    EXPECT_EQ(form.Image2->Picture().Width(), 256);
    // The emblem lies beneath the texts.
    EXPECT_LT(form.children().indexOf(form.Image2), form.children().indexOf(form.GradLabel1));
}

// The two dialogs with a corner icon and an invisible focus button share
// these behaviours.
template <class Form>
class SmallDialog : public ::testing::Test
{
};
using SmallDialogTypes = ::testing::Types<TCommandForm, TInternetForm>;
// TypeParam is the form under test. A dialog added to the list must have Image1, Button3 and
// PopupMenu1, or the tests below won't compile.
TYPED_TEST_SUITE(SmallDialog, SmallDialogTypes);

// A plain QDialog rejects on Escape and presses a default button on Enter. The keys go to the
// focused button and also to the form itself, because a form can receive them by either path.
TYPED_TEST(SmallDialog, EnterAndEscapeDoNothing)
{
    TypeParam form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The initial focus rests on Button3, outside the client area.
    EXPECT_EQ(form.focusWidget(), form.Button3);
    EXPECT_GE(form.Button3->x(), form.width());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(form.Button3, key);
        EXPECT_TRUE(form.isVisible()) << "key " << key;
        QTest::keyClick(&form, key);
        EXPECT_TRUE(form.isVisible()) << "key " << key;
    }
    // The result is 0 before any key and also after a reject, so this check only rules out an
    // accept; the visibility checks cover the reject.
    EXPECT_EQ(form.result(), 0);
}

TYPED_TEST(SmallDialog, RightClickAnywhereClosesWithoutAMenu)
{
    TypeParam form;
    // The window, its corner icon, and every other control in it (labels, the
    // emblem, the pictures inside the web links dialog's scroll box).
    QList<QWidget *> targets = {&form};
    // The template keyword is needed because the type of form depends on TypeParam. The form is
    // still hidden here, so isVisible() would be false for its children; isVisibleTo() asks
    // whether they would show along with it.
    for (QWidget *child : form.template findChildren<QWidget *>())
        if (!child->isWindow() && child->isVisibleTo(&form) && child != form.Button3)
            targets.append(child);
    // Without this, a filter that let nothing through would leave the loop with little to test.
    ASSERT_GT(targets.size(), 5);
    for (QWidget *target : targets) {
        // The previous click closed the form, so it is shown again for each target.
        form.show();
        ASSERT_TRUE(form.isVisible());
        RightClick(target);
        EXPECT_FALSE(form.isVisible()) << target->metaObject()->className();
        EXPECT_TRUE(form.PopupMenu1->actions().isEmpty());
        EXPECT_FALSE(form.PopupMenu1->isVisible());
    }
}

TYPED_TEST(SmallDialog, CornerIconClickAndSystemCloseKeystrokeClose)
{
    TypeParam form;
    form.show();
    QTest::mouseClick(form.Image1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    form.show();
    QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form.isVisible());
}
