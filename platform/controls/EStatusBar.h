// Status bar with a date section at the left, a time section at the right and
// the main text between them. The date and time keep themselves current.
#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;
class QTimer;

class TEStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TEStatusBar(QWidget *parent = nullptr);

    // The main text, centred between the date and the time.
    QString SimpleText() const;
    void SetSimpleText(const QString &text);

    int DateWidth() const;
    void SetDateWidth(int width);
    int TimeWidth() const;
    void SetTimeWidth(int width);

    QString DateText() const;
    QString TimeText() const;
    // The sections as placed in the bar.
    QLabel *DateSection() const { return FDate; }
    QLabel *TextSection() const { return FText; }
    QLabel *TimeSection() const { return FTime; }

    // The system's short date and long time (with seconds) formats.
    static QString FormatDate(const QDate &date);
    static QString FormatTime(const QTime &time);

    // Shows the given moment; the clock calls it just after every second.
    void ShowClock(const QDateTime &now);
    QTimer *ClockTimer() const { return FClock; }

private:
    void Tick();

    QLabel *FDate = nullptr;
    QLabel *FText = nullptr;
    QLabel *FTime = nullptr;
    QTimer *FClock = nullptr;
};
