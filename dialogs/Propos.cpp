#include "dialogs/Propos.h"

TProposForm *ProposForm = nullptr;

TProposForm::TProposForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" A propos"));
    setFixedSize(401, 235);
}
