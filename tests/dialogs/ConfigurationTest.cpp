/*
 * Tests the system information dialog in two layers. The first tests call the free text functions
 * with fixed numbers and locales. The others run TConfigureForm on TFakeFacts, which records the
 * questions the form asks and can throw at a chosen one, so the expected facts don't depend on the
 * real machine. The fixture hands the facts over to the form, keeps a plain pointer to them, and
 * collects the errors that arrive through TApplication::ExceptionHook. Open() shows the form and
 * lets it fill its fields; the memory fields wait for the timer.
 */
#include "dialogs/Configuration.h"

#include "platform/controls/Application.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LabelBorder.h"
#include "platform/controls/QProgressBar.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// ------------------------------------------------------------------ texts

TEST(ConfigurationTexts, KilobytesDropTheRemainderAndKeepUnknown)
{
    // 1048575 / 1024 is 1023.999 and gives 1023, not 1024. The unknown value -1 has to come
    // through unchanged, although a plain integer division by 1024 would turn it into 0.
    const struct { qint64 bytes; const char *text; } cases[] = {
        {1048575, "1023"},
        {1024, "1"},
        {1023, "0"},
        {0, "0"},
        {-1, "-1"},
        {5'000'000'000'000LL, "4882812500"}, // no grouping, beyond 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(KilobytesText(c.bytes), QLatin1String(c.text)) << c.bytes;
}

TEST(ConfigurationTexts, DriveSharesTruncate)
{
    // Each share is cut down by itself, so the two need not add up to 100: 379 of 1000 gives 37
    // free and 62 used, together 99. For an unknown drive -1 / -1 counts as 100 percent free, and
    // the difference of 0 as nothing used.
    const struct { qint64 freeBytes, totalBytes; int freeShare, usedShare; } cases[] = {
        {379, 1000, 37, 62},       // 37.9 and 62.1
        {-1, -1, 100, 0},          // unknown drive
        {0, 0, 0, 0},              // a total of 0: nothing to share out
        {0, 1000, 0, 100},
        {1000, 1000, 100, 0},
        {1'000'000'000'000LL, 3'000'000'000'000LL, 33, 66},
    };
    for (const auto &c : cases) {
        const auto [freeShare, usedShare] = DriveShares(c.freeBytes, c.totalBytes);
        EXPECT_EQ(freeShare, c.freeShare) << c.freeBytes << "/" << c.totalBytes;
        EXPECT_EQ(usedShare, c.usedShare) << c.freeBytes << "/" << c.totalBytes;
    }
}

TEST(ConfigurationTexts, MemoryIsRoundedAndGroupedByTheLocale)
{
    // The French separator is a kind of no-break space, and which kind depends on Qt's locale
    // data, so it is read from the locale and not written out.
    const QLocale french(QLocale::French);
    const QString sep = french.groupSeparator();
    ASSERT_FALSE(sep.isEmpty());
    // 2147483647 bytes are just under 2048 megabytes, so cutting off the fraction would give 2047.
    EXPECT_EQ(MegabytesText(2147483647u, french), QStringLiteral("2") + sep + QStringLiteral("048"));
    EXPECT_EQ(MegabytesText(2147483647u, QLocale::c()), QStringLiteral("2,048"));
    EXPECT_EQ(MegabytesText(3u * 1024 * 1024 / 2, QLocale::c()), QStringLiteral("2")); // 1.5 rounds up
    EXPECT_EQ(MegabytesText(quint64(64) << 30, QLocale::c()), QStringLiteral("65,536")); // beyond 32 bits
    // 2^47 bytes divided by 2^20 make 2^27 = 134217728 megabytes.
    EXPECT_EQ(MegabytesText(quint64(1) << 47, QLocale::c()), QStringLiteral("134,217,728"));
    // This function rounds where KilobytesText() truncates: the same 1048575 bytes give 1024 here
    // and 1023 there. 1535 bytes are 1.499 kilobytes and round down to 1.
    EXPECT_EQ(GroupedKilobytesText(1048575u, french), QStringLiteral("1") + sep + QStringLiteral("024"));
    EXPECT_EQ(GroupedKilobytesText(1535u, QLocale::c()), QStringLiteral("1"));
}

TEST(ConfigurationTexts, SpeedHasTwoDecimalsWithoutGrouping)
{
    EXPECT_EQ(SpeedText(2793.5249, QLocale(QLocale::French)), QStringLiteral("2793,52 MHz"));
    EXPECT_EQ(SpeedText(2793.526, QLocale::c()), QStringLiteral("2793.53 MHz"));
    // The decimal sign follows the locale but the thousands are not grouped; with grouping the
    // German text would read 12.000,00.
    EXPECT_EQ(SpeedText(12000.0, QLocale(QLocale::German)), QStringLiteral("12000,00 MHz"));
}

// ------------------------------------------------------------------ the dialog

namespace {

// Facts of a made-up machine; a step can be told to fail.
class TFakeFacts : public TSystemFacts
{
public:
    QStringList Calls;
    QString FailAt;
    QString Platform = QStringLiteral("Linux");
    bool DriveKnown = true;
    int SpeedMeasurements = 0;

    // The name is recorded before the throw, so a failing step is still the last entry in Calls.
    // As long as FailAt names no step, nothing is thrown.
    void Step(const char *name)
    {
        Calls << QLatin1String(name);
        if (FailAt == QLatin1String(name))
            throw Exception(QStringLiteral("échec: ") + QLatin1String(name));
    }

    QString UserName() override { Step("user"); return QStringLiteral("marie"); }
    QString ComputerName() override { Step("computer"); return QStringLiteral("atelier"); }
    QString PlatformName() override { Step("platform"); return Platform; }
    TScreenFacts Screen(const QWidget *) override { Step("screen"); return {1280, 1024, 24}; }
    QString WindowsFolder() override { Step("windows"); return QStringLiteral("/usr"); }
    QString SystemFolder() override { Step("system"); return QStringLiteral("/usr/lib/x86_64-linux-gnu"); }
    TOsVersion Version() override { Step("version"); return {6, 1}; }
    // This call is not recorded. The form already holds the answer before it is opened, and the
    // order test expects Calls to begin with "user".
    QString DriveOf(const QString &) override { return QStringLiteral("/home"); }
    bool DriveSpace(const QString &drive, qint64 &freeBytes, qint64 &totalBytes) override
    {
        Step("drive");
        // A drive other than the one DriveOf() returned is refused too, so a form that asked about
        // the wrong drive would show -1.
        if (!DriveKnown || drive != QLatin1String("/home")) {
            freeBytes = totalBytes = -1;
            return false;
        }
        freeBytes = 1048575 + 1024LL * 1000;     // 1023 + 1000 kilobytes
        // The free space is 2072575 bytes, or 2023.999 kilobytes, shown as 2023. The total is
        // 8290300 bytes, or 8095.996 kilobytes, shown as 8095. That is not four times 2023,
        // because each figure is truncated separately from its bytes.
        totalBytes = (1048575 + 1024LL * 1000) * 4; // a quarter free
        return true;
    }
    QString ProcessorIdentifier() override { Step("processor"); return QStringLiteral("AMD64 Family 23 Model 49 Stepping 0"); }
    double CpuSpeed() override { Step("speed"); ++SpeedMeasurements; return 2793.52; }
    bool Mmx() override { Step("mmx"); return true; }
    TMemoryStatus MemoryStatus() override
    {
        Step("memory");
        // The four figures all differ, so a field filled from the wrong one fails the memory test.
        return {quint64(8) << 30, quint64(3) << 30, quint64(1) << 47, 62};
    }
};

class ConfigureFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto facts = std::make_unique<TFakeFacts>();
        // The pointer has to be taken before the move, which leaves facts empty. The form receives
        // ownership, so Facts must not be used once Form is gone.
        Facts = facts.get();
        Form = std::make_unique<TConfigureForm>(nullptr, std::move(facts));
        // An exception thrown by a step while the dialog fills its fields arrives here as text, so
        // the test can go on and look at both the errors and the fields.
        TApplication::ExceptionHook = [this](const QString &text) { Errors << text; };
    }
    void TearDown() override
    {
        // The lambda in the hook captures this fixture, so the hook is cleared before the fixture
        // goes away; otherwise a later error would write to a dead Errors list.
        Form.reset();
        TApplication::ExceptionHook = nullptr;
    }

    // The fields are filled when the dialog is activated, so pending events are processed before a
    // test reads them.
    void Open()
    {
        Form->show();
        QCoreApplication::processEvents();
    }

    TFakeFacts *Facts = nullptr;
    std::unique_ptr<TConfigureForm> Form;
    QStringList Errors;
};

} // namespace

