// Reading back what the reports printed: page count and size of a PDF file
// (pdfinfo), its pages as pictures (pdftoppm), and the pictures embedded in it
// (pdfimages).
#pragma once

#include <QColor>
#include "TestSupport.h"
#include <QImage>
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

struct PdfInfo
{
    int Pages = -1;
    QSizeF PageSizePt; // of the first page, in points
};

inline PdfInfo ReadPdfInfo(const QString &file)
{
    PdfInfo info;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return info;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:")))
            info.Pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Page size:"))) {
            const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
            if (parts.size() >= 3)
                info.PageSizePt = QSizeF(parts[0].toDouble(), parts[2].toDouble());
        }
    }
    return info;
}

inline bool IsA4Portrait(const PdfInfo &info)
{
    return std::abs(info.PageSizePt.width() - 595.28) < 1.5 && std::abs(info.PageSizePt.height() - 841.89) < 1.5;
}

// Page number page (from 1) rendered at dpi.
inline QImage RenderPdfPage(const QString &file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), file, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(base + QStringLiteral(".png"));
}

// The colour at (x, y) millimetres from the page's top-left corner.
inline QColor ColorAt(const QImage &page, double xMM, double yMM, int dpi)
{
    return page.pixelColor(int(xMM / 25.4 * dpi), int(yMM / 25.4 * dpi));
}

// Centre of the thumbnail sheet's box in column c, row r, in millimetres.
inline double CellX(int c) { return 15.56 + 47.5 * c + 18.125; }
inline double CellY(int r) { return 13.44 + 43.1 * r + 18.125; }

// A picture embedded in a PDF file, as pdfimages -list gives it.
struct PdfImage
{
    QSize Size;
    std::string Colour;   // "rgb", "gray", ...
    std::string Encoding; // "jpeg" (DCT), "image" (Flate), ...
    double XPpi = 0, YPpi = 0; // pixels per inch over the place it is drawn in
};

// The pictures of a PDF file, in the order of its pages' drawing.
inline std::vector<PdfImage> ListPdfImages(const QString &file)
{
    std::vector<PdfImage> images;
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return images;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() >= 14 && f[2] == QLatin1String("image"))
            images.push_back({QSize(f[3].toInt(), f[4].toInt()), f[5].toStdString(), f[8].toStdString(),
                              f[12].toDouble(), f[13].toDouble()});
    }
    return images;
}

// The pixels of the picture number index (from 0, in ListPdfImages' order) of
// a PDF file whose pictures have no masks.
inline QImage ExtractPdfImage(const QString &file, int index)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), file, dir.filePath(QStringLiteral("img"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(dir.filePath(QStringLiteral("img-%1.png").arg(index, 3, 10, QLatin1Char('0'))));
}

// The smallest rectangle holding every pixel near colour, in page pixels.
inline QRect ColourBounds(const QImage &page, const QColor &colour)
{
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (Near(page.pixelColor(x, y), colour, 60))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}
