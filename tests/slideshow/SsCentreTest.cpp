// The centring component: its reference, its placement and its refusals.
#include "slideshow/SsCentre.h"

#include "app/Pincipal.h"
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

// Width spans the whole virtual desktop while height is the primary screen's alone, so with
// monitors side by side the expected limits reach across all of them.
QSize ScreenArea()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return QSize(s->virtualGeometry().width(), s->geometry().height());
}

// A child widget is placed in its parent's coordinates with no limit at the edges: (1400 - 1024) /
// 2 = 188 at first, then (800 - 1024) / 2 = -112 once the parent is smaller.
TEST(SsCentre, ChildIsCentredInItsParentEvenWhenLarger)
{
    QWidget form;
    form.resize(1400, 1000);
    auto *child = new QWidget(&form);
    child->resize(1024, 768);
    TssCentreControl centre(&form);
    EXPECT_EQ(centre.Control(), &form); // the owner, until set
    int calls = 0;
    centre.OnCentre = [&](TssCentreControl *sender) { EXPECT_EQ(sender, &centre); ++calls; };
    // Setting the control centres it at once, which is why the handler has already run before the
    // first explicit Centre().
    centre.SetControl(child);
    EXPECT_EQ(child->pos(), QPoint(188, 116));
    EXPECT_EQ(calls, 1);
    form.resize(800, 600);
    centre.Centre();
    EXPECT_EQ(child->pos(), QPoint(-112, -84));
    // An odd difference is truncated toward zero.
    form.resize(1023, 767);
    // Both differences are -1, and -1 / 2 is 0 in C++; rounding down would give -1.
    centre.Centre();
    EXPECT_EQ(child->pos(), QPoint(0, 0));
    EXPECT_EQ(calls, 3);
}

// Qt::Window makes the owned widget top-level despite its parent, so its position is in screen
// coordinates and the owner's frame origin has to be added.
TEST(SsCentre, WindowIsCentredOnTheWindowThatOwnsIt)
{
    QWidget owner(nullptr, Qt::Window);
    owner.setGeometry(100, 80, 400, 300);
    QWidget window(&owner, Qt::Window);
    window.resize(200, 100);
    TssCentreControl centre;
    centre.SetControl(&window);
    EXPECT_EQ(centre.Reference(), &owner);
    const QRect frame = owner.frameGeometry();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              frame.topLeft() + QPoint((frame.width() - 200) / 2, (frame.height() - 100) / 2));
}

TEST(SsCentre, WindowIsKeptOnTheScreen)
{
    const QSize screen = ScreenArea();
    QWidget owner(nullptr, Qt::Window);
    // Plain centring would put the left edge at width - 100 + (400 - 200) / 2 = width, wholly off
    // screen; the window is pulled back to width - 200.
    owner.setGeometry(screen.width() - 100, screen.height() - 50, 400, 300);
    QWidget window(&owner, Qt::Window);
    window.resize(200, 100);
    TssCentreControl centre;
    centre.SetControl(&window);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(screen.width() - 200, screen.height() - 100));

    // Fitting the right and bottom edges alone would give -50; the top left corner takes
    // precedence and stays at 0.
    window.resize(screen.width() + 50, screen.height() + 50);
    centre.Centre();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(0, 0));
}

TEST(SsCentre, WindowWithoutOwnerIsCentredOnTheMainWindowOrTheScreen)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(200, 100);
    TssCentreControl centre;

    ASSERT_EQ(PrincipalForm, nullptr);
    centre.SetControl(&window);
    EXPECT_EQ(centre.Reference(), nullptr);
    const QSize screen = ScreenArea();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));

    TPrincipalForm main;
    PrincipalForm = &main;
    main.move(10, 20);
    // The reference follows the global at the time of the call, without setting the control again.
    EXPECT_EQ(centre.Reference(), &main);
    // The main window itself has none.
    TssCentreControl own;
    own.SetControl(&main);
    EXPECT_EQ(own.Reference(), nullptr);
    // The form is a local, so the global must be cleared before it goes out of scope.
    PrincipalForm = nullptr;
}

TEST(SsCentre, MdiChildIsRefused)
{
    QMdiArea area;
    QMdiSubWindow *sub = area.addSubWindow(new QWidget);
    QWidget other;
    auto *plain = new QWidget(&other);
    TssCentreControl centre;
    centre.SetControl(plain);
    // Both the MDI frame and the widget inside it must be refused.
    for (QWidget *mdi : {static_cast<QWidget *>(sub), sub->widget()}) {
        try {
            centre.SetControl(mdi);
            ADD_FAILURE() << "no error";
        } catch (const EssNotMdiChild &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot centre MDI child windows"));
        }
        // A refused control leaves the previous one in place.
        EXPECT_EQ(centre.Control(), plain);
    }
}

TEST(SsCentre, ForgetsADestroyedControlAndWaitsWhileLoading)
{
    QWidget form;
    form.resize(300, 300);
    auto *child = new QWidget(&form);
    child->resize(100, 100);
    TssCentreControl centre;
    centre.SetControl(child);
    delete child;
    EXPECT_EQ(centre.Control(), nullptr);
    centre.Centre(); // nothing to do

    QWidget owner;
    owner.resize(50, 50);
    TssCentreControl loading(&owner);
    loading.BeginLoading();
    auto *inner = new QWidget(&owner);
    inner->resize(10, 10);
    inner->move(3, 3);
    // While loading, the control is stored but not moved; Loaded() then centres it at (50 - 10) /
    // 2 = 20.
    loading.SetControl(inner);
    EXPECT_EQ(inner->pos(), QPoint(3, 3));
    loading.Loaded();
    EXPECT_EQ(inner->pos(), QPoint(20, 20));
}

} // namespace