TEST_F(ConfigureFormTest, OpeningFillsEveryFactInOrder)
{
    Open();
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    // The order decides which fields survive a failure, so it is checked exactly. "memory" is
    // missing because only the timer asks for it.
    EXPECT_EQ(Facts->Calls, (QStringList{"user", "computer", "platform", "screen", "windows", "system", "version",
                                         "drive", "processor", "speed", "mmx"}));

    // The form formats with the system locale, so the expected text is built the same way and the
    // decimal sign matches on every machine.
    const QString speed = QStringLiteral(" ") + SpeedText(2793.52, QLocale::system());
    // Leading blanks: every field but the resolutions, the processor and MMX.
    const struct { TLabelBorder *field; QString text; } rows[] = {
        {Form->Panel2, QStringLiteral(" marie")},
        {Form->Panel3, QStringLiteral(" atelier")},
        {Form->Panel4, QStringLiteral(" Linux")},
        {Form->Panel10, QStringLiteral(" Version n° 6.1")},
        {Form->Panel9, QStringLiteral(" /usr")},
        {Form->Panel11, QStringLiteral(" /usr/lib/x86_64-linux-gnu")},
        {Form->LabelBorder1, QStringLiteral("1280 pixels")},
        {Form->LabelBorder2, QStringLiteral("1024 pixels")},
        {Form->Panel5, QStringLiteral(" 24 bits")},
        {Form->Panel13, QStringLiteral(" 2023 kilooctets")},
        {Form->Panel12, QStringLiteral(" 8095 kilooctets")},
        {Form->LabelBorder3, QStringLiteral("AMD64 Family 23 Model 49 Stepping 0")},
        {Form->Panel16, speed},
        {Form->LabelBorder4, QStringLiteral("Oui")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.field->text(), row.text) << row.text.toStdString();
    EXPECT_EQ(Form->QProgressBar1->Position(), 25);
    EXPECT_EQ(Form->QProgressBar2->Position(), 75);
    EXPECT_EQ(Form->QProgressBar1->Maximum(), 100);
}

TEST_F(ConfigureFormTest, AFailingStepLeavesTheLaterFieldsAsTheyWere)
{
    Open(); // first texts
    Form->hide();
    Facts->Calls.clear();
    Facts->FailAt = QStringLiteral("processor");
    const QString oldSpeed = Form->Panel16->text();
    // These markers tell a refreshed field from an untouched one. The blanked fields belong to
    // steps before the failure and must be filled again; "ancien" and the position 20 must stay.
    Form->Panel2->setText(QString());
    Form->Panel13->setText(QString());
    Form->LabelBorder3->setText(QStringLiteral("ancien"));
    Form->LabelBorder4->setText(QStringLiteral("ancien"));
    Form->QProgressBar1->SetPosition(20);

    Open();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("échec: processor")});
    EXPECT_EQ(Facts->Calls.last(), QStringLiteral("processor"));
    EXPECT_EQ(Form->Panel2->text(), QStringLiteral(" marie"));             // before: refreshed
    EXPECT_EQ(Form->Panel13->text(), QStringLiteral(" 2023 kilooctets"));
    EXPECT_EQ(Form->LabelBorder3->text(), QStringLiteral("ancien"));       // the failing step and after: kept
    EXPECT_EQ(Form->Panel16->text(), oldSpeed);
    EXPECT_EQ(Form->LabelBorder4->text(), QStringLiteral("ancien"));
    // A refreshed bar would stand at 25. The drive was asked before the processor and its texts
    // were renewed, yet the bar keeps 20, so the bars are set only after the processor step.
    EXPECT_EQ(Form->QProgressBar1->Position(), 20);
    EXPECT_TRUE(Form->isVisible()); // the dialog stays open
}

