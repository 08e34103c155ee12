#include "dialogs/Internet.h"

TInternetForm *InternetForm = nullptr;

TInternetForm::TInternetForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" Internet"));
    setFixedSize(572, 396);
}
