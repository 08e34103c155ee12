/*
 * Builds the look that cells of one size, colour pair, font and ratio share, with the frame and
 * error cells drawn ahead as finished pictures. ThumbnailStyleFor holds a single style and has
 * MakeThumbnailStyle rebuild it when an argument differs from the last build.
 */
#include "app/CellStyle.h"

#include <QFontMetrics>
#include <QPainter>

TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font, double ratio)
{
    TThumbnailStyle style;
    style.CellSize = cellSize;
    style.Ratio = ratio;
    style.Background = background;
    style.Frame = frame;

    // A 1-pixel frame in the frame colour round an area of the background colour.
    const int side = style.DeviceCell();
    style.FrameCell = QImage(side, side, QImage::Format_RGB32);
    style.FrameCell.fill(frame);
    // At 2 or less no inner area is left, so the cell stays all frame colour; 159 gives 157 x 157
    // logical pixels inside.
    if (cellSize > 2) {
        QPainter painter(&style.FrameCell);
        painter.fillRect(DeviceRect(QRect(1, 1, cellSize - 2, cellSize - 2), ratio), background);
    }

    style.ErrorCell = style.FrameCell.copy();
    {
        // The text at its logical place, in the font's device size.
        style.ErrorCell.setDevicePixelRatio(ratio);
        QPainter painter(&style.ErrorCell);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        const QString text = QStringLiteral("FEHLER");
        const QFontMetrics metrics = painter.fontMetrics();
        const int x = (cellSize - metrics.horizontalAdvance(text)) / 2;
        const int y = (cellSize - metrics.height()) / 2;
        // drawText places the baseline, so the ascent is added to the top edge y.
        painter.drawText(x, y + metrics.ascent(), text);
    }
    // Back to 1, so that its size counts in device pixels, like FrameCell's.
    style.ErrorCell.setDevicePixelRatio(1.0);
    // Cells are kept in 24 bits.
    style.FrameCell.convertTo(QImage::Format_RGB888);
    style.ErrorCell.convertTo(QImage::Format_RGB888);
    return style;
}

const TThumbnailStyle &ThumbnailStyleFor(int cellSize, const QColor &background, const QColor &frame,
                                         const QFont &font, double ratio)
{
    struct TKept
    {
        bool Made = false;
        QColor Background, Frame;
        QFont Font;
        TThumbnailStyle Style;
    };
    // Never destroyed: a font must not outlive the application object.
    static TKept &kept = *new TKept;
    // Made forces the first build, even if the arguments equal the defaults.
    if (!kept.Made || kept.Style.CellSize != cellSize || kept.Style.Ratio != ratio ||
        kept.Background != background || kept.Frame != frame || kept.Font != font) {
        // Overwritten in place: references returned earlier show the new style too.
        kept.Style = MakeThumbnailStyle(cellSize, background, frame, font, ratio);
        kept.Background = background;
        kept.Frame = frame;
        kept.Font = font;
        kept.Made = true;
    }
    return kept.Style;
}

QSize CellDecodeSize(const TThumbnailStyle &style)
{
    // The full square, as the picture's proportions are not known here: 318 x 318 for 159 at ratio
    // 2.
    return QSize(style.DeviceCell(), style.DeviceCell());
}
