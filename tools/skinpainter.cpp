// Draws the skin: the sixty PNG files of ui/images.
//
//   tolvaskinpainter <folder>
//   tolvaskinpainter --icon <file.png> <size>
//
// The second form draws the application's icon, the logo's mark alone on a
// square, for the desktop entry; the build runs it.
//
// The window, the buttons, the frames and the progress bar are each drawn
// once whole, at the size the screens use, and then cut into the pieces that
// the dialog and the style put back together. So the pieces always meet
// without a seam. Every opaque set carries the key colour in its outer
// corners, which the heuristic mask of the composed picture cuts away; edge
// pixels that the shape only partly covers are blended with what lies behind
// them on screen, since the mask itself has no half tones.
//
// The logos use the DejaVu fonts; the PNG files in the tree were drawn with
// Debian 12's fonts-dejavu-core.

#include "imagelist.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

using Images = QMap<QString, QImage>;

// The colour that the mask cuts away; nothing inside the skin uses it.
const QColor keyColour(255, 0, 255);

namespace window {
const QColor outline(0x5d, 0x6f, 0x88);
const QColor highlight(0xf7, 0xf9, 0xfc);
const QColor shade(0xb4, 0xc0, 0xcf);
const QColor base(0xd6, 0xde, 0xe8);
const QColor glow(0xf4, 0xf7, 0xfb);
const QColor desktop(0x80, 0x86, 0x8e); // what the outer corners blend into
const int radius = 7;
} // namespace window

namespace panel {
const QColor outline(0xa0, 0xae, 0xc2);
const QColor rim(0xe9, 0xee, 0xf4);
const QColor fill(0xff, 0xff, 0xff);
const int radius = 4;
} // namespace panel

// Behind buttons and frames: the window's ground or a panel.
const QColor behindWidgets(0xe4, 0xe9, 0xf0);

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QImage canvas(int w, int h, const QColor& fill)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Pixels that the shape covers less than half become the key colour.
void keyOutside(QImage& image, const QPainterPath& shape, const QColor& outside = keyColour)
{
    QImage coverage = canvas(image.width(), image.height(), Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, Qt::white);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(coverage.pixel(x, y)) < 128)
                image.setPixelColor(x, y, outside);
        }
    }
}

// The same for pictures with alpha: what is less than half covered goes.
void clearOutside(QImage& image, const QPainterPath& shape)
{
    keyOutside(image, shape, Qt::transparent);
}

QImage cut(const QImage& whole, const QRect& rect, bool alpha)
{
    return whole.copy(rect).convertToFormat(alpha ? QImage::Format_ARGB32
                                                  : QImage::Format_RGB32);
}

// Point sampling, as the skin builders scale.
QImage pointScaled(const QImage& image, int w, int h)
{
    return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---------------------------------------------------------------- window

// A soft light in the upper middle that fades to the plain ground before
// the sides and the top, where the pins sit and the edge pieces continue it.
QImage windowGradient()
{
    const int w = 276, h = 136;
    QImage image = canvas(w, h, window::base);
    const qreal cx = w / 2.0, cy = h * 0.38, rx = w * 0.46, ry = h * 0.78;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const qreal dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const qreal d = std::sqrt(dx * dx + dy * dy);
            qreal t = qBound(0.0, 1.0 - d, 1.0);
            t = t * t * (3 - 2 * t);
            // Plain at the top too, where the top edge pieces meet it.
            const qreal top = qBound(0.0, y / 18.0, 1.0);
            t *= top * top * (3 - 2 * top);
            image.setPixelColor(x, y, mix(window::base, window::glow, t));
        }
    }
    return image;
}

