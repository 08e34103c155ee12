// The application-wide mouse-wheel hook: the wheel scrolls the thumbnail
// area from any window but the folder picker.
#include "MainWindowFixture.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EStatusBar.h"
#include "slideshow/Diapositives.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A widget that counts the wheel events it is given.
class WheelProbe : public QWidget
{
public:
    using QWidget::QWidget;
    int Wheels = 0;

protected:
    // Accepting the event keeps Qt from offering it to the parent widget, so a wheel that arrives
    // here is counted once and goes no further.
    void wheelEvent(QWheelEvent *event) override
    {
        ++Wheels;
        event->accept();
    }
};

// The event is delivered synchronously and passes through the application's event filters first,
// so the scroll bar and a probe's count can be read as soon as this returns. `delta` is the
// vertical angle delta.
void SendWheel(QWidget *target, int delta)
{
    // The point lies inside even the smallest probe used below, which is 20 by 20.
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// ------------------------------------------------------------------ mouse wheel

TEST_F(MainWindowTest, WheelScrollsTheThumbnailAreaByOneCellPitch)
{
    QScrollBar *bar = ScrollableArea();
    const int max = bar->maximum();
    // The rows that start at 322 go down to 3 * 161 = 483, which must be in reach without meeting
    // the bottom end, or the result would be clamped.
    ASSERT_GT(max, 161 * 4);
    struct Row { int start; int delta; int expected; };
    // Only the sign of the delta counts: above zero is one pitch up, zero or below is one pitch
    // down. From 322, a delta of 960 gives 322 - 161 = 161 just as 1 does, and 0 gives 483. At the
    // ends the result is clamped: 100 - 161 becomes 0.
    const Row rows[] = {
        {322, 120, 161}, {322, -120, 483}, {322, 0, 483},
        {322, 1, 161}, {322, -1, 483}, {322, 960, 161}, // whatever the size of the delta
        {0, 120, 0}, {100, 120, 0},                      // top end
        {max, -120, max}, {max - 100, -120, max},        // bottom end
        {max, 0, max},
    };
    auto *probe = new WheelProbe(F->ScrollBox1->widget());
    probe->setGeometry(0, 0, 50, 50);
    QWidget *targets[] = {F, F->ScrollBox1->viewport(), probe, F->Image17, F->EStatusBar1, F->MainMenu1};
    for (QWidget *target : targets) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(target->metaObject()->className()) + " delta " + std::to_string(row.delta)
                         + " from " + std::to_string(row.start));
            // Set anew for each row, so that one wrong result does not spoil the rows after it.
            bar->setValue(row.start);
            SendWheel(target, row.delta);
            EXPECT_EQ(bar->value(), row.expected);
        }
    }
    // This includes the wheels sent straight to the probe: they are taken before their target sees
    // them.
    EXPECT_EQ(probe->Wheels, 0) << "no control receives the wheel";
}

TEST_F(MainWindowTest, WheelInTheSlideshowWindowScrollsTheThumbnailArea)
{
    QScrollBar *bar = ScrollableArea();
    auto *probe = new WheelProbe(DiapoForm);
    probe->setGeometry(0, 0, 50, 50);
    DiapoForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DiapoForm));
    struct Row { QWidget *target; int delta; int expected; };
    bar->setValue(322);
    // The bar is set only once, so each row starts where the one before ended: 322 goes to 161,
    // back to 322 with the zero delta, then to 483, 322 and 483. Changing the order of the rows
    // changes the expected values.
    const Row rows[] = {{probe, 120, 161}, {DiapoForm, 0, 322}, {probe, -120, 483}, {DiapoForm, 120, 322},
                        {DiapoForm, -120, 483}};
    for (const Row &row : rows) {
        SendWheel(row.target, row.delta);
        EXPECT_EQ(bar->value(), row.expected);
    }
    DiapoForm->hide();
    EXPECT_EQ(probe->Wheels, 0) << "the slideshow window gets no wheel";
    // The form was not made by this test and would otherwise keep the probe as its child.
    delete probe;
}

