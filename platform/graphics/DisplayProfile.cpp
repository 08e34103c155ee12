// The display profile and the conversions of the pictures drawn lately, all
// on the GUI thread in practice; a mutex keeps them safe anyway.
#include "platform/graphics/DisplayProfile.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/system/PagedImage.h"
#include "platform/system/ParallelParts.h"

#include <QFile>

#include <algorithm>
#include <list>
#include <mutex>
#include <utility>

using namespace GraphicsDetail;

namespace {

// Room for a few slides at ratio 2 and a preview's pages, converted.
constexpr qsizetype MaxKeptBytes = qsizetype(48) << 20;

struct State
{
    std::mutex mutex;
    bool environmentRead = false;
    TColourConversionPtr conversion;
    quint64 generation = 0, lastGeneration = 0; // 0 for none
    // Most recent first: source key, converted picture.
    std::list<std::pair<qint64, QImage>> kept;
    qsizetype keptBytes = 0;
};

State &Display()
{
    static State state;
    return state;
}

void SetLocked(State &s, const QByteArray &icc)
{
    s.conversion = icc.isEmpty() ? nullptr : ConversionFromSRGB(icc);
    s.generation = s.conversion ? ++s.lastGeneration : 0;
    s.kept.clear();
    s.keptBytes = 0;
}

void ReadEnvironment(State &s)
{
    if (s.environmentRead)
        return;
    s.environmentRead = true;
    const QString path = qEnvironmentVariable("VORTANE_DISPLAY_PROFILE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() < (qint64(64) << 20))
        SetLocked(s, file.readAll());
}

} // namespace

void SetDisplayProfile(const QByteArray &icc)
{
    State &s = Display();
    std::lock_guard lock(s.mutex);
    s.environmentRead = true; // a profile set here stands over the variable's
    SetLocked(s, icc);
}

bool HasDisplayProfile()
{
    State &s = Display();
    std::lock_guard lock(s.mutex);
    ReadEnvironment(s);
    return s.conversion != nullptr;
}

namespace {

// The picture kept for key, moved to the front; null when none.
QImage Kept(State &s, qint64 key)
{
    for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
        if (it->first == key) {
            s.kept.splice(s.kept.begin(), s.kept, it);
            return it->second;
        }
    return QImage();
}

void Keep(State &s, qint64 key, const QImage &shown)
{
    s.kept.emplace_front(key, shown);
    s.keptBytes += shown.sizeInBytes();
    while (s.keptBytes > MaxKeptBytes && s.kept.size() > 1) {
        s.keptBytes -= s.kept.back().second.sizeInBytes();
        s.kept.pop_back();
    }
}

bool ThirtyTwoBits(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

QImage::Format ThirtyTwoBitsFor(const QImage &picture)
{
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage Converted(const TColourConversion *conversion, const QImage &srgb)
{
    const QImage::Format format = srgb.format();
    // The copy in pages of its own, as the cells drawn are (PagedImage.h).
    QImage shown = ThirtyTwoBits(format) ? PagedCopy(srgb) : srgb.convertToFormat(ThirtyTwoBitsFor(srgb));
    ConvertPixels(conversion, shown);
    shown.setDevicePixelRatio(srgb.devicePixelRatio());
    return shown;
}

} // namespace

QImage ToDisplay(const QImage &srgb)
{
    std::vector<QImage> one{srgb};
    ToDisplay(one);
    return one.front();
}

void ToDisplay(std::vector<QImage> &pictures)
{
    State &s = Display();
    TColourConversionPtr conversion;
    std::vector<size_t> missing;
    {
        std::lock_guard lock(s.mutex);
        ReadEnvironment(s);
        conversion = s.conversion;
        if (!conversion)
            return;
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i].isNull())
                continue;
            QImage kept = Kept(s, pictures[i].cacheKey());
            if (kept.isNull())
                missing.push_back(i);
            else
                pictures[i] = std::move(kept);
        }
    }
    if (missing.empty())
        return;
    std::vector<qint64> keys(missing.size());
    for (size_t j = 0; j < missing.size(); ++j)
        keys[j] = pictures[missing[j]].cacheKey();
    // The pictures not kept shared out between this thread and a few more.
    const size_t parts = PartsFor(qint64(missing.size()), 1);
    RunInParts(parts, [&](size_t part) {
        for (size_t j = part; j < missing.size(); j += parts)
            pictures[missing[j]] = Converted(conversion.get(), pictures[missing[j]]);
    });
    std::lock_guard lock(s.mutex);
    if (s.conversion != conversion)
        return; // the profile changed meanwhile: these are not kept
    for (size_t j = 0; j < missing.size(); ++j)
        Keep(s, keys[j], pictures[missing[j]]);
}

TDisplayColours DisplayColours()
{
    State &s = Display();
    std::lock_guard lock(s.mutex);
    ReadEnvironment(s);
    TDisplayColours colours;
    colours.FConversion = s.conversion;
    colours.FGeneration = s.generation;
    return colours;
}

void TDisplayColours::Convert(QImage &picture) const
{
    if (!FConversion || picture.isNull())
        return;
    if (!ThirtyTwoBits(picture.format()))
        picture = picture.convertToFormat(ThirtyTwoBitsFor(picture));
    ConvertPixels(FConversion.get(), picture);
}