void drawWindow(Images& images)
{
    const int w = 80, h = 40;
    QImage whole = canvas(w, h, window::desktop);
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = window::radius;
        p.fillPath(roundedRect(QRectF(0, 0, w, h), r), window::outline);
        p.fillPath(roundedRect(QRectF(1, 1, w - 2, h - 2), r - 1), window::shade);
        p.fillPath(roundedRect(QRectF(1, 1, w - 3, h - 3), r - 1), window::highlight);
        p.fillPath(roundedRect(QRectF(2, 2, w - 4, h - 4), r - 2), window::base);
    }
    keyOutside(whole, roundedRect(QRectF(0, 0, w, h), window::radius));

    images[QStringLiteral("topleft.png")] = cut(whole, QRect(0, 0, 17, 7), false);
    images[QStringLiteral("topright.png")] = cut(whole, QRect(w - 17, 0, 17, 7), false);
    images[QStringLiteral("bottomleft.png")] = cut(whole, QRect(0, h - 7, 17, 7), false);
    images[QStringLiteral("bottomright.png")] = cut(whole, QRect(w - 17, h - 7, 17, 7), false);
    images[QStringLiteral("bordertop.png")] = cut(whole, QRect(30, 0, 2, 7), false);
    images[QStringLiteral("borderbottom.png")] = cut(whole, QRect(30, h - 7, 2, 7), false);
    images[QStringLiteral("borderleft.png")] = cut(whole, QRect(0, 15, 17, 10), false);
    images[QStringLiteral("borderright.png")] = cut(whole, QRect(w - 17, 15, 17, 10), false);
    images[QStringLiteral("gradient.png")] = cut(windowGradient(), QRect(0, 0, 276, 136), false);
}

// A small polished pin lying on the window's plain ground.
void drawPins(Images& images)
{
    QImage pin = canvas(15, 5, window::base);
    {
        QPainter p(&pin);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body(0.5, 0.5, 14, 4);
        QLinearGradient metal(0, 0.5, 0, 4.5);
        metal.setColorAt(0, QColor(0xff, 0xff, 0xff));
        metal.setColorAt(0.45, QColor(0xdc, 0xe3, 0xec));
        metal.setColorAt(1, QColor(0xa2, 0xb0, 0xc2));
        p.setPen(QPen(QColor(0x70, 0x80, 0x96), 1));
        p.setBrush(metal);
        p.drawRoundedRect(body, 2, 2);
    }
    images[QStringLiteral("pinleft.png")] = cut(pin, pin.rect(), false);
    images[QStringLiteral("pinright.png")] = cut(pin.mirrored(true, false), pin.rect(), false);
}

// ---------------------------------------------------------------- buttons

struct ButtonLook
{
    QColor outline;
    QColor rimTop;
    QColor rimSide;
    QColor rimBottom;
    QColor glossTop;    // the upper, shiny half
    QColor glossMiddle;
    QColor bodyMiddle;  // the lower half, lit again towards the bottom
    QColor bodyBottom;
};

QImage buttonGradient(const ButtonLook& look)
{
    const int w = 87, h = 15;
    QImage image = canvas(w, h, look.bodyMiddle);
    for (int y = 0; y < h; ++y) {
        QColor c;
        if (y < 7)
            c = mix(look.glossTop, look.glossMiddle, y / 6.0);
        else
            c = mix(look.bodyMiddle, look.bodyBottom, (y - 7) / 7.0);
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, c);
    }
    return image;
}

void drawButton(Images& images, const QString& prefix, const ButtonLook& look)
{
    // All of the program's buttons are 24 pixels high.
    const int w = 48, h = 24;
    const QImage gradient = buttonGradient(look);
    QImage whole = canvas(w, h, behindWidgets);
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = 5;
        p.fillPath(roundedRect(QRectF(0, 0, w, h), r), look.outline);

        QLinearGradient rim(0, 0, 0, h);
        rim.setColorAt(0, look.rimTop);
        rim.setColorAt(2.5 / h, look.rimTop);
        rim.setColorAt(6.0 / h, look.rimSide);
        rim.setColorAt((h - 6.0) / h, look.rimSide);
        rim.setColorAt((h - 2.5) / h, look.rimBottom);
        rim.setColorAt(1, look.rimBottom);
        p.fillPath(roundedRect(QRectF(1, 1, w - 2, h - 2), r - 1), rim);

        // Inside the rim the scaled gradient, as the style lays it.
        p.setClipPath(roundedRect(QRectF(2, 2, w - 4, h - 4), r - 2));
        p.drawImage(3, 3, pointScaled(gradient, w - 6, h - 6));
        p.fillRect(QRectF(2, 2, w - 4, 1), mix(look.rimTop, look.glossTop, 0.5));
        p.fillRect(QRectF(2, h - 3, w - 4, 1), mix(look.rimBottom, look.bodyBottom, 0.5));
        p.fillRect(QRectF(2, 3, 1, h - 6), mix(look.rimSide, look.glossMiddle, 0.5));
        p.fillRect(QRectF(w - 3, 3, 1, h - 6), mix(look.rimSide, look.glossMiddle, 0.5));
    }
    keyOutside(whole, roundedRect(QRectF(0, 0, w, h), 5));

    auto put = [&](const char* piece, const QRect& rect) {
        images[prefix + QString::fromLatin1(piece)] = cut(whole, rect, false);
    };
    put("topleft.png", QRect(0, 0, 8, 7));
    put("topright.png", QRect(w - 8, 0, 8, 7));
    put("bottomleft.png", QRect(0, h - 7, 8, 7));
    put("bottomright.png", QRect(w - 8, h - 7, 8, 7));
    put("bordertop.png", QRect(w / 2, 0, 1, 3));
    put("borderbottom.png", QRect(w / 2, h - 3, 1, 3));
    put("borderleft.png", QRect(0, h / 2, 3, 1));
    put("borderright.png", QRect(w - 3, h / 2, 3, 1));
    images[prefix + QStringLiteral("gradient.png")] = cut(gradient, gradient.rect(), false);
}

