#include "slideshow/Diapositives.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "slideshow/ImageSlider.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QTimer>

TDiapoForm *DiapoForm = nullptr;

TDiapoForm::TDiapoForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral(" Diapositives"));
    resize(995, 692);
    Image1 = new TImageSlider(this);
    Image1->setFixedSize(1024, 768);
    Image1->SetInterval(5);
    Image1->SetSteps(30);
    ImageDUO = new TImage(this);
    ImageDUO->hide();
    FileListBox1 = new TFileListBox(this);
    FileListBox1->SetMask(QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    FileListBox1->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    PopupMenu1 = new QMenu(this);
}

QColor TDiapoForm::Color() const
{
    return FColor.isValid() ? FColor : QApplication::palette().color(QPalette::Button);
}

void TDiapoForm::SetColor(const QColor &color) { FColor = color; update(); }
void TDiapoForm::ResetColor() { FColor = QColor(); update(); }
void TDiapoForm::FileListBox1Click() {}
