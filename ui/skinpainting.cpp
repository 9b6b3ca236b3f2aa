/*
 * Paints nine-piece skin frames and builds shaped pixmaps. drawFrame() keeps a fixed order: the
 * scaled inner piece first, then the tiled edges, then the corners on top, so the corners cover
 * any edge tile that runs under them. Every piece goes through blit(), which blends only pieces
 * with an alpha channel.
 */
#include "skinpainting.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>

void blit(QPainter &painter, int x, int y, const QImage &piece)
{
    // Source mode copies an opaque piece as it is, without blending it with what is already
    // painted.
    painter.setCompositionMode(piece.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                       : QPainter::CompositionMode_Source);
    painter.drawImage(x, y, piece);
}

namespace {

void drawInner(QPainter &painter, const QSize &size, const FramePieces &pieces)
{
    // Example: a 100 by 60 frame with 8-pixel left and right pieces and 10-pixel top and bottom
    // pieces scales the inner piece to 84 by 40, drawn at (8, 10).
    const QImage inner = pieces.inner.scaled(
        size.width() - pieces.left.width() - pieces.right.width(),
        size.height() - pieces.top.height() - pieces.bottom.height(), Qt::IgnoreAspectRatio,
        Qt::FastTransformation);
    // A zero or negative target size, as when the frame is smaller than its edges, gives a null
    // image, and nothing is drawn.
    if (!inner.isNull())
        blit(painter, pieces.left.width(), pieces.top.height(), inner);
}

void drawEdges(QPainter &painter, const QSize &size, const FramePieces &pieces,
               const EdgeLayout &layout)
{
    const int w = size.width();
    const int h = size.height();
    const bool byCorners = layout.farEdges == EdgeLayout::FarEdges::ByCorners;
    // With ByCorners the bottom and right edges line up with the inner sides of the bottom-left
    // and top-right corners rather than with the edge pieces' own sizes.
    const int bottomY = h - (byCorners ? pieces.bottomLeft.height() : pieces.bottom.height());
    const int rightX = w - (byCorners ? pieces.topRight.width() : pieces.right.width());
    const int endX = w - pieces.topRight.width();
    const int endY = h - pieces.bottomLeft.height();

    // A zero step, from a piece of no size, would never end.
    for (int x = pieces.topLeft.width(); layout.horizontalStep > 0 && x < endX;
         x += layout.horizontalStep) {
        blit(painter, x, 0, pieces.top);
        blit(painter, x, bottomY, pieces.bottom);
    }
    for (int y = pieces.topLeft.height(); layout.verticalStep > 0 && y < endY;
         y += layout.verticalStep) {
        blit(painter, 0, y, pieces.left);
        blit(painter, rightX, y, pieces.right);
    }
}

void drawCorners(QPainter &painter, const QSize &size, const FramePieces &pieces)
{
    const int w = size.width();
    const int h = size.height();
    blit(painter, 0, 0, pieces.topLeft);
    blit(painter, w - pieces.topRight.width(), 0, pieces.topRight);
    blit(painter, 0, h - pieces.bottomLeft.height(), pieces.bottomLeft);
    blit(painter, w - pieces.bottomRight.width(), h - pieces.bottomRight.height(),
         pieces.bottomRight);
}

} // namespace

void drawFrame(QPainter &painter, const QSize &size, const FramePieces &pieces,
               const EdgeLayout &layout)
{
    drawInner(painter, size, pieces);
    drawEdges(painter, size, pieces, layout);
    drawCorners(painter, size, pieces);
}

QPixmap shapedPixmap(const QImage &image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // The heuristic mask takes a corner pixel's colour as background and masks out those pixels
    // reached from the edges, so only the shape shows.
    pixmap.setMask(QBitmap::fromImage(image.createHeuristicMask(true)));
    return pixmap;
}