void drawButtons(Images& images)
{
    const ButtonLook rest{
        QColor(0x6c, 0x80, 0x9c), QColor(0xff, 0xff, 0xff), QColor(0xee, 0xf2, 0xf7),
        QColor(0xe6, 0xec, 0xf4), QColor(0xfb, 0xfc, 0xfe), QColor(0xea, 0xef, 0xf6),
        QColor(0xd6, 0xdf, 0xeb), QColor(0xe8, 0xee, 0xf6)};
    const ButtonLook hover{
        QColor(0x4f, 0x7c, 0xb8), QColor(0xff, 0xff, 0xff), QColor(0xf2, 0xf7, 0xfd),
        QColor(0xe6, 0xf1, 0xfe), QColor(0xff, 0xff, 0xff), QColor(0xec, 0xf4, 0xfe),
        QColor(0xc6, 0xdd, 0xfa), QColor(0xe4, 0xf0, 0xff)};
    const ButtonLook pressed{
        QColor(0x4a, 0x5f, 0x7e), QColor(0x9c, 0xad, 0xc4), QColor(0xb7, 0xc5, 0xd7),
        QColor(0xc9, 0xd5, 0xe3), QColor(0xbc, 0xc9, 0xda), QColor(0xc2, 0xce, 0xde),
        QColor(0xab, 0xbd, 0xd4), QColor(0xbd, 0xcc, 0xdf)};
    drawButton(images, QStringLiteral("button_inactive_"), rest);
    drawButton(images, QStringLiteral("button_active_"), hover);
    drawButton(images, QStringLiteral("button_pressed_"), pressed);
}

// ---------------------------------------------------------------- frames

void drawFrame(Images& images)
{
    const int w = 30, h = 30;
    QImage whole = canvas(w, h, behindWidgets);
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = panel::radius;
        p.fillPath(roundedRect(QRectF(0, 0, w, h), r), panel::outline);
        p.fillPath(roundedRect(QRectF(1, 1, w - 2, h - 2), r - 1), panel::rim);
        p.fillPath(roundedRect(QRectF(1, 1, w - 3, h - 3), r - 1), panel::fill);
        p.fillPath(roundedRect(QRectF(2, 2, w - 4, h - 4), r - 2), panel::fill);
    }
    keyOutside(whole, roundedRect(QRectF(0, 0, w, h), panel::radius));

    images[QStringLiteral("frame_topleft.png")] = cut(whole, QRect(0, 0, 5, 5), false);
    images[QStringLiteral("frame_topright.png")] = cut(whole, QRect(w - 5, 0, 5, 5), false);
    images[QStringLiteral("frame_bottomleft.png")] = cut(whole, QRect(0, h - 5, 5, 5), false);
    images[QStringLiteral("frame_bottomright.png")] = cut(whole, QRect(w - 5, h - 5, 5, 5), false);
    images[QStringLiteral("frame_bordertop.png")] = cut(whole, QRect(15, 0, 1, 2), false);
    images[QStringLiteral("frame_borderbottom.png")] = cut(whole, QRect(15, h - 2, 1, 2), false);
    images[QStringLiteral("frame_borderleft.png")] = cut(whole, QRect(0, 15, 2, 1), false);
    images[QStringLiteral("frame_borderright.png")] = cut(whole, QRect(w - 2, 15, 2, 1), false);
    images[QStringLiteral("frame_gradient.png")] = cut(whole, QRect(10, 10, 10, 10), false);
}

