// The program's windows, created once at start-up in a fixed order.
#pragma once

class TPrincipalForm;
class TDiapoForm;
class TInternetForm;
class TCommandForm;
class TConfigureForm;
class TQuickReportImage;
class TProposForm;
class TQuickReportMosaic;

extern TPrincipalForm *PrincipalForm;
extern TDiapoForm *DiapoForm;
extern TInternetForm *InternetForm;
extern TCommandForm *CommandForm;
extern TConfigureForm *ConfigureForm;
extern TQuickReportImage *QuickReportImage;
extern TProposForm *ProposForm;
extern TQuickReportMosaic *QuickReportMosaic;

// Creates the eight windows in order; the first is the main window.
void CreateForms();
// Destroys them in reverse order.
void DestroyForms();
