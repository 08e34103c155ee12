#include "app/Startup.h"

#include "app/Pincipal.h"
#include "dialogs/Commandes.h"
#include "dialogs/Configuration.h"
#include "dialogs/Internet.h"
#include "dialogs/Propos.h"
#include "platform/controls/LazyIconStyle.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/Graphics.h"
#include "platform/report/QRPrev.h"
#include "platform/sandbox/ContainerRoute.h"
#include "printing/ImpressionImage.h"
#include "printing/ImpressionMosaic.h"
#include "slideshow/Diapositives.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPrintPreviewWidget>
#include <QStyleFactory>
#include <QTranslator>

void InitApplication()
{
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    // The same style, its standard icons made when first drawn (once: the
    // style is the application's from then on).
    if (!qobject_cast<TLazyIconStyle *>(QApplication::style()))
        QApplication::setStyle(new TLazyIconStyle(QStyleFactory::create(StyleName(QApplication::style()))));
    // The toolkit's own dialogs (folder picker, printer dialogs, preview) in
    // French, like the rest of the program, where the translations are installed.
    static QTranslator toolkit;
    if (toolkit.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkit);
    // The program's own decoders are sent to the sandbox's helper processes,
    // which StartDecoderHelpers starts, after the first paint (the route is
    // installed now, before any picture is loaded). The decoding libraries
    // are not loaded in this process then: they are the helpers'.
    Sandbox::InstallContainerRoute();
}

void StartDecoderHelpers()
{
    PrepareDecoders();
    // The screen's colour profile, and what is shown drawn again when a
    // colour daemon changes it.
    WatchDisplayProfile([] {
        for (QWidget *widget : QApplication::allWidgets()) {
            widget->update();
            if (auto *preview = qobject_cast<TQRStandardPreview *>(widget))
                preview->PreviewWidget->updatePreview(); // its pages are drawn anew, not just shown again
        }
    });
}

void CreateForms()
{
    CreateMainForm();
    PrincipalForm->AfterFirstPaint();
    CreateOtherForms();
}

void CreateMainForm()
{
    PrincipalForm = new TPrincipalForm;
    // The main window is the main form: when it closes, the event loop ends.
    // Queued, so that the close finishes before the loop unwinds.
    QObject::connect(PrincipalForm, &TPrincipalForm::Closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

void CreateOtherForms()
{
    DiapoForm = new TDiapoForm(PrincipalForm);
    InternetForm = new TInternetForm(PrincipalForm);
    CommandForm = new TCommandForm(PrincipalForm);
    ConfigureForm = new TConfigureForm(PrincipalForm);
    QuickReportImage = new TQuickReportImage(PrincipalForm);
    ProposForm = new TProposForm(PrincipalForm);
    QuickReportMosaic = new TQuickReportMosaic(PrincipalForm);
}

void DestroyForms()
{
    delete QuickReportMosaic;
    QuickReportMosaic = nullptr;
    delete ProposForm;
    ProposForm = nullptr;
    delete QuickReportImage;
    QuickReportImage = nullptr;
    delete ConfigureForm;
    ConfigureForm = nullptr;
    delete CommandForm;
    CommandForm = nullptr;
    delete InternetForm;
    InternetForm = nullptr;
    delete DiapoForm;
    DiapoForm = nullptr;
    delete PrincipalForm;
    PrincipalForm = nullptr;
}