// ---------------------------------------------------------------- progress bar

namespace groove {
const QColor outline(0x8e, 0x9d, 0xb2);
const QColor shadow(0xbd, 0xc7, 0xd4);
const QColor trackTop(0xd9, 0xe0, 0xe9);
const QColor trackBottom(0xee, 0xf1, 0xf6);
} // namespace groove

void drawProgressBar(Images& images)
{
    // The groove: a rounded track, shaded at the top and left where the bar
    // leaves two pixels, and one pixel at the bottom and right. Its ends are
    // either fully there or fully transparent, so that they look the same
    // whatever the picture they are blended into starts with.
    {
        const int w = 40, h = 15;
        QImage whole = canvas(w, h, behindWidgets);
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedRect(QRectF(0, 0, w, h), 5), groove::outline);
        p.fillPath(roundedRect(QRectF(1, 1, w - 2, h - 2), 4), groove::shadow);
        QLinearGradient track(0, 2, 0, h - 1);
        track.setColorAt(0, groove::trackTop);
        track.setColorAt(1, groove::trackBottom);
        p.fillPath(roundedRect(QRectF(2, 2, w - 3, h - 3), 3.5), track);
        p.end();
        clearOutside(whole, roundedRect(QRectF(0, 0, w, h), 5));
        images[QStringLiteral("progressbargroove_left.png")] = cut(whole, QRect(0, 0, 5, h), true);
        images[QStringLiteral("progressbargroove_center.png")] = cut(whole, QRect(20, 0, 1, h), false);
        images[QStringLiteral("progressbargroove_right.png")] = cut(whole, QRect(w - 5, 0, 5, h), true);
    }
    // The contents: a glossy blue bar with rounded ends, on the track.
    {
        const int w = 40, h = 11;
        QImage whole = canvas(w, h, mix(groove::trackTop, groove::trackBottom, 0.5));
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = 4.5;
        p.fillPath(roundedRect(QRectF(0, 0, w, h), r), QColor(0x2a, 0x5c, 0xa8));
        QLinearGradient body(0, 1, 0, h - 1);
        body.setColorAt(0, QColor(0x9c, 0xc6, 0xf6));
        body.setColorAt(0.45, QColor(0x5b, 0x9b, 0xea));
        body.setColorAt(0.5, QColor(0x37, 0x7c, 0xdb));
        body.setColorAt(1, QColor(0x5a, 0x9c, 0xec));
        p.fillPath(roundedRect(QRectF(1, 1, w - 2, h - 2), r - 1), body);
        p.end();
        keyOutside(whole, roundedRect(QRectF(0, 0, w, h), r));
        images[QStringLiteral("progressbarcontents_left.png")] = cut(whole, QRect(0, 0, 5, h), false);
        images[QStringLiteral("progressbarcontents_center.png")] = cut(whole, QRect(20, 0, 1, h), false);
        images[QStringLiteral("progressbarcontents_right.png")] = cut(whole, QRect(w - 8, 0, 8, h), false);
    }
}

// ---------------------------------------------------------------- icons

// The icons without alpha sit on a panel, so they are drawn on its white.
QImage iconCanvas(int w, int h, bool alpha)
{
    return canvas(w, h, alpha ? QColor(Qt::transparent) : panel::fill);
}

