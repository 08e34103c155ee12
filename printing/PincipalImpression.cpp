// The main window's print commands.
#include "app/Pincipal.h"

void TPrincipalForm::Slectionnerlimprimante1Click() {}
void TPrincipalForm::Configurerlimpression1Click() {}
void TPrincipalForm::Aperuavantimpression2Click() {}
void TPrincipalForm::Imprimerlesvignettes1Click() {}
