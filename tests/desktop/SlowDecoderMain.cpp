// The program with a Targa decoder that takes 200 ms a picture, for the
// desktop tests of what happens while a command is busy. Each picture
// decoded is reported on the standard output, with the thread it was decoded
// on.
//
//   vortane_slow_decoder FOLDER
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/graphics/TargaGraphic.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

class TSlowTarga : public TGraphicClone<TSlowTarga, TTargaGraphic>
{
public:
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override
    {
        QThread::msleep(200);
        TTargaGraphic::LoadFromFile(file, shownWithin);
        // For the tests to know what was decoded ahead and what a command
        // waited for.
        const bool window = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::printf("decoded %s: %s\n", window ? "on the window's thread" : "in the background", qPrintable(file.Name));
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InitApplication();
    // Registered after the program's own decoders, so it runs in the program.
    TPicture::RegisterFileFormat(QStringLiteral("tga"), QStringLiteral("Targa (slow)"),
                                 [] { return std::make_unique<TSlowTarga>(); });
    CreateForms();
    StartDecoderHelpers();
    PrincipalForm->show();
    if (argc > 1)
        Guarded([&] { PrincipalForm->OpenFolder(QString::fromLocal8Bit(argv[1])); });
    const int result = app.exec();
    DestroyForms();
    return result;
}
