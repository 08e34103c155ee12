// A hyperlink label: shows its caption, takes a hover look while the mouse is
// over it, and opens its address with the desktop's handler when clicked.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

// Vertical placement of a label's text.
enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TAsUrlLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TAsUrlLabel(QWidget *parent = nullptr);

    // The current look. Entering the label saves it and applies the Hover*
    // settings; leaving restores what was saved.
    QString Caption;
    QFont Font;
    QColor FontColor = Qt::black;
    QColor Color;                 // background; invalid stands for the button face
    Qt::Alignment Alignment = Qt::AlignLeft;
    TTextLayout Layout = TTextLayout::tlTop;
    bool Transparent = true;      // the background colour is then not painted

    QString HoverCaption;
    QFont HoverFont;
    QColor HoverFontColor = Qt::blue;
    QColor HoverColor;
    Qt::Alignment HoverAlignment = Qt::AlignLeft;
    TTextLayout HoverLayout = TTextLayout::tlTop;

    // The address opened by a click; blanks around it are removed first.
    QString Url;

    // The label's own click event, run before the address is opened.
    std::function<void()> OnClick;

    bool Hovering() const { return FHovering; }

    // What a click does: OnClick, then open the trimmed Url.
    void Click();
    // Apply or leave the hover look (what entering and leaving the label do).
    void MouseEnter();
    void MouseLeave();

    // Seam for tests: when set, receives the trimmed address instead of the
    // desktop's handler.
    static std::function<void(const QString &)> OpenUrlHook;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct TLook
    {
        QString Caption;
        QFont Font;
        QColor FontColor;
        QColor Color;
        Qt::Alignment Alignment;
        TTextLayout Layout;
    };
    TLook FSaved;
    bool FHovering = false;
};
