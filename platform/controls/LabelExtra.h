// A multi-line label with an optional shape fill, outline and text shadow
// (the key and action columns of the keyboard commands dialog).
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

// The text shadow of a TLabelExtra.
struct TShadow
{
    bool Visible = false;
    QColor Color = Qt::gray;
    int OffsetX = 1;
    int OffsetY = 1;
};

class TLabelExtra : public QWidget
{
    Q_OBJECT
public:
    explicit TLabelExtra(QWidget *parent = nullptr);

    QStringList Lines() const { return FLines; }
    void SetLines(const QStringList &lines);
    // The lines joined by line breaks.
    QString Text() const { return FLines.join(QLatin1Char('\n')); }

    // Distance between two lines' tops: the font's line spacing, tightened
    // when needed so that every line fits the label's height (the free fonts
    // that stand in for the designed one are taller than it).
    int LinePitch() const;
    // Horizontal scale a line is drawn at: 1, or less for a line wider than
    // the label, which is narrowed to fit whole.
    qreal LineScale(int index) const;

    QColor FontColor = Qt::black;
    bool Filled = false;       // paint the shape with FillColor
    QColor FillColor = Qt::white;
    bool Outlined = false;     // draw the shape's outline in OutlineColor
    QColor OutlineColor = Qt::black;
    TShadow Shadow;
    bool AutoCenter = false;   // centre the text block in the label
    bool Transparent = true;   // leave the background to the parent

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList FLines;
};
