// A contact sheet of the compiled skin: every one of the sixty images scaled
// up on a checkerboard. The composed screens are in the screenshots that the
// ui tests write (build/tests/ui/screenshots/).
//
//   tolvacontactsheet <sheet.png>

#include "embeddedimages.h"
#include "imagelist.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// Converts the Latin-1 name from the image list into a QString for loadImage.
QImage image(const char* name)
{
    return loadImage(QString::fromLatin1(name));
}

QFont screenFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Fills r with 6-pixel squares in two greys. Parity is counted from r's top-left corner, so every
// cell's pattern starts with the same grey. The clip keeps the last, partial squares inside r, and
// save/restore drops that clip again before the image is drawn.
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

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
        return 2;
    }

    // Every image of the collection.
    QImage sheet(960, 2400, QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x86, 0x8e));
    QPainter p(&sheet);
    int x = 10;
    int y = 10;
    int rowHeight = 0;
    for (const ListedImage& listed : listedImages) {
        const QImage im = image(listed.name);
        // Smaller images are enlarged more: above 150 pixels wide ×2, above 60 ×4, otherwise ×6. A
        // 17-pixel-wide piece becomes 102 pixels; an 87-pixel one becomes 348.
        const int factor = im.width() > 150 ? 2 : im.width() > 60 ? 4 : 6;
        const QSize size = im.size() * factor;
        const QString caption = QStringLiteral("%1 %2x%3")
                                    .arg(QString::fromLatin1(listed.name).remove(QStringLiteral(".png")))
                                    .arg(im.width())
                                    .arg(im.height());
        // A cell takes the wider of the scaled image and its caption, so captions of narrow pieces
        // do not run into the next cell.
        const int cellWidth = qMax(size.width(), QFontMetrics(screenFont(10)).horizontalAdvance(caption));
        // Wraps before the 10-pixel right margin. The 24-pixel row gap leaves room for the
        // caption's baseline, which sits 12 pixels below the image.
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
    // Crops the sheet to the bottom of the last row and its caption. qMin keeps the height within
    // the 2400 pixels that were allocated.
    sheet = sheet.copy(0, 0, 960, qMin(sheet.height(), y + rowHeight + 24));

    // An unwritable path gives exit code 1, while a wrong argument count gives 2.
    if (!sheet.save(QFile::decodeName(argv[1]), "PNG")) {
        std::fprintf(stderr, "tolvacontactsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
