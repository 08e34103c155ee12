// Icons read from their file only when first drawn.
//
// An icon made from an SVG file parses the drawing as soon as it is made,
// to learn whether it is valid, and again when it is first drawn. A window
// with many menu items makes all their icons while no menu is open. A lazy
// icon keeps only the file's path (or what makes the icon); the first request for a picture, a size
// or its validity makes the real icon, which then answers every request, so
// that what is drawn is the same to the pixel.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// The icon of the file at `path` (a ":/..." resource or a file), made when
// first needed.
QIcon LazyIcon(const QString &path);
// The icon `make` returns, asked for when first needed.
QIcon LazyIcon(std::function<QIcon()> make);

// How many lazy icons have made their real icon so far, in this process:
// what shows that a window made none of its icons before they were drawn.
int LazyIconsMade();