void drawFolderShape(QPainter& p, const QRectF& r)
{
    const qreal tabW = r.width() * 0.42, tabH = r.height() * 0.16;
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 2);
    back.quadTo(r.left(), r.top(), r.left() + 2, r.top());
    back.lineTo(r.left() + tabW - 3, r.top());
    back.quadTo(r.left() + tabW - 1, r.top(), r.left() + tabW, r.top() + 2);
    back.lineTo(r.left() + tabW + 1, r.top() + tabH);
    back.lineTo(r.right() - 2, r.top() + tabH);
    back.quadTo(r.right(), r.top() + tabH, r.right(), r.top() + tabH + 2);
    back.lineTo(r.right(), r.bottom() - 2);
    back.quadTo(r.right(), r.bottom(), r.right() - 2, r.bottom());
    back.lineTo(r.left() + 2, r.bottom());
    back.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 2);
    back.closeSubpath();

    QLinearGradient backFill(0, r.top(), 0, r.bottom());
    backFill.setColorAt(0, QColor(0x6f, 0xa8, 0xe6));
    backFill.setColorAt(1, QColor(0x3c, 0x79, 0xc6));
    p.setPen(QPen(QColor(0x2f, 0x62, 0xa6), 1));
    p.setBrush(backFill);
    p.drawPath(back);

    // A sheet of paper peeking out.
    p.setPen(QPen(QColor(0xb8, 0xc4, 0xd3), 0.8));
    p.setBrush(QColor(0xfa, 0xfb, 0xfd));
    p.drawRect(QRectF(r.left() + 3, r.top() + tabH + 1.5, r.width() - 6, r.height() * 0.4));

    const QRectF front(r.left(), r.top() + r.height() * 0.34, r.width(), r.height() * 0.66);
    QLinearGradient frontFill(0, front.top(), 0, front.bottom());
    frontFill.setColorAt(0, QColor(0xbf, 0xdd, 0xfb));
    frontFill.setColorAt(0.5, QColor(0x8c, 0xc0, 0xf4));
    frontFill.setColorAt(1, QColor(0x5b, 0x9c, 0xe8));
    p.setPen(QPen(QColor(0x2f, 0x62, 0xa6), 1));
    p.setBrush(frontFill);
    p.drawRoundedRect(front, 2, 2);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.drawLine(QPointF(front.left() + 2, front.top() + 1.5),
               QPointF(front.right() - 2, front.top() + 1.5));
}

void drawFolders(Images& images)
{
    QImage folder = iconCanvas(40, 40, true);
    {
        QPainter p(&folder);
        p.setRenderHint(QPainter::Antialiasing);
        drawFolderShape(p, QRectF(3.5, 6.5, 33, 28));
    }
    images[QStringLiteral("folder.png")] = cut(folder, folder.rect(), true);

    QImage folders = iconCanvas(40, 40, true);
    {
        QPainter p(&folders);
        p.setRenderHint(QPainter::Antialiasing);
        drawFolderShape(p, QRectF(11.5, 2.5, 26, 22));
        drawFolderShape(p, QRectF(7.5, 8.5, 26, 22));
        drawFolderShape(p, QRectF(2.5, 14.5, 28, 23));
    }
    images[QStringLiteral("folders.png")] = cut(folders, folders.rect(), true);
}

