/*
 * Creates one high-resolution QPrinter at the first request and returns that same object until
 * Qt's post routine deletes it with the application object; a dialog's result comes from
 * PrinterDialogResponder when one is set.
 */
#include "platform/report/QRPrinter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPrinter>

namespace {

QPrinter *TheSharedPrinter = nullptr;

void DeleteSharedPrinter()
{
    delete TheSharedPrinter;
    TheSharedPrinter = nullptr;
}

} // namespace

QPrinter &Printer()
{
    if (!TheSharedPrinter) {
        TheSharedPrinter = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(DeleteSharedPrinter);
    }
    return *TheSharedPrinter;
}

std::function<int(QDialog &)> PrinterDialogResponder;

int ExecPrinterDialog(QDialog &dialog)
{
    if (PrinterDialogResponder)
        return PrinterDialogResponder(dialog);
    return dialog.exec();
}
