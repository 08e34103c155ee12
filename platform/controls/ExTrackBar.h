// A horizontal track bar with numeric labels: tick marks along the top edge,
// and below the track the position values at every position divisible by the
// labels interval, plus the first and the last.
#pragma once

#include <QAbstractSlider>
#include <QList>

class TExTrackBar : public QAbstractSlider
{
    Q_OBJECT
public:
    explicit TExTrackBar(QWidget *parent = nullptr);

    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
    void SetRange(int min, int max) { setRange(min, max); }

    // A tick every Frequency positions, from the minimum.
    int Frequency() const { return FFrequency; }
    void SetFrequency(int frequency);
    // A label every LabelInterval positions (those divisible by it), plus the ends.
    int LabelInterval() const { return FLabelInterval; }
    void SetLabelInterval(int interval);
    // The labels show the position multiplied by this factor.
    int LabelFactor() const { return FLabelFactor; }
    void SetLabelFactor(int factor);

    // Horizontal centre of a position, in the control's coordinates.
    int PositionX(int position) const;

    QSize sizeHint() const override { return QSize(200, 45); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int PositionAt(int x) const;

    int FFrequency = 1;
    int FLabelInterval = 1;
    int FLabelFactor = 1;
};

// The positions that carry a tick, from min to max.
QList<int> TrackBarTicks(int min, int max, int frequency);
// The positions that carry a label: those divisible by the interval, plus the
// first and the last.
QList<int> TrackBarLabels(int min, int max, int interval);
