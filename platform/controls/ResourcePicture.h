// Pictures drawn as SVG among the program's compiled-in resources.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <thread>
#include <vector>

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

// Several such pictures rendered ahead, on a thread of its own kept off the
// calling thread's core, while the caller makes the rest of a window.
class TResourcePictures
{
public:
    struct TItem
    {
        QString Resource;
        QSize Size;
    };
    // Starts rendering the items at the given ratio (by default the highest
    // of the screens').
    explicit TResourcePictures(std::vector<TItem> items, qreal ratio = 0);
    // Waits for the thread.
    ~TResourcePictures();
    TResourcePictures(const TResourcePictures &) = delete;
    TResourcePictures &operator=(const TResourcePictures &) = delete;

    // Item i as LoadResourcePicture would make it (waiting for the rendering
    // to end); throws as it does.
    void Load(size_t i, TPicture &picture);

private:
    void Wait();

    std::vector<TItem> FItems;
    qreal FRatio;
    std::vector<QImage> FImages; // null where an item failed
    std::thread FThread;
};
