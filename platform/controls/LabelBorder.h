// A label with an optional one-pixel border: transparent, its text
// right-aligned and vertically centred unless told otherwise.
#pragma once

#include <QColor>
#include <QLabel>

class TLabelBorder : public QLabel
{
    Q_OBJECT
public:
    explicit TLabelBorder(QWidget *parent = nullptr);

    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool show);

    // The border's colour (dark grey unless set).
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FShowBorder = true;
    QColor FBorderColor = QColor(128, 128, 128);
};
