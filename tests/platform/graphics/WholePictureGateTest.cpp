// Decoders say what they hold before they read a picture whole
// (WholePictureGate.h), so that the decoder helpers can share a budget.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/WholePictureGate.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<qint64> Said;
void Record(qint64 bytes) { Said.push_back(bytes); }

} // namespace

TEST(WholePictureGate, EachDecoderSaysWhatItHoldsBeforeReadingAPictureWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString interlaced = dir.filePath(QStringLiteral("i.png")), large = dir.filePath(QStringLiteral("l.png"));
    ASSERT_EQ(std::system(qPrintable(QStringLiteral("convert -size 1000x700 gradient:red-blue -interlace PNG '%1' "
                                                    "&& convert -size 2000x1400 gradient:red-blue '%2'")
                                         .arg(interlaced, large))),
              0);
    struct Case { QString file; QSize within; qint64 bytes; };
    const Case cases[] = {
        {SamplesDir() + QStringLiteral("/paysage.jpg"), {}, 800 * 600 * 4},
        {SamplesDir() + QStringLiteral("/paysage.jpg"), {100, 100}, 100 * 75 * 4},   // decoded at 1/8
        {SamplesDir() + QStringLiteral("/disques.png"), {}, 400 * 300 * 4},
        {interlaced, {159, 159}, 1000 * 700 * 4},                                    // interlaced: read whole
        {large, {159, 159}, 0},                                                      // reduced as it is read
        {SamplesDir() + QStringLiteral("/degrade.tif"), {}, 400 * 300 * 4},
        {SamplesDir() + QStringLiteral("/etoile.gif"), {}, 320 * 240 * 5},           // the canvas and the frame's indexes
        {SamplesDir() + QStringLiteral("/mosaique.bmp"), {}, 400 * 300 * 8},         // Qt's picture and its conversion
        {SamplesDir() + QStringLiteral("/calques.psd"), {}, 640 * 480 * 12},         // MagickCore's pixels and ours
        {SamplesDir() + QStringLiteral("/vallee.pcd"), {159, 159}, 192 * 128 * 12},
    };
    // In this process (the helpers have a gate of their own).
    qputenv("VORTANE_DECODE_IN_PROCESS", "1");
    SetWholePictureGate(&Record);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Said.clear();
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(c.file, c.within));
        EXPECT_EQ(Said, c.bytes ? std::vector<qint64>{c.bytes} : std::vector<qint64>{});
    }
    SetWholePictureGate(nullptr);
    qunsetenv("VORTANE_DECODE_IN_PROCESS");
}
