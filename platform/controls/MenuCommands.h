// Commands chosen from a menu run once the menu has closed.
//
// The toolkit runs a menu item's command while it is closing the menu: the
// menu is hidden, but the window system has not been told yet that the
// pointer and the keyboard are free, and a command that takes a while holds
// them, so that a click made meanwhile reaches the closed menu and is lost.
// A command run through RunMenuCommand while a watched menu closes waits
// instead until the events being handled are done; the window system is then
// handed what the closing asked of it, and the command runs. Every command
// given while one waits (from a menu or a key) queues behind it: commands
// run in the order they were chosen.
#pragma once

#include <functional>

class QMenu;
class QObject;

// Commands chosen from this menu (or given while it closes) wait for its
// closing to be done.
void WatchMenu(QMenu *menu);

// Runs the command now, or queued as above. A command whose context is
// destroyed before its turn is dropped.
void RunMenuCommand(QObject *context, std::function<void()> command);

// Queues the command as if a menu had just closed: for a pop-up handler that
// stands for a menu of its own.
void QueueMenuCommand(QObject *context, std::function<void()> command);

// Commands queued and not run yet.
int WaitingMenuCommands();
