#include "dialogs/Configuration.h"

TConfigureForm *ConfigureForm = nullptr;

TConfigureForm::TConfigureForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" Windows"));
    setFixedSize(572, 396);
}
