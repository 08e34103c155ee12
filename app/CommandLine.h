// The program's command line, read before anything else runs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct TCommandLine
{
    // True when the program answers on its own (usage, version, error) and
    // ends with Status without opening a window.
    bool Quit = false;
    int Status = 0;
    // Text for the standard output and the standard error streams.
    QString Out;
    QString Err;
    // The folder or picture to open, as given (empty: none); further names
    // are ignored, as a file manager may pass several.
    QByteArray Path;
    bool PathGiven = false;
    // --no-thumbnail-cache: no persistent thumbnail cache for this run.
    bool NoThumbnailCache = false;
};

// Reads the arguments that follow the program's name. "--help" (or "-h")
// and "--version" answer at once; an unknown option is an error (status 2);
// "--" ends the options. Qt's own options (-style fusion, -platform xcb,
// -reverse ...) are left in place for the application object to take.
TCommandLine ParseCommandLine(const QList<QByteArray> &args);

// The usage text of --help, in French.
QString UsageText();
// "VORTANE 1.1".
QString VersionText();
