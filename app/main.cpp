#include "app/CommandLine.h"
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/FirstPaint.h"
#include "platform/system/FileName.h"
#include "platform/system/FontWarmUp.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // The command line first: its answers need no window, and its switches
    // hold for everything that follows.
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    const TCommandLine command = ParseCommandLine(args);
    if (command.Quit) {
        std::fputs(command.Out.toLocal8Bit().constData(), stdout);
        std::fputs(command.Err.toLocal8Bit().constData(), stderr);
        return command.Status;
    }
    if (command.NoThumbnailCache)
        setenv("VORTANE_NO_THUMBNAIL_CACHE", "1", 1);

    // The font configuration is read while the toolkit connects to the
    // display; the main window's first text waits for it.
    TFontWarmUp fonts;
    TApplication app(argc, argv);
    InitApplication();

    // The main window first, on the screen before the rest is made (what its
    // first paint does not need comes right after it); no input is handled
    // until the seven other windows exist, then the decoder helpers start.
    CreateMainForm();
    PrincipalForm->show();
    WaitForFirstPaint(PrincipalForm);
    PrincipalForm->AfterFirstPaint();
    CreateOtherForms();
    StartDecoderHelpers();

    // A folder (or a picture in it) to open.
    if (command.PathGiven) {
        const QString path = DecodeFileName(command.Path);
        Guarded([&] { PrincipalForm->OpenFolder(path); });
    }

    const int result = app.exec();
    DestroyForms();
    return result;
}
