#include "platform/controls/LazyIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <atomic>
#include <utility>

namespace {

std::atomic<int> MadeCount{0};

constexpr char LazyKey[] = "VortaneLazyIcon";

class TLazyIconEngine : public QIconEngine
{
public:
    explicit TLazyIconEngine(std::function<QIcon()> make) : FMake(std::move(make)) {}

    QIconEngine *clone() const override { return new TLazyIconEngine(*this); }
    QString key() const override { return QString::fromLatin1(LazyKey); }

    // The requests come in device pixels; the real icon is asked at a
    // device pixel ratio of 1 so that its engine sees the same sizes.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // What the file engines answer: the size of the picture they give.
        return Real().pixmap(size, 1.0, mode, state).size();
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // As the file engines paint: their picture at the device's density,
        // drawn into the rectangle.
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }

    bool isNull() override { return Real().isNull(); }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        Real().addPixmap(pixmap, mode, state);
    }

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Real().addFile(fileName, size, mode, state);
    }

private:
    QIcon &Real()
    {
        if (!FMade) {
            FReal = FMake();
            FMake = nullptr;
            FMade = true;
            MadeCount.fetch_add(1, std::memory_order_relaxed);
        }
        return FReal;
    }

    std::function<QIcon()> FMake;
    QIcon FReal;
    bool FMade = false;
};

} // namespace

QIcon LazyIcon(const QString &path)
{
    return LazyIcon([path] { return QIcon(path); });
}

QIcon LazyIcon(std::function<QIcon()> make)
{
    return QIcon(new TLazyIconEngine(std::move(make)));
}

int LazyIconsMade()
{
    return MadeCount.load(std::memory_order_relaxed);
}
