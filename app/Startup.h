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

// The application's title.
inline constexpr char ApplicationTitle[] = "VORTANE 1.1";

// Gives the application its title; the program then ends when the main window
// closes (see CreateForms), not when its last window happens to close. Sets
// the decoders up, without starting the decoder helpers.
void InitApplication();
// Starts the decoder helpers, in the background (a decode that comes first
// starts its own).
void StartDecoderHelpers();

// Creates the eight windows in order; the first is the main window. Closing
// the main window ends the program's event loop.
void CreateForms();
// The same in two parts: the main window, then the seven others.
void CreateMainForm();
void CreateOtherForms();
// Destroys them in reverse order.
void DestroyForms();
