// Pictures drawn as SVG among the program's compiled-in resources.
#pragma once

#include <QSize>
#include <QString>

class TImage;
class TPicture;

// Renders the SVG resource (":/icons/...") at the given logical size,
// transparent where the drawing leaves it so, and makes it the picture's
// content. The drawing is made in the device pixels of a screen of the given
// ratio (by default the highest of the screens'), so that it is sharp there;
// the picture's size stays the logical one. Throws EInvalidGraphic when the
// resource is missing or not a valid drawing.
void LoadResourcePicture(TPicture &picture, const QString &resource, QSize size, qreal ratio = 0);

// The same for the picture an image shows, rendered when the image is first
// painted (for a picture on a page that is not shown at first). Throws
// EInvalidGraphic at once when the resource is missing; a drawing that then
// fails to render leaves the image empty.
void LoadResourcePictureWhenPainted(TImage &image, const QString &resource, QSize size);
