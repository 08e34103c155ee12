// Picture controls.
#pragma once

#include "platform/graphics/Graphics.h"

#include <QWidget>

#include <functional>

// A control that shows a picture and can be clicked.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // Changes made through this reference repaint the control when the picture calls its OnChange,
    // which the constructor sets; replacing that handler cuts the link.
    TPicture &Picture() { return FPicture; }
    const TPicture &Picture() const { return FPicture; }

    // Plain fields: assigning one does not repaint, so call update() afterwards.
    bool Stretch = false;
    bool Center = false;
    bool Proportional = false;
    bool Transparent = false;

    std::function<void()> OnClick;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TPicture FPicture;
};
