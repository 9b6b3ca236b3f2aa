// A contact sheet of the compiled skin: every one of the sixty images scaled
// up on a checkerboard (<sheet>.png), the screens' backgrounds, panels,
// buttons and progress bars put together the way the dialog and the style
// compose them, masks included (<sheet>-screens.png), and an enlarged look
// at their joins (<sheet>-joins.png).
//
//   tolvacontactsheet <sheet.png>

#include "embeddedimages.h"

#include <QBitmap>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

namespace {

const char* const allNames[] = {
    "arrows.png", "borderbottom.png", "borderleft.png", "borderright.png", "bordertop.png",
    "bottomleft.png", "bottomright.png", "button_active_borderbottom.png",
    "button_active_borderleft.png", "button_active_borderright.png",
    "button_active_bordertop.png", "button_active_bottomleft.png",
    "button_active_bottomright.png", "button_active_gradient.png", "button_active_topleft.png",
    "button_active_topright.png", "button_inactive_borderbottom.png",
    "button_inactive_borderleft.png", "button_inactive_borderright.png",
    "button_inactive_bordertop.png", "button_inactive_bottomleft.png",
    "button_inactive_bottomright.png", "button_inactive_gradient.png",
    "button_inactive_topleft.png", "button_inactive_topright.png",
    "button_pressed_borderbottom.png", "button_pressed_borderleft.png",
    "button_pressed_borderright.png", "button_pressed_bordertop.png",
    "button_pressed_bottomleft.png", "button_pressed_bottomright.png",
    "button_pressed_gradient.png", "button_pressed_topleft.png", "button_pressed_topright.png",
    "drive.png", "frame_borderbottom.png", "frame_borderleft.png", "frame_borderright.png",
    "frame_bordertop.png", "frame_bottomleft.png", "frame_bottomright.png",
    "frame_gradient.png", "frame_topleft.png", "frame_topright.png", "gradient.png",
    "tolvalogosmall.png", "tolvalogosmallwithtitle.png", "pinleft.png", "pinright.png",
    "progressbarcontents_center.png", "progressbarcontents_left.png",
    "progressbarcontents_right.png", "progressbargroove_center.png",
    "progressbargroove_left.png", "progressbargroove_right.png", "topleft.png", "topright.png",
    "Warning.png", "folder.png", "folders.png"};

QImage image(const char* name)
{
    return loadImage(QString::fromLatin1(name));
}

// An image copy: blended when the source has alpha, replacing otherwise.
void blit(QImage& target, int x, int y, const QImage& source)
{
    QPainter p(&target);
    p.setCompositionMode(source.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                  : QPainter::CompositionMode_Source);
    p.drawImage(x, y, source);
}

QImage scaledFree(const QImage& source, int w, int h)
{
    return source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QPixmap masked(const QImage& composed)
{
    QPixmap pixmap = QPixmap::fromImage(composed);
    pixmap.setMask(QBitmap::fromImage(composed.createHeuristicMask(true)));
    return pixmap;
}

QImage cleared(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QPixmap windowBackground(int w, int h, bool alert)
{
    const QImage t = image("bordertop.png"), b = image("borderbottom.png");
    const QImage l = image("borderleft.png"), r = image("borderright.png");
    const QImage tl = image("topleft.png"), tr = image("topright.png");
    const QImage bl = image("bottomleft.png"), br = image("bottomright.png");
    const QImage pl = image("pinleft.png"), pr = image("pinright.png");
    QImage composed(w, h, QImage::Format_RGB32);
    composed.fill(Qt::black);
    blit(composed, l.width(), t.height(),
         scaledFree(image("gradient.png"), w - l.width() - r.width(), h - t.height() - b.height()));
    for (int x = tl.width(); x < w - tr.width(); x += 2) {
        blit(composed, x, 0, t);
        blit(composed, x, h - bl.height(), b);
    }
    for (int y = tl.height(); y < h - bl.height(); y += l.height()) {
        blit(composed, 0, y, l);
        blit(composed, w - tr.width(), y, r);
    }
    blit(composed, 0, 0, tl);
    blit(composed, w - tr.width(), 0, tr);
    blit(composed, 0, h - bl.height(), bl);
    blit(composed, w - br.width(), h - br.height(), br);
    blit(composed, 9, 19, pl);
    blit(composed, 9, h - pl.height() - 19, pl);
    blit(composed, w - pr.width() - 9, 19, pr);
    blit(composed, w - pr.width() - 9, h - pr.height() - 19, pr);
    const QImage logo = image(alert ? "tolvalogosmall.png" : "tolvalogosmallwithtitle.png");
    blit(composed, w / 2 - logo.width() / 2, alert ? 10 : 20, logo);
    return masked(composed);
}

QPixmap nineSlice(int w, int h, const QString& prefix)
{
    auto piece = [&](const char* name) { return loadImage(prefix + QString::fromLatin1(name)); };
    const QImage tl = piece("topleft.png"), tr = piece("topright.png");
    const QImage bl = piece("bottomleft.png"), br = piece("bottomright.png");
    const QImage t = piece("bordertop.png"), b = piece("borderbottom.png");
    const QImage l = piece("borderleft.png"), r = piece("borderright.png");
    QImage composed = cleared(w, h);
    blit(composed, l.width(), t.height(),
         scaledFree(piece("gradient.png"), w - l.width() - r.width(), h - t.height() - b.height()));
    for (int x = tl.width(); x < w - tr.width(); ++x) {
        blit(composed, x, 0, t);
        blit(composed, x, h - b.height(), b);
    }
    for (int y = tl.height(); y < h - bl.height(); ++y) {
        blit(composed, 0, y, l);
        blit(composed, w - r.width(), y, r);
    }
    blit(composed, 0, 0, tl);
    blit(composed, w - tr.width(), 0, tr);
    blit(composed, 0, h - bl.height(), bl);
    blit(composed, w - br.width(), h - br.height(), br);
    return masked(composed);
}

QPixmap threeSlice(int w, const char* left, const char* centre, const char* right)
{
    const QImage l = image(left), c = image(centre), r = image(right);
    QImage composed = cleared(w, l.height());
    for (int x = l.width(); x < w - r.width(); ++x)
        blit(composed, x, 0, c);
    blit(composed, 0, 0, l);
    blit(composed, w - r.width(), 0, r);
    return masked(composed);
}

QFont screenFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

enum class ButtonState { Rest, Hover, Pressed };

void button(QPainter& p, const QRect& r, const QString& text, ButtonState state)
{
    const char* prefix = state == ButtonState::Rest    ? "button_inactive_"
                         : state == ButtonState::Hover ? "button_active_"
                                                       : "button_pressed_";
    p.drawPixmap(r, nineSlice(r.width(), r.height(), QString::fromLatin1(prefix)));
    p.setPen(QColor(0, 0, 100));
    p.setFont(screenFont(11));
    p.drawText(r, Qt::AlignCenter, text);
}

QRect frame(QPainter& p, const QRect& r)
{
    p.drawPixmap(r.topLeft(), nineSlice(r.width(), r.height(), QStringLiteral("frame_")));
    return r;
}

void progressBar(QPainter& p, const QPoint& at, int w, int h, int value)
{
    p.drawPixmap(QRect(at, QSize(w, h)),
                 threeSlice(w, "progressbargroove_left.png", "progressbargroove_center.png",
                            "progressbargroove_right.png"));
    const int s = image("progressbarcontents_left.png").width()
                  + image("progressbarcontents_center.png").width()
                  + image("progressbarcontents_right.png").width();
    const int right = w - 1, bottom = h - 1;
    const int len = 2 + s + ((right - s - 4) * value) / 100;
    p.drawPixmap(QRect(at.x() + 2, at.y() + 2, len, bottom - 2),
                 threeSlice(len, "progressbarcontents_left.png", "progressbarcontents_center.png",
                            "progressbarcontents_right.png"));
}

void text(QPainter& p, const QRect& r, const QString& s, int flags = Qt::AlignLeft | Qt::AlignVCenter,
          bool bold = false)
{
    p.setPen(Qt::black);
    p.setFont(screenFont(11, bold));
    p.drawText(r, flags, s);
}

QImage mainPage()
{
    QImage page(490, 400, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter p(&page);
    p.drawPixmap(0, 0, windowBackground(490, 400, false));
    text(p, QRect(40, 80, 410, 40), QStringLiteral("Click OK to back up your documents to the drive."));
    const QRect f = frame(p, QRect(41, 141, 298, 86));
    p.drawPixmap(f.x() + 10, f.y() + 11, loadPixmap(QStringLiteral("folder.png")));
    p.drawPixmap(f.x() + 62, f.y() + 22 + 4, loadPixmap(QStringLiteral("arrows.png")));
    p.drawPixmap(f.x() + 132, f.y() + 11, loadPixmap(QStringLiteral("drive.png")));
    text(p, QRect(f.x() + 7, f.y() + 60, 124, 16), QStringLiteral("My Documents"));
    text(p, QRect(f.x() + 182, f.y() + 20, 110, 20), QStringLiteral("Tolva HDD"));
    text(p, QRect(f.x() + 132, f.y() + 60, 160, 16), QStringLiteral("2026-12-15MyDocuments01"));
    button(p, QRect(350, 165, 100, 24), QStringLiteral("OK"), ButtonState::Rest);
    const QRect sources = frame(p, QRect(40, 250, 300, 30));
    text(p, sources.adjusted(10, 0, 0, 0), QStringLiteral("Three folders, 1.2 GB"));
    progressBar(p, QPoint(40, 310), 410, 15, 50);
    button(p, QRect(40, 360, 120, 24), QStringLiteral("Customize"), ButtonState::Hover);
    button(p, QRect(200, 360, 140, 24), QStringLiteral("Backup Now"), ButtonState::Pressed);
    button(p, QRect(350, 360, 100, 24), QStringLiteral("Quit"), ButtonState::Rest);
    return page;
}

QImage alertBox()
{
    QImage box(400, 190, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.drawPixmap(0, 0, windowBackground(400, 190, true));
    const QRect f = frame(p, QRect(30, 35, 340, 130));
    p.drawPixmap(f.x() + 159, f.y() + 6, loadPixmap(QStringLiteral("Warning.png")));
    text(p, QRect(f.x() + 10, f.y() + 35, 320, 55),
         QStringLiteral("Are you sure you want to cancel?"), Qt::AlignCenter | Qt::TextWordWrap);
    button(p, QRect(f.x() + 82, f.y() + 100, 80, 24), QStringLiteral("Yes"), ButtonState::Hover);
    button(p, QRect(f.x() + 182, f.y() + 100, 80, 24), QStringLiteral("No"), ButtonState::Rest);
    return box;
}

QImage preparingBox(int arrowsWidth)
{
    QImage box(300, 190, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.drawPixmap(0, 0, windowBackground(300, 190, true));
    const QRect f = frame(p, QRect(30, 40, 240, 120));
    text(p, QRect(f.x() + 10, f.y() + 15, 220, 30), QStringLiteral("Preparing..."), Qt::AlignCenter, true);
    p.drawPixmap(QPoint(f.x() + 95, f.y() + 55 + 4), loadPixmap(QStringLiteral("arrows.png")),
                 QRect(0, 0, arrowsWidth, 8));
    button(p, QRect(f.x() + 80, f.y() + 85, 80, 24), QStringLiteral("Cancel"), ButtonState::Rest);
    return box;
}

void checkerboard(QPainter& p, const QRect& r)
{
    p.save();
    p.setClipRect(r);
    for (int y = r.top(); y <= r.bottom(); y += 6)
        for (int x = r.left(); x <= r.right(); x += 6)
            p.fillRect(x, y, 6, 6, ((x - r.left()) / 6 + (y - r.top()) / 6) % 2 ? QColor(200, 200, 200)
                                                                               : QColor(235, 235, 235));
    p.restore();
}

void label(QPainter& p, const QPoint& at, const QString& s)
{
    p.setPen(QColor(40, 40, 40));
    p.setFont(screenFont(10));
    p.drawText(at, s);
}

void zoomed(QPainter& p, const QPoint& at, const QImage& source, const QRect& crop, int factor,
            const QString& caption)
{
    const QImage part = source.copy(crop);
    const QRect target(at, part.size() * factor);
    checkerboard(p, target);
    p.drawImage(target, part);
    label(p, at + QPoint(0, target.height() + 12), caption);
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
        return 2;
    }

    // The screens as composed, on a desktop grey.
    QImage screens(920, 430, QImage::Format_RGB32);
    screens.fill(QColor(0x80, 0x86, 0x8e));
    QPainter p(&screens);
    const QImage page = mainPage();
    const QImage alert = alertBox();
    p.drawImage(10, 10, page);
    p.drawImage(510, 10, alert);
    p.drawImage(510, 220, preparingBox(58));
    p.end();

    // Enlarged joins.
    QImage joins(960, 1250, QImage::Format_RGB32);
    joins.fill(QColor(0x80, 0x86, 0x8e));
    p.begin(&joins);
    int x = 10, y = 10;
    zoomed(p, {x, y}, page, QRect(0, 0, 48, 48), 5, QStringLiteral("page top-left, pin"));
    x += 48 * 5 + 10;
    zoomed(p, {x, y}, page, QRect(490 - 48, 400 - 48, 48, 48), 5, QStringLiteral("page bottom-right"));
    x += 48 * 5 + 10;
    zoomed(p, {x, y}, page, QRect(340, 160, 110, 34), 4, QStringLiteral("button at rest"));
    zoomed(p, {x, y + 34 * 4 + 20}, page, QRect(190, 355, 110, 20), 4, QStringLiteral("pressed button"));
    x = 10;
    y += 48 * 5 + 24;
    zoomed(p, {x, y}, page, QRect(35, 305, 60, 22), 6, QStringLiteral("progress start"));
    x += 60 * 6 + 10;
    zoomed(p, {x, y}, page, QRect(220, 305, 40, 22), 6, QStringLiteral("progress at 50"));
    x += 40 * 6 + 10;
    zoomed(p, {x, y}, page, QRect(30, 355, 40, 34), 5, QStringLiteral("hover button"));
    x = 10;
    y += 34 * 5 + 24;
    zoomed(p, {x, y}, page, QRect(41, 141, 180, 86), 3, QStringLiteral("main frame"));
    x += 180 * 3 + 10;
    zoomed(p, {x, y}, alert, QRect(150, 5, 100, 70), 4, QStringLiteral("box logo and warning"));
    x = 10;
    y += 86 * 3 + 24;
    zoomed(p, {x, y}, page, QRect(0, 0, 20, 20), 10, QStringLiteral("page corner"));
    x += 20 * 10 + 10;
    zoomed(p, {x, y}, page, QRect(345, 160, 20, 20), 10, QStringLiteral("button corner"));
    x += 20 * 10 + 10;
    zoomed(p, {x, y}, page, QRect(36, 137, 20, 20), 10, QStringLiteral("frame corner"));
    x += 20 * 10 + 10;
    zoomed(p, {x, y}, page, QRect(440, 306, 14, 20), 10, QStringLiteral("groove end"));
    x = 10;
    y += 20 * 10 + 24;
    for (int width : {8, 18, 28, 38, 48, 58}) {
        const QImage box = preparingBox(width);
        zoomed(p, {x, y}, box, QRect(120, 90, 60, 20), 2, QStringLiteral("arrows at %1").arg(width));
        x += 60 * 2 + 14;
    }
    p.end();

    // Every image of the collection.
    QImage sheet(960, 2400, QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x86, 0x8e));
    p.begin(&sheet);
    x = 10;
    y = 10;
    int rowHeight = 0;
    for (const char* name : allNames) {
        const QImage im = image(name);
        const int factor = im.width() > 150 ? 2 : im.width() > 60 ? 4 : 6;
        const QSize size = im.size() * factor;
        const QString caption = QStringLiteral("%1 %2x%3")
                                    .arg(QString::fromLatin1(name).remove(QStringLiteral(".png")))
                                    .arg(im.width())
                                    .arg(im.height());
        const int cellWidth = qMax(size.width(), QFontMetrics(screenFont(10)).horizontalAdvance(caption));
        if (x + cellWidth > 950) {
            x = 10;
            y += rowHeight + 24;
            rowHeight = 0;
        }
        const QRect target(QPoint(x, y), size);
        checkerboard(p, target);
        p.drawImage(target, im);
        label(p, QPoint(x, y + size.height() + 12), caption);
        x += cellWidth + 12;
        rowHeight = qMax(rowHeight, size.height());
    }
    p.end();
    sheet = sheet.copy(0, 0, 960, qMin(sheet.height(), y + rowHeight + 24));

    const QString path = QFile::decodeName(argv[1]);
    QString stem = path;
    if (stem.endsWith(QStringLiteral(".png")))
        stem.chop(4);
    if (!screens.save(stem + QStringLiteral("-screens.png"), "PNG")
        || !joins.save(stem + QStringLiteral("-joins.png"), "PNG")) {
        std::fprintf(stderr, "tolvacontactsheet: cannot write next to %s\n", argv[1]);
        return 1;
    }
    if (!sheet.save(QFile::decodeName(argv[1]), "PNG")) {
        std::fprintf(stderr, "tolvacontactsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
