// A text control that shows one line at a time and cross-fades each line into
// the next, without end.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QTimer;

class TTextFader : public QWidget
{
    Q_OBJECT
public:
    explicit TTextFader(QWidget *parent = nullptr);

    QStringList Lines() const { return FLines; }
    void SetLines(const QStringList &lines);

    // How long each line stays once faded in, in milliseconds.
    int LineDelay = 1250;
    // The fade advances FadeStep % of the way every FadeInterval ms.
    int FadeInterval = 30;
    int FadeStep = 4;

    bool Transparent = true;   // draw over the parent's background
    QColor Color;              // background when not transparent (invalid: button face)
    QColor FontColor = Qt::black;

    // Running starts with the first line fading in from nothing. The timer
    // runs whether or not the control is shown.
    bool Active() const { return FActive; }
    void SetActive(bool active);

    // The line being shown (the one fading in during a fade), the line
    // fading out (-1 when none) and how far the fade has gone (0 .. 100).
    int LineIndex() const { return FCurrent; }
    int PreviousIndex() const { return FPrevious; }
    int FadeProgress() const { return FProgress; }
    bool Fading() const { return FFading; }
    QString CurrentLine() const;

    // One step of the timer: during a fade, advance it; once a line has
    // stayed its LineDelay, start the fade into the next line.
    void Tick();
    QTimer *Timer() const { return FTimer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList FLines;
    QTimer *FTimer = nullptr;
    bool FActive = false;
    bool FFading = false;
    int FCurrent = 0;
    int FPrevious = -1;
    int FProgress = 0;
};
