// The full-screen slideshow window.
#pragma once

#include <QColor>
#include <QDialog>

class QMenu;
class QTimer;
class TFileListBox;
class TImage;
class TImageSlider;

class TDiapoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDiapoForm(QWidget *parent = nullptr);

    TImageSlider *Image1 = nullptr;
    TImage *ImageDUO = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // The window's colour: the button-face colour until the colour menu sets one.
    QColor Color() const;
    void SetColor(const QColor &color);
    // Back to the button-face colour, resolved when drawing.
    void ResetColor();

    void FileListBox1Click();

private:
    QColor FColor;
};

extern TDiapoForm *DiapoForm;
