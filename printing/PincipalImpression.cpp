// The main window's print commands.
#include "app/Pincipal.h"

#include "platform/controls/Dialogs.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QuickRpt.h"
#include "printing/ImpressionMosaic.h"

#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>

// Opens the printer dialogs and starts the thumbnail report, as a preview or straight to print.
// Each dialog is made on first use, owned by the window and kept for later calls, and both work on
// the one Printer(). Direct printing needs a folder in the edit field and a yes to the question.
void TPrincipalForm::Slectionnerlimprimante1Click()
{
    if (!PrintDialog1)
        PrintDialog1 = new QPrintDialog(&Printer(), this);
    ExecPrinterDialog(*PrintDialog1);
}

void TPrincipalForm::Configurerlimpression1Click()
{
    if (!PrinterSetupDialog1)
        PrinterSetupDialog1 = new QPageSetupDialog(&Printer(), this);
    ExecPrinterDialog(*PrinterSetupDialog1);
}

void TPrincipalForm::Aperuavantimpression2Click()
{
    PreviewReport(*QuickReportMosaic);
}

void TPrincipalForm::Imprimerlesvignettes1Click()
{
    if (EditREPERTOIRE->text().isEmpty())
        return;
    if (ConfirmDialog(QStringLiteral("Voulez-vous vraiment imprimer les vignettes ?            "),
                      TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        QuickReportMosaic->Print();
}