void drawDrive(Images& images)
{
    QImage drive = iconCanvas(40, 40, false);
    {
        QPainter p(&drive);
        p.setRenderHint(QPainter::Antialiasing);

        // Soft shadow on the panel.
        QRadialGradient shadow(QPointF(20, 35), 17);
        shadow.setColorAt(0, QColor(0x5d, 0x6f, 0x88, 90));
        shadow.setColorAt(1, QColor(0x5d, 0x6f, 0x88, 0));
        p.save();
        p.scale(1, 0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(QPointF(20, 35 / 0.25), 18, 18);
        p.restore();

        const QColor edge(0x4c, 0x5d, 0x75);
        // Top face, seen from a little above.
        QPainterPath top;
        top.moveTo(7.5, 11.5);
        top.lineTo(32.5, 11.5);
        top.lineTo(36.5, 17.5);
        top.lineTo(3.5, 17.5);
        top.closeSubpath();
        QLinearGradient topFill(0, 11.5, 0, 17.5);
        topFill.setColorAt(0, QColor(0xf6, 0xf8, 0xfb));
        topFill.setColorAt(1, QColor(0xd9, 0xe0, 0xe9));
        p.setPen(QPen(edge, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(topFill);
        p.drawPath(top);

        // Front face.
        const QRectF front(3.5, 17.5, 33, 14);
        QLinearGradient frontFill(0, front.top(), 0, front.bottom());
        frontFill.setColorAt(0, QColor(0xc9, 0xd3, 0xdf));
        frontFill.setColorAt(0.5, QColor(0xa9, 0xb7, 0xc8));
        frontFill.setColorAt(1, QColor(0x8a, 0x9b, 0xb0));
        p.setBrush(frontFill);
        p.drawRoundedRect(front, 1.5, 1.5);
        p.setPen(QPen(QColor(255, 255, 255, 140), 1));
        p.drawLine(QPointF(5, 19), QPointF(35, 19));

        // Vents and the activity light.
        p.setPen(QPen(QColor(0x6c, 0x7d, 0x93), 1));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(7.5 + i * 3, 22.5), QPointF(7.5 + i * 3, 27.5));
        QRadialGradient light(QPointF(31, 24.5), 3);
        light.setColorAt(0, QColor(0xb8, 0xf0, 0xff));
        light.setColorAt(0.6, QColor(0x2e, 0x9b, 0xf0));
        light.setColorAt(1, QColor(0x1b, 0x5d, 0xb0));
        p.setPen(QPen(QColor(0x1b, 0x4f, 0x90), 0.8));
        p.setBrush(light);
        p.drawEllipse(QPointF(31, 24.5), 2.2, 2.2);
    }
    images[QStringLiteral("drive.png")] = cut(drive, drive.rect(), false);
}

void drawWarning(Images& images)
{
    QImage warning = iconCanvas(27, 23, false);
    {
        QPainter p(&warning);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(13.5, 1.5);
        triangle.lineTo(25.5, 21.5);
        triangle.lineTo(1.5, 21.5);
        triangle.closeSubpath();
        QLinearGradient fill(0, 1, 0, 22);
        fill.setColorAt(0, QColor(0xff, 0xe8, 0x7a));
        fill.setColorAt(1, QColor(0xf5, 0xb3, 0x12));
        p.setPen(QPen(QColor(0xa8, 0x6c, 0x00), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(triangle);

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x2a, 0x08));
        QPainterPath mark;
        mark.moveTo(12.2, 7.5);
        mark.lineTo(14.8, 7.5);
        mark.lineTo(14.2, 15.2);
        mark.lineTo(12.8, 15.2);
        mark.closeSubpath();
        p.drawPath(mark);
        p.drawEllipse(QPointF(13.5, 18.2), 1.35, 1.35);
    }
    images[QStringLiteral("Warning.png")] = cut(warning, warning.rect(), false);
}

// Chevrons pointing from the sources to the drive, darker towards the drive,
// and a solid head. The preparing box shows the picture 8, 18, ... 58 pixels
// wide, so each chevron is whole within its own ten pixels and each step of
// the animation adds one.
void drawArrows(Images& images)
{
    QImage arrows = iconCanvas(55, 8, false);
    {
        QPainter p(&arrows);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor from(0xb4, 0xcd, 0xee), to(0x2a, 0x62, 0xb4);
        for (int i = 0; i < 5; ++i) {
            const qreal x = 2 + i * 10;
            p.setPen(QPen(mix(from, to, i / 5.0), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF points[] = {{x, 1.2}, {x + 3.6, 4}, {x, 6.8}};
            p.drawPolyline(points, 3);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(to);
        const QPointF head[] = {{49, 0.5}, {54, 4}, {49, 7.5}};
        p.drawPolygon(head, 3);
    }
    images[QStringLiteral("arrows.png")] = cut(arrows, arrows.rect(), false);
}

// ---------------------------------------------------------------- logos

// The mark: a hopper pouring into a tray, on a blue tile.
void drawMark(QPainter& p, const QRectF& r)
{
    const qreal s = r.width();
    QLinearGradient tile(0, r.top(), 0, r.bottom());
    tile.setColorAt(0, QColor(0x5c, 0x9c, 0xee));
    tile.setColorAt(1, QColor(0x1d, 0x52, 0xa6));
    p.setPen(QPen(QColor(0x17, 0x43, 0x88), s / 20));
    p.setBrush(tile);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), s * 0.22, s * 0.22);

    // Gloss over the upper half.
    QPainterPath gloss;
    gloss.addRoundedRect(r.adjusted(s * 0.08, s * 0.06, -s * 0.08, -s * 0.52), s * 0.16, s * 0.16);
    p.fillPath(gloss, QColor(255, 255, 255, 55));

    const QColor white(0xff, 0xff, 0xff);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    QPainterPath hopper;
    hopper.moveTo(r.left() + s * 0.22, r.top() + s * 0.20);
    hopper.lineTo(r.right() - s * 0.22, r.top() + s * 0.20);
    hopper.lineTo(r.left() + s * 0.58, r.top() + s * 0.50);
    hopper.lineTo(r.left() + s * 0.42, r.top() + s * 0.50);
    hopper.closeSubpath();
    p.drawPath(hopper);
    p.drawRect(QRectF(r.left() + s * 0.44, r.top() + s * 0.49, s * 0.12, s * 0.12));

    QPen tray(white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tray);
    p.setBrush(Qt::NoBrush);
    const QPointF trayPoints[] = {{r.left() + s * 0.24, r.top() + s * 0.64},
                                  {r.left() + s * 0.24, r.top() + s * 0.78},
                                  {r.right() - s * 0.24, r.top() + s * 0.78},
                                  {r.right() - s * 0.24, r.top() + s * 0.64}};
    p.drawPolyline(trayPoints, 4);
}

QFont logoFont(int pixelSize, bool bold, bool condensed)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Text with a light line beneath it, as if pressed into the window.
void drawEtchedText(QPainter& p, const QPointF& at, const QString& text, const QFont& font,
                    const QColor& colour)
{
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(at + QPointF(0, 1), text);
    p.setPen(colour);
    p.drawText(at, text);
}

const QColor nameColour(0x1d, 0x43, 0x83);
const QColor subColour(0x3a, 0x50, 0x72);

void drawLogos(Images& images)
{
    QImage small = canvas(51, 22, Qt::transparent);
    {
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawMark(p, QRectF(0, 2, 18, 18));
        drawEtchedText(p, QPointF(21, 10), QStringLiteral("Tolva"), logoFont(11, true, true), nameColour);
        // Too small for the etched line: it would blur the letters.
        p.setFont(logoFont(8, true, true));
        p.setPen(subColour);
        p.drawText(QPointF(21, 19), QStringLiteral("Backup"));
    }
    images[QStringLiteral("tolvalogosmall.png")] = cut(small, small.rect(), true);

    QImage large = canvas(115, 40, Qt::transparent);
    {
        QPainter p(&large);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawMark(p, QRectF(1, 3, 34, 34));
        drawEtchedText(p, QPointF(41, 19), QStringLiteral("Tolva"), logoFont(20, true, false), nameColour);
        drawEtchedText(p, QPointF(42, 34), QStringLiteral("Backup"), logoFont(13, false, false), subColour);
    }
    images[QStringLiteral("tolvalogosmallwithtitle.png")] = cut(large, large.rect(), true);
}

Images drawSkin()
{
    Images images;
    drawWindow(images);
    drawPins(images);
    drawButtons(images);
    drawFrame(images);
    drawProgressBar(images);
    drawFolders(images);
    drawDrive(images);
    drawWarning(images);
    drawArrows(images);
    drawLogos(images);
    return images;
}

// The mark fills the square but for a margin, as desktop icons leave one.
QImage drawIcon(int size)
{
    QImage icon = canvas(size, size, Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size / 16.0;
    drawMark(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--icon") == 0) {
        const int size = QByteArray(argv[3]).toInt();
        if (size < 16 || !drawIcon(size).save(QFile::decodeName(argv[2]), "PNG")) {
            std::fprintf(stderr, "tolvaskinpainter: cannot write the icon %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder> | --icon <file.png> <size>\n", argv[0]);
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    const Images images = drawSkin();
    int failures = 0;
    for (const ListedImage& piece : listedImages) {
        const QString name = QString::fromLatin1(piece.name);
        const QImage image = images.value(name);
        if (image.size() != QSize(piece.width, piece.height)
            || image.hasAlphaChannel() != piece.alpha) {
            std::fprintf(stderr, "tolvaskinpainter: %s is drawn wrong\n", piece.name);
            ++failures;
            continue;
        }
        if (!image.save(folder.filePath(name), "PNG")) {
            std::fprintf(stderr, "tolvaskinpainter: cannot write %s\n", piece.name);
            ++failures;
        }
    }
    if (images.size() != listedImageCount) {
        std::fprintf(stderr, "tolvaskinpainter: draws images that are not in the list\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
