#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InitApplication();

    CreateForms();
    PrincipalForm->show();

    // The only argument, when given, is a folder (or a picture in it) to open.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        Guarded([&] { PrincipalForm->OpenFolder(args.at(1)); });

    const int result = app.exec();
    DestroyForms();
    return result;
}