TEST_F(ConfigureFormTest, AFailingFolderStepWritesNeitherFolder)
{
    // "windows" has already answered when "system" throws, yet Panel9 stays empty as well: both
    // folders are fetched before either is written. The screen step comes earlier, so its field is
    // filled.
    Facts->FailAt = QStringLiteral("system");
    Open();
    EXPECT_EQ(Form->LabelBorder1->text(), QStringLiteral("1280 pixels"));
    EXPECT_TRUE(Form->Panel9->text().isEmpty());
    EXPECT_TRUE(Form->Panel11->text().isEmpty());
}

TEST_F(ConfigureFormTest, EachOpeningMeasuresTheSpeedAgain)
{
    Open();
    QCoreApplication::processEvents(); // no second activation while open
    // Hiding ends the first opening; showing the same form again counts as a new one and must
    // measure again.
    Form->hide();
    Open();
    EXPECT_EQ(Facts->SpeedMeasurements, 2);
}

TEST_F(ConfigureFormTest, UnknownDriveAndUnknownPlatform)
{
    Facts->DriveKnown = false;
    // With no platform name Panel4 stays entirely empty, without even the leading blank that its
    // text has otherwise.
    Facts->Platform.clear();
    Open();
    EXPECT_EQ(Form->Panel13->text(), QStringLiteral(" -1 kilooctets"));
    EXPECT_EQ(Form->Panel12->text(), QStringLiteral(" -1 kilooctets"));
    EXPECT_EQ(Form->QProgressBar1->Position(), 100);
    EXPECT_EQ(Form->QProgressBar2->Position(), 0);
    EXPECT_TRUE(Form->Panel4->text().isEmpty());
}

