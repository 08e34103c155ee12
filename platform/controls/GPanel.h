// A panel painted with a colour gradient between two bevels.
#pragma once

#include <QColor>
#include <QWidget>

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

class TGPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TGPanel(QWidget *parent = nullptr);

    // The outer bevel runs along the panel's edge, the inner one just inside it.
    TPanelBevel BevelInner = TPanelBevel::bvRaised;
    TPanelBevel BevelOuter = TPanelBevel::bvLowered;
    // The gradient runs from StartColor to EndColor, left to right when
    // Horizontal, top to bottom otherwise. An invalid colour stands for the
    // button-face colour, resolved when painting.
    QColor StartColor = Qt::white;
    QColor EndColor;
    bool Horizontal = true;

    // Width taken by the bevels on each side.
    int BorderWidth() const;
    // The colours the panel paints with, system colours resolved.
    QColor ResolvedStartColor() const;
    QColor ResolvedEndColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
