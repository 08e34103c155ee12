// Shared main of the test programs: Qt's offscreen platform unless another is
// asked for, and the program's own application object.
#include "platform/controls/Application.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/ContainerRoute.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // No test writes to the user's own thumbnail cache: the cache folder of
    // the whole run is a temporary one.
    QTemporaryDir cacheHome(QDir::tempPath() + QStringLiteral("/vortane-test-cache-XXXXXX"));
    if (cacheHome.isValid())
        setenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()).constData(), 1);
    else
        setenv("VORTANE_NO_THUMBNAIL_CACHE", "1", 1);
    TApplication app(argc, argv);
    // The decoders go to the sandbox's helpers, as in the program.
    Sandbox::InstallContainerRoute();
    PrepareDecoders();
    return RUN_ALL_TESTS();
}
