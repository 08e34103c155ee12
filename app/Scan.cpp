#include "app/Scan.h"

#include "platform/system/FileName.h"
#include "platform/system/FolderEntry.h"

#include <cmath>
#include <cstring>

#include <dirent.h>

QString ScanExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    QString extension = fileName.mid(dot);
    for (QChar &c : extension)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return extension;
}

bool ScanAccepts(const QString &fileName, const QString &extensions)
{
    const QString extension = ScanExtension(fileName);
    return !extension.isEmpty() && extensions.contains(extension, Qt::CaseSensitive);
}

QStringList ScanFolderEntries(const QString &scanPath, const QString &extensions)
{
    QStringList paths;
    const QByteArray folder = EncodeFileName(scanPath);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return paths;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Kept as the name's bytes (see FileName.h), so that a name that is
        // not valid UTF-8 opens again by the path made of it.
        const QString name = DecodeFileName(entry->d_name);
        // The name test first: it is cheap, and most entries of a big folder
        // that fail it need no stat.
        if (!ScanAccepts(name, extensions) || !IsRegularFileEntry(dir, entry))
            continue;
        paths.append(scanPath + name);
    }
    ::closedir(dir);
    return paths;
}

TGridLayout GridLayout(int clientWidth, int count)
{
    TGridLayout layout;
    if (count <= 0)
        return layout;
    layout.Columns = (clientWidth - ThumbnailGap) / ThumbnailPitch;
    if (count < layout.Columns)
        layout.Columns = count;
    // A thumbnail area narrower than one cell still holds one column.
    if (layout.Columns < 1)
        layout.Columns = 1;
    layout.Rows = count / layout.Columns + (count % layout.Columns > 0 ? 1 : 0);
    return layout;
}

QPoint GridCellPosition(int index, int columns)
{
    return QPoint(ThumbnailPitch * (index % columns) + ThumbnailGap,
                  ThumbnailPitch * (index / columns) + ThumbnailGap);
}

int GridExtent(int rows)
{
    return rows > 0 ? ThumbnailPitch * (rows - 1) + ThumbnailGap + ThumbnailCellSize : 0;
}

TThumbnailGeometry ThumbnailGeometry(int width, int height, int cellSize)
{
    TThumbnailGeometry g;
    if (width <= 0 || height <= 0)
        return g;

    // The ratio is held as a double and multiplied in extended precision
    // before the truncation: for 3:2 the double nearest 2/3 lies just below
    // it, so 159 x r is just below 106 and the short side comes out at 103.
    int bw, bh;
    if (width > height) {
        const double r = double(height) / double(width);
        bw = cellSize - 2;
        bh = int(std::trunc(static_cast<long double>(cellSize) * static_cast<long double>(r))) - 2;
    } else {
        const double r = double(width) / double(height);
        bh = cellSize - 2;
        bw = int(std::trunc(static_cast<long double>(cellSize) * static_cast<long double>(r))) - 2;
    }
    // A picture that fits is shown at its own size, never enlarged.
    if (bw >= width || bh >= height) {
        bw = width;
        bh = height;
    }
    g.Width = bw;
    g.Height = bh;
    if (bw <= 0 || bh <= 0) {
        g.Kind = TThumbnailGeometry::tkFrameOnly;
        return g;
    }
    g.Kind = TThumbnailGeometry::tkPicture;
    g.X = (cellSize - bw) / 2;
    g.Y = (cellSize - bh) / 2;
    return g;
}

QPoint PickerPosition(QPoint centre, QSize pickerSize, const QRect &workArea)
{
    const int w = pickerSize.width();
    const int h = pickerSize.height();
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    int left = centre.x() - w / 2;
    if (left < 0)
        left = 0;
    else if (left + w > right)
        left = right - w;
    int top = centre.y() - h / 2;
    if (top < 0)
        top = 0;
    else if (top + h > bottom)
        top = bottom - h;
    return QPoint(left, top);
}

QPoint PickerCentre(const QRect &outer)
{
    const int left = outer.x(), top = outer.y();
    const int right = left + outer.width(), bottom = top + outer.height();
    return QPoint((right - left) / 2 + left, (bottom - top) / 2 + top);
}
