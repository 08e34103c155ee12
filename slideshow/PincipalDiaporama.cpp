// The main window's slideshow settings: transition, colour and duration menus
// and the settings page.
#include "app/Pincipal.h"

void TPrincipalForm::CreateSettingsPage() {}
void TPrincipalForm::Effetwipeup1Click() {}
void TPrincipalForm::Effetwipeupright1Click() {}
void TPrincipalForm::Effetwipeupleft1Click() {}
void TPrincipalForm::Effetwiperight1Click() {}
void TPrincipalForm::Effetwipeleft1Click() {}
void TPrincipalForm::Effetwipedown1Click() {}
void TPrincipalForm::Effetwipedownright1Click() {}
void TPrincipalForm::Effetwipedownleft1Click() {}
void TPrincipalForm::Effetturndown1Click() {}
void TPrincipalForm::Effetturnright1Click() {}
void TPrincipalForm::Effetturnleft1Click() {}
void TPrincipalForm::Effetturnup1Click() {}
void TPrincipalForm::Annulerleseffets1Click() {}
void TPrincipalForm::Fondblanc1Click() {}
void TPrincipalForm::Fondjaune1Click() {}
void TPrincipalForm::Fondorange1Click() {}
void TPrincipalForm::Fondrouge2Click() {}
void TPrincipalForm::Fondmarron1Click() {}
void TPrincipalForm::Fondrouge1Click() {}
void TPrincipalForm::Fondviolet1Click() {}
void TPrincipalForm::Fondcyan1Click() {}
void TPrincipalForm::Fondbleu1Click() {}
void TPrincipalForm::Fondbleufonc1Click() {}
void TPrincipalForm::Fondolive1Click() {}
void TPrincipalForm::Fondvert1Click() {}
void TPrincipalForm::Fondvertfoncc1Click() {}
void TPrincipalForm::Fondgris1Click() {}
void TPrincipalForm::Fondgrisfonc1Click() {}
void TPrincipalForm::Fondnoir1Click() {}
void TPrincipalForm::Rinitialiserlacouleur1Click() {}
void TPrincipalForm::N1minute1Click() {}
void TPrincipalForm::N2minutes1Click() {}
void TPrincipalForm::N3minutes1Click() {}
void TPrincipalForm::N4minutes1Click() {}
void TPrincipalForm::N5minutes1Click() {}
void TPrincipalForm::N6minutes1Click() {}
void TPrincipalForm::N7minutes1Click() {}
void TPrincipalForm::N8minutes1Click() {}
void TPrincipalForm::N9minutes1Click() {}
void TPrincipalForm::Button2Click() {}
void TPrincipalForm::Button3Click() {}
