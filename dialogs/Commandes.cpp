#include "dialogs/Commandes.h"

TCommandForm *CommandForm = nullptr;

TCommandForm::TCommandForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" Commandes"));
    setFixedSize(572, 442);
}
