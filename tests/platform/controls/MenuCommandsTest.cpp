// Menu commands: run once their menu has closed, in the order chosen.
#include "platform/controls/MenuCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MenuCommands, ChosenFromAMenuRunAfterItClosedAndBeforeWhatFollows)
{
    QWidget window;
    window.resize(200, 200);
    window.show();
    QMenu menu(&window);
    WatchMenu(&menu);
    QStringList log;
    QAction *item = menu.addAction(QStringLiteral("item"));
    QObject::connect(item, &QAction::triggered, &window, [&] {
        RunMenuCommand(&window, [&] { log << (menu.isVisible() ? "menu command, menu shown" : "menu command"); });
    });

    // Not from a menu: at once.
    RunMenuCommand(&window, [&] { log << "key"; });
    EXPECT_EQ(log, QStringList{"key"});

    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    log.clear();
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
    log << "click handled";
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(WaitingMenuCommands(), 1);
    // A key given before the menu's command ran waits behind it.
    RunMenuCommand(&window, [&] { log << "key"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"click handled", "menu command", "key"}));
    EXPECT_EQ(WaitingMenuCommands(), 0);

    // A command whose context went away before its turn is dropped.
    auto context = std::make_unique<QObject>();
    QueueMenuCommand(context.get(), [&] { log << "dropped"; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.contains("dropped"));
    EXPECT_EQ(WaitingMenuCommands(), 0);
}

} // namespace
