// The program's shared printer and the seam its printer dialogs run through.
#pragma once

#include <functional>

class QDialog;
class QPrinter;

// The program's shared printer (the one the main window's printer dialogs
// set up). Reports never print through it: each has its own.
QPrinter &Printer();

// Runs one of the printer dialogs modally and returns its result.
int ExecPrinterDialog(QDialog &dialog);
// Seam for tests: when set, called with the built dialog in place of running
// it; its answer is the dialog's result.
extern std::function<int(QDialog &)> PrinterDialogResponder;