TEST_F(ConfigureFormTest, TheDriveIsTheOneCapturedAtCreation)
{
    EXPECT_EQ(Form->DriveComboBox1->currentText(), QStringLiteral("/home"));
    // isVisibleTo() gives an answer although the form has not been shown yet.
    EXPECT_FALSE(Form->DriveComboBox1->isVisibleTo(Form.get()));
}

TEST_F(ConfigureFormTest, MemoryFieldsAreEmptyUntilTheFirstTick)
{
    // The timer runs from creation, so the first tick comes due a second later, whether or not the
    // dialog is opened.
    EXPECT_TRUE(Form->Timer1->isActive());
    EXPECT_EQ(Form->Timer1->interval(), 1000);
    Open(); // opening does not fill them
    for (TLabelBorder *field : {Form->Panel14, Form->Panel6, Form->Panel7, Form->Panel8})
        EXPECT_TRUE(field->text().isEmpty());

    Form->hide(); // the timer writes them whether the dialog is shown or not
    // Calls the tick's handler directly, which saves waiting for the interval. With these facts
    // Panel6 shows 8192 megabytes and Panel7 3145728 kilobytes, grouped as the system locale has
    // it.
    Form->Timer1Timer();
    const QLocale locale = QLocale::system();
    EXPECT_EQ(Form->Panel6->text(), QStringLiteral(" ") + MegabytesText(quint64(8) << 30, locale) + QStringLiteral(" mégaoctets"));
    EXPECT_EQ(Form->Panel7->text(), QStringLiteral(" ") + GroupedKilobytesText(quint64(3) << 30, locale) + QStringLiteral(" kilooctets"));
    EXPECT_EQ(Form->Panel8->text(), QStringLiteral(" 62 %"));
    EXPECT_EQ(Form->Panel14->text(), QStringLiteral(" ") + MegabytesText(quint64(1) << 47, locale) + QStringLiteral(" mégaoctets"));
}

TEST_F(ConfigureFormTest, EnterAndEscapeLeaveTheDialogOpen)
{
    bool finished = false;
    // QDialog emits finished after accept() as well as reject(), so one flag catches both.
    QObject::connect(Form.get(), &QDialog::finished, [&finished] { finished = true; });
    Form->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->focusWidget(), Form->Button3);
    // The casts give both list entries the same type; without them the loop could not deduce one.
    for (QWidget *target : {static_cast<QWidget *>(Form->Button3), static_cast<QWidget *>(Form.get())}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QTest::keyClick(target, Qt::Key_Escape);
    }
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(finished);
    // Button3 is out of sight.
    EXPECT_FALSE(Form->rect().intersects(Form->Button3->geometry()));
}

TEST_F(ConfigureFormTest, RightClickAnywhereCloses)
{
    Form->open();
    QCoreApplication::processEvents();
    const QPoint inField = Form->Panel9->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inField, Form->Panel9->mapToGlobal(inField));
    // sendEvent() returns only after the handlers have run, so the result can be checked at once.
    // The event goes to a field, not to the form, to show that a click on a child closes the
    // dialog too.
    QApplication::sendEvent(Form->Panel9, &event);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_TRUE(Form->PopupMenu1->actions().isEmpty());
}

TEST_F(ConfigureFormTest, ClickOnTheComputerIconCloses)
{
    Form->open();
    QCoreApplication::processEvents();
    QTest::mouseClick(Form->Image1, Qt::LeftButton);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->Image1->Picture().Empty());
}

TEST_F(ConfigureFormTest, TheEmblemLiesBeneathTheFields)
{
    EXPECT_FALSE(Form->Image2->Picture().Empty());
    // (210, 100) is inside both the emblem and the Windows folder field.
    ASSERT_TRUE(Form->Image2->geometry().contains(210, 100));
    // childAt() returns the topmost child at a point. The assertion above shows that the emblem
    // covers this point too, so getting Panel9 means that the field is stacked over it.
    EXPECT_EQ(Form->childAt(210, 100), Form->Panel9);
    EXPECT_EQ(Form->size(), QSize(572, 396));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(" Windows"));
}
