#pragma once

class QImage;
class QPainter;
class QPixmap;
class QSize;

// The nine pieces of a framed rectangle.
struct FramePieces
{
    const QImage &topLeft;
    const QImage &topRight;
    const QImage &bottomLeft;
    const QImage &bottomRight;
    const QImage &top;
    const QImage &bottom;
    const QImage &left;
    const QImage &right;
    const QImage &inner;
};

// How the edges of a frame are laid.
struct EdgeLayout
{
    // Which size places the bottom and right edges: the edge pieces' own,
    // or that of the bottom-left and top-right corners.
    enum class FarEdges { ByOwnSize, ByCorners };

    int horizontalStep; // between two copies of the top and bottom pieces
    int verticalStep;   // between two copies of the side pieces
    FarEdges farEdges;
};

// Copies piece to (x, y): a piece with an alpha channel is blended, any
// other replaces the pixels.
void blit(QPainter &painter, int x, int y, const QImage &piece);

// Paints a frame of the given size: the inner piece scaled to the space
// between the edges, the edges tiled, the corners over them.
void drawFrame(QPainter &painter, const QSize &size, const FramePieces &pieces,
               const EdgeLayout &layout);

// The image as a pixmap, shaped by its heuristic mask.
QPixmap shapedPixmap(const QImage &image);
