// The thumbnail cells of the grid.
#pragma once

#include <QImage>
#include <QPoint>

// One cell of the grid: a 159 x 159 picture at its place in the thumbnail area.
class TThumbnail
{
public:
    QPoint Position;
    QImage Picture;
};
