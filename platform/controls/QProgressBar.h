// A progress gauge drawn in blocks, flat or as a shaded cylinder, whose colour
// runs from a start colour to a final colour along the bar.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <vector>

enum class TQBarKind { bkFlat, bkCylinder };
enum class TQBarLook { blMetal, blGlass };

class TQProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit TQProgressBar(QWidget *parent = nullptr);

    Qt::Orientation Orientation() const { return FOrientation; }
    void SetOrientation(Qt::Orientation orientation);
    TQBarKind BarKind() const { return FBarKind; }
    void SetBarKind(TQBarKind kind);
    TQBarLook BarLook() const { return FBarLook; }
    void SetBarLook(TQBarLook look);
    bool RoundCorner() const { return FRoundCorner; }
    void SetRoundCorner(bool round);

    // The outline around the bar and the colour behind it.
    QColor ShapeColor() const { return FShapeColor; }
    void SetShapeColor(const QColor &color);
    QColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(const QColor &color);

    // Blocks of BlockSize pixels separated by SpaceSize pixels; with
    // ShowFullBlock only whole blocks are drawn. A block size of 0 draws one
    // continuous bar.
    int BlockSize() const { return FBlockSize; }
    void SetBlockSize(int size);
    int SpaceSize() const { return FSpaceSize; }
    void SetSpaceSize(int size);
    bool ShowFullBlock() const { return FShowFullBlock; }
    void SetShowFullBlock(bool full);
    // Draws the part beyond the position in InactiveColor.
    bool ShowInactivePos() const { return FShowInactivePos; }
    void SetShowInactivePos(bool show);
    QColor InactiveColor() const { return FInactiveColor; }
    void SetInactiveColor(const QColor &color);

    int Maximum() const { return FMaximum; }
    void SetMaximum(int maximum);
    // A position above the maximum draws a full bar, zero or less an empty one.
    int Position() const { return FPosition; }
    void SetPosition(int position);

    // The colour runs from StartColor at the bar's start to FinalColor at its
    // end; BarColor stands in for a start colour that is not set, the start
    // colour for a final colour that is not set.
    QColor BarColor() const { return FBarColor; }
    void SetBarColor(const QColor &color);
    QColor StartColor() const { return FStartColor; }
    void SetStartColor(const QColor &color);
    QColor FinalColor() const { return FFinalColor; }
    void SetFinalColor(const QColor &color);

    // The blocks the position fills, as spans along the bar measured from its
    // start (the bottom for a vertical bar), within a bar of the given length.
    struct Span
    {
        int Start;
        int Length;
    };
    std::vector<Span> FilledSpans(int length) const;
    // The colour at a distance along a bar of the given length.
    QColor ColorAt(int offset, int length) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect BarArea() const;
    void PaintSpan(class QPainter &painter, const QRect &area, const Span &span, const QColor &color) const;

    Qt::Orientation FOrientation = Qt::Horizontal;
    TQBarKind FBarKind = TQBarKind::bkFlat;
    TQBarLook FBarLook = TQBarLook::blMetal;
    bool FRoundCorner = false;
    QColor FShapeColor = QColor(128, 128, 128);
    QColor FBackgroundColor = Qt::white;
    int FBlockSize = 0;
    int FSpaceSize = 0;
    bool FShowFullBlock = false;
    bool FShowInactivePos = false;
    QColor FInactiveColor = QColor(192, 192, 192);
    int FMaximum = 100;
    int FPosition = 0;
    QColor FBarColor = Qt::blue;
    QColor FStartColor;
    QColor FFinalColor;
};
