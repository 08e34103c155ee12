// Pictures drawn as SVG among the program's compiled-in resources.
#pragma once

#include <QSize>
#include <QString>

class TPicture;

// Renders the SVG resource (":/icons/...") at the given size, transparent
// where the drawing leaves it so, and makes it the picture's content. Throws
// EInvalidGraphic when the resource is missing or not a valid drawing.
void LoadResourcePicture(TPicture &picture, const QString &resource, QSize size);
