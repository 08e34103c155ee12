// The decoder module as the program loads it: this test program is linked as
// the program is (the decoders not linked in, its symbols exported for the
// module) and lives beside the module, as the program does in the build tree.
#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/DecoderTable.h"
#include "platform/graphics/Graphics.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString Sample(const char *name)
{
    return QStringLiteral(VORTANE_SOURCE_DIR "/samples/") + QLatin1String(name);
}

// One sample of each format the module decodes.
const char *const ModuleSamples[] = {"paysage.jpg", "etoile.gif", "degrade.tif", "dessin.pcx",
                                     "calques.psd", "coucher.tga", "vallee.pcd"};

QSize Decoded(const char *name)
{
    TPicture picture;
    picture.LoadFromFile(Sample(name));
    return picture.Empty() ? QSize() : QSize(picture.Width(), picture.Height());
}

} // namespace

// Every format of the module decodes in the helpers (which load the module
// before their lockdown) and in this process, to the same size.
TEST(DecoderModule, EachFormatDecodesInTheHelpersAndInProcess)
{
    for (const char *name : ModuleSamples) {
        SCOPED_TRACE(name);
        unsetenv("VORTANE_DECODE_IN_PROCESS");
        QSize helpers;
        EXPECT_NO_THROW(helpers = Decoded(name));
        setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
        QSize here;
        EXPECT_NO_THROW(here = Decoded(name));
        unsetenv("VORTANE_DECODE_IN_PROCESS");
        EXPECT_FALSE(helpers.isEmpty());
        EXPECT_EQ(helpers, here);
    }
    ASSERT_NE(OwnDecoders(), nullptr);
}

// A module that is missing, is no library, or is a library without the
// decoders' table: no table, and a message naming the file.
TEST(DecoderModule, MissingOrBrokenModuleGivesAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray garbage = QFile::encodeName(dir.filePath(QStringLiteral("garbage.so")));
    {
        QFile f(QFile::decodeName(garbage));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("missing.so")));
    const QByteArray other = "libz.so.1"; // a library, without the table
    for (const QByteArray &path : {missing, garbage, other}) {
        SCOPED_TRACE(path.constData());
        QString error;
        EXPECT_EQ(OpenDecoderModule(path, &error), nullptr);
        EXPECT_TRUE(error.contains(QFile::decodeName(path))) << error.toStdString();
    }
}
