// The main window and the two reports, made fresh for each test.
#pragma once

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/FileCtrl.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QuickRpt.h"
#include "printing/ImpressionImage.h"
#include "printing/ImpressionMosaic.h"

#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Builds a new main window and both reports for each test, held in the globals PrincipalForm,
// QuickReportImage and QuickReportMosaic, and removes them again afterwards. OpenFolder fills the
// window's folder text and file list, PrintToFiles sends the reports to PDF files in Out, and
// SheetPdf and PicturePdf name those files for reading back. Exception texts collect in Errors,
// where a test can check them.
class PrintingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedDir = QDir::currentPath();
        PrincipalForm = new TPrincipalForm;
        QuickReportImage = new TQuickReportImage(PrincipalForm);
        QuickReportMosaic = new TQuickReportMosaic(PrincipalForm);
        // The lambda captures this, so the hook must not outlive the fixture; TearDown clears it.
        TApplication::ExceptionHook = [this](const QString &text) { Errors.push_back(text); };
    }
    void TearDown() override
    {
        // The reports were constructed on PrincipalForm, so they are deleted while it still
        // exists.
        delete QuickReportMosaic;
        QuickReportMosaic = nullptr;
        delete QuickReportImage;
        QuickReportImage = nullptr;
        delete PrincipalForm;
        PrincipalForm = nullptr;
        TApplication::ExceptionHook = nullptr;
        MessageDlgResponder = nullptr;
        PrinterDialogResponder = nullptr;
        TQRStandardPreview::ShowHook = nullptr;
        TQRStandardPreview::SaveFileNameHook = nullptr;
        TQuickRep::PrintersInstalledHook = nullptr;
        QDir::setCurrent(FSavedDir);
    }

    // Opens a folder in the main window as the folder scan leaves it.
    void OpenFolder(const QString &folder)
    {
        PrincipalForm->EditREPERTOIRE->setText(folder);
        // A failed ASSERT_TRUE returns from this helper only; the calling test runs on.
        ASSERT_TRUE(PrincipalForm->FileListBox1->SetDirectory(folder));
    }
    // Makes both reports print into PDF files of the temporary folder.
    void PrintToFiles(int dpi = 50)
    {
        QuickReportMosaic->PrinterSettings.OutputFileName = Out.filePath(QStringLiteral("sheet.pdf"));
        QuickReportMosaic->PrinterSettings.Resolution = dpi;
        QuickReportImage->PrinterSettings.OutputFileName = Out.filePath(QStringLiteral("picture.pdf"));
        QuickReportImage->PrinterSettings.Resolution = dpi;
    }
    QString SheetPdf() const { return Out.filePath(QStringLiteral("sheet.pdf")); }
    QString PicturePdf() const { return Out.filePath(QStringLiteral("picture.pdf")); }
    static QString Fixture(const char *name) { return FixturesDir() + QStringLiteral("/printing/") + QLatin1String(name); }

    // Removed with its PDF files when the fixture is destroyed, after TearDown.
    QTemporaryDir Out;
    std::vector<QString> Errors;

private:
    QString FSavedDir;
};
