// File names kept as the system's bytes.
#include "platform/system/FileName.h"

#include <gtest/gtest.h>

#include <random>

TEST(FileName, ValidUtf8IsTheSameStringAsQtMakesOfIt)
{
    for (const char *name : {"", "paysage.jpg", "Été à Noël.png", "日本語.tif", "emoji \xF0\x9F\x98\x80.gif",
                             "/tmp/dossier/\xC3\xA9t\xC3\xA9.bmp"}) {
        const QByteArray bytes(name);
        EXPECT_EQ(DecodeFileName(bytes), QString::fromUtf8(bytes)) << name;
        EXPECT_EQ(EncodeFileName(QString::fromUtf8(bytes)), bytes) << name;
    }
}

TEST(FileName, BytesThatAreNotUtf8ComeBackExactly)
{
    // Each byte that is not part of valid UTF-8 is held as the lone low surrogate U+DC00 plus the
    // byte, so 0xE9 becomes U+DCE9. Bytes below 0x80 are valid on their own, which keeps the
    // escapes within U+DC80 to U+DCFF. ED B2 80 would itself spell U+DC80, so its three bytes are
    // escaped one by one; otherwise it would come back as the single byte 80.
    struct Case { QByteArray bytes; QString decoded; };
    const Case cases[] = {
        {QByteArray("\xE9t\xE9.jpg"), QString::fromUtf16(u"\xDCE9t\xDCE9.jpg")},           // Latin-1 name
        {QByteArray("a\x80" "b"), QString::fromUtf16(u"a\xDC80" "b")},                    // lone continuation byte
        {QByteArray("\xC3"), QString::fromUtf16(u"\xDCC3")},                              // sequence cut short
        {QByteArray("\xC0\xAF"), QString::fromUtf16(u"\xDCC0\xDCAF")},                    // overlong '/'
        {QByteArray("\xED\xB2\x80"), QString::fromUtf16(u"\xDCED\xDCB2\xDC80")},          // an escaped byte's own UTF-8
        {QByteArray("\xF4\x90\x80\x80"), QString::fromUtf16(u"\xDCF4\xDC90\xDC80\xDC80")}, // beyond U+10FFFF
        {QByteArray("\xFF\xFE"), QString::fromUtf16(u"\xDCFF\xDCFE")},
        {QByteArray("\xC3\xA9\xE9"), QString::fromUtf16(u"\u00E9\xDCE9")},                // valid then not
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeFileName(c.bytes), c.decoded) << c.bytes.toHex().constData();
        EXPECT_EQ(EncodeFileName(c.decoded), c.bytes) << c.bytes.toHex().constData();
    }
    // For display each escape turns into U+FFFD, so that text can no longer be encoded to the
    // original name. A low surrogate that follows its high half is an ordinary character and has
    // to stay.
    EXPECT_EQ(DisplayFileName(DecodeFileName("\xE9t\xE9.jpg")), QString::fromUtf16(u"\uFFFDt\uFFFD.jpg"));
    EXPECT_EQ(DisplayFileName(QString::fromUtf8("\xF0\x9F\x98\x80")), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(FileName, AnyByteStringRoundTrips)
{
    // The fixed seed makes a failure repeatable. Lengths run from 0 to 11, so the empty name is
    // drawn too.
    std::mt19937 rng(14);
    for (int i = 0; i < 5000; ++i) {
        QByteArray bytes(int(rng() % 12), '\0');
        for (char &b : bytes) // mostly high bytes and UTF-8 lead bytes, where the faults would be
            b = char(rng() % 3 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        ASSERT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST(FileName, OtherLoneSurrogatesBecomeTheReplacementCharacter)
{
    // U+D800 is a high half with no partner, and U+DC10 lies below the escape range, as byte 0x10
    // never needs an escape. Neither stands for a byte, so both are written as EF BF BD, the UTF-8
    // of U+FFFD.
    EXPECT_EQ(EncodeFileName(QString::fromUtf16(u"a\xD800" "b")), QByteArray("a\xEF\xBF\xBD" "b"));
    EXPECT_EQ(EncodeFileName(QString::fromUtf16(u"\xDC10")), QByteArray("\xEF\xBF\xBD"));
}
