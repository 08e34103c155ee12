// Held-down keys: repeats made while the window was busy are dropped.
#include "platform/controls/KeyRepeatGate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Each key press is a move that takes 60 ms.
class TSlowWindow : public QWidget
{
public:
    TSlowWindow() : Gate(new TKeyRepeatGate(this)) {}
    TKeyRepeatGate *Gate;
    QList<quint64> Moves;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        Moves << event->timestamp();
        QThread::msleep(60);
        Gate->Done();
    }
};

void Press(QWidget &window, quint64 time, bool repeat)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, QString(), repeat);
    key.setTimestamp(time);
    QApplication::sendEvent(&window, &key);
}

TEST(KeyRepeatGate, RepeatsMadeDuringTheMoveBeforeAreDropped)
{
    TSlowWindow window;
    window.show();
    // Pressed at 1000 and held: the move ends at 1060 at the earliest.
    Press(window, 1000, false);
    for (const quint64 time : {1030, 1055, 1400, 1430, 1455, 1800})
        Press(window, time, true);
    // 1030 and 1055 were made during the first move, 1430 and 1455 during
    // the one of 1400; 1800 after it (unless a move took 400 ms).
    EXPECT_EQ(window.Moves, (QList<quint64>{1000, 1400, 1800}));
    // A key pressed anew always counts.
    Press(window, 1810, false);
    EXPECT_EQ(window.Moves.size(), 4);
}

} // namespace
