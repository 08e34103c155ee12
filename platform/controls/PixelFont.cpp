/*
 * Builds a pixel-sized font with an ordered list of fallback families, of which Qt uses the first
 * one available.
 */
#include "platform/controls/PixelFont.h"

#include <QStringList>

QFont PixelFont(const QString &family, int pixels, bool bold)
{
    QStringList families{family};
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Sans") << QStringLiteral("Nimbus Sans")
                 << QStringLiteral("Arimo");
    else
        families << QStringLiteral("Liberation Sans") << QStringLiteral("Nimbus Sans")
                 << QStringLiteral("DejaVu Sans");
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Steers Qt's choice towards a sans-serif face when none of the listed families is installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}
