// Fonts given by family and character height in pixels, as the program's
// windows were designed with them.
#pragma once

#include <QFont>
#include <QString>

// A font of the named family whose characters are `pixels` high. The families
// the windows were designed with ("MS Sans Serif", "Arial", "Tahoma") are
// rarely installed here, so metric-compatible free families follow them in
// the font's family list; the font keeps the designed family as its first
// family, which is what family() reports.
QFont PixelFont(const QString &family, int pixels, bool bold = false);