TEST_F(MainWindowTest, WheelInAMessageBoxScrollsTheThumbnailArea)
{
    QScrollBar *bar = ScrollableArea();
    const int max = bar->maximum();
    std::vector<int> values;
    // Called with the box in place of a user's answer. It only records positions; they are
    // compared after the click, where an empty list, from a box that never came, fails as well.
    MessageDlgResponder = [&](QMessageBox &box) {
        box.show();
        QWidget *button = box.buttons().first();
        for (int start : {0, 322, max}) {
            for (int delta : {120, 0, -120}) {
                bar->setValue(start);
                SendWheel(button, delta);
                values.push_back(bar->value());
            }
        }
        return mrNo;
    };
    F->Quitter1Click();
    // Three starts by the deltas 120, 0 and -120. From 0 the upward wheel stays at 0, and from
    // `max` the two downward ones stay at `max`.
    const std::vector<int> expected = {0, 161, 161, 161, 483, 483, max - 161, max, max};
    EXPECT_EQ(values, expected);
}

TEST_F(MainWindowTest, WheelWorksNormallyInTheFolderPicker)
{
    QScrollBar *bar = ScrollableArea();
    bar->setValue(322);
    QFileDialog picker(F);
    // The list view looked up below exists only in Qt's own dialog, so this has to be set before
    // the picker is shown.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.show();
    auto *probe = new WheelProbe(&picker);
    probe->setGeometry(0, 0, 20, 20);
    SendWheel(probe, -120);
    SendWheel(picker.findChild<QListView *>(), -120);
    EXPECT_EQ(probe->Wheels, 1);
    EXPECT_EQ(bar->value(), 322);
}

TEST_F(MainWindowTest, WheelWorksNormallyInThePickersOwnPopups)
{
    // The picker's completion list is a window of its own, with no parent:
    // while the picker is open, the wheel scrolls that list too.
    QScrollBar *bar = ScrollableArea();
    bar->setValue(322);
    QFileDialog picker(F);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setWindowModality(Qt::ApplicationModal);
    picker.show();
    // No chain of parents leads from the popup to the picker, so the test relies on the picker
    // being the active modal window when the wheel is sent.
    ASSERT_EQ(QApplication::activeModalWidget(), &picker);
    WheelProbe completions(nullptr);
    completions.setWindowFlags(Qt::Popup);
    completions.resize(40, 40);
    SendWheel(&completions, -120);
    EXPECT_EQ(completions.Wheels, 1);
    EXPECT_EQ(bar->value(), 322);
    picker.hide();

    // Once it is closed, such a window is the program's own again.
    SendWheel(&completions, -120);
    EXPECT_EQ(completions.Wheels, 1);
    EXPECT_EQ(bar->value(), 483);
}

TEST_F(MainWindowTest, FormDestroyRemovesTheWheelHook)
{
    // A second window of its own, so that the shared one stays.
    auto *form = new TPrincipalForm;
    // Destroying the second window must not take away the hook of the shared one.
    delete form;
    WheelProbe probe;
    SendWheel(&probe, 120);
    // The shared main window still takes it; without it the probe would.
    EXPECT_EQ(probe.Wheels, 0);
    // Called directly rather than by deleting the window, so that its fields can still be looked
    // at afterwards.
    PrincipalForm->FormDestroy();
    SendWheel(&probe, 120);
    // These checks are not fatal on purpose: leaving the test here would skip FormCreate, which
    // puts the hook back.
    EXPECT_EQ(probe.Wheels, 1);
    EXPECT_EQ(PrincipalForm->WorkPicture, nullptr);
    EXPECT_EQ(PrincipalForm->ThumbnailPaths, nullptr);
    PrincipalForm->FormCreate();
    SendWheel(&probe, 120);
    EXPECT_EQ(probe.Wheels, 1);
}

} // namespace
