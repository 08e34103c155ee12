// A label painted over a colour gradient (the section headings of the
// keyboard commands dialog).
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TGradLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TGradLabel(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);

    // The gradient runs left to right from FromColor to ToColor in 256
    // vertical bands over the left GradPercent % of the width; the rest is
    // left to the background. An invalid ToColor stands for the button face.
    QColor FromColor = QColor(232, 92, 92);
    QColor ToColor;
    int GradPercent = 75;

    // Caption colour; the caption is drawn on top, left-aligned and
    // vertically centred, in the widget's font.
    QColor FontColor = Qt::white;

    // The colour of band `band` (0 .. 255) and its horizontal extent
    // [left, right) in a label `width` pixels wide.
    QColor BandColor(int band) const;
    static void BandExtent(int band, int width, int percent, int &left, int &right);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCaption;
};
