/*
 * Lays out three labels in a row and keeps the outer two showing the current date and time. The
 * constructor calls Tick once; from then on each Tick shows the present moment and rearms the
 * single-shot timer for the next second. ShowClock does the display alone, so any moment can be
 * shown without touching the timer.
 */
#include "platform/controls/EStatusBar.h"

#include "platform/controls/Application.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

TEStatusBar::TEStatusBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDate = new QLabel(this);
    FDate->setAlignment(Qt::AlignCenter);
    FText = new QLabel(QStringLiteral(" "), this);
    FText->setAlignment(Qt::AlignCenter);
    // An explicit minimum replaces the label's own, which follows its text; a long message is then
    // cut instead of forcing the bar wider.
    FText->setMinimumWidth(1);
    FTime = new QLabel(this);
    FTime->setAlignment(Qt::AlignCenter);
    layout->addWidget(FDate);
    layout->addWidget(FText, 1);
    layout->addWidget(FTime);
    SetDateWidth(105);
    SetTimeWidth(100);

    FClock = new QTimer(this);
    FClock->setSingleShot(true);
    // A coarse timer may fire some percent early, still within the old second, and the display
    // would then repeat it.
    FClock->setTimerType(Qt::PreciseTimer);
    connect(FClock, &QTimer::timeout, this, [this] { Guarded([this] { Tick(); }); });
    // Fills both sections at once and starts the chain of timeouts.
    Tick();
}

QString TEStatusBar::SimpleText() const { return FText->text(); }
void TEStatusBar::SetSimpleText(const QString &text) { FText->setText(text); }
int TEStatusBar::DateWidth() const { return FDate->width(); }
void TEStatusBar::SetDateWidth(int width) { FDate->setFixedWidth(width); }
int TEStatusBar::TimeWidth() const { return FTime->width(); }
void TEStatusBar::SetTimeWidth(int width) { FTime->setFixedWidth(width); }
QString TEStatusBar::DateText() const { return FDate->text(); }
QString TEStatusBar::TimeText() const { return FTime->text(); }

QString TEStatusBar::FormatDate(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString TEStatusBar::FormatTime(const QTime &time)
{
    // The long format, without the time zone some locales append to it.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops each run of t with the blanks before it: "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    format.remove(zone);
    // A locale whose long format has no seconds gets a fixed 24-hour one.
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return QLocale::system().toString(time, format.trimmed());
}

void TEStatusBar::ShowClock(const QDateTime &now)
{
    FDate->setText(FormatDate(now.date()));
    FTime->setText(FormatTime(now.time()));
}

void TEStatusBar::Tick()
{
    // The clock is read once, so date and time belong to the same instant even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    ShowClock(now);
    // Wake again just after the next whole second, so that the time shown is
    // never more than a few milliseconds late.
    FClock->start(1000 - now.time().msec() + 5);
}
