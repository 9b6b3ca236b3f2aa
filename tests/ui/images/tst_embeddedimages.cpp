/*
 * Checks the compiled-in image table against the image list and the PNG files on disk. table()
 * walks the raw records up to the end record, while decodeRecord and damagedBlock feed hand-built
 * records to decodeEmbeddedImage. image and absentNames load by name, and decompressedOnce and
 * nullNameIsNotSearched read a factory's search counter to show that hits are kept and misses are
 * not. shapes composes whole skins from their pieces, through the helpers in the anonymous
 * namespace, and checks that the heuristic mask cuts only round corners. registration ends with
 * the collection registered again, because the slots after it load images.
 */
#include "embeddedimages.h"
#include "embeddedimagetable.h"
#include "imagelist.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QtEndian>

// The list is what the build compiles and what this test checks against, so
// an image dropped from it would pass both: the skin is sixty images.
static_assert(listedImageCount == 60, "the image list has lost or gained an image");

namespace {

// Pixels compare without the unused alpha byte of opaque images.
QImage comparable(const QImage& image)
{
    // Both sides go to one format, so equality compares pixels even when the decoder and the PNG
    // loader pick different formats for the same picture.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

// Goes through the embedded collection, so a piece missing from the table gives a null image
// rather than a file read.
QImage piece(const QString& prefix, const char* name)
{
    return loadImage(prefix + QString::fromLatin1(name));
}

// Copies the way the skin builders copy: blended with alpha, else replacing.
void blit(QImage& target, int x, int y, const QImage& source)
{
    QPainter p(&target);
    // Source replaces every target byte, alpha included. An opaque piece therefore overwrites
    // whatever lies under it, while a piece with alpha blends onto it.
    p.setCompositionMode(source.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                  : QPainter::CompositionMode_Source);
    p.drawImage(x, y, source);
}

// Unpainted pixels stay fully transparent, so the corners that the corner pieces leave clear stay
// see-through for the mask.
QImage cleared(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A button or panel of the given size, laid out as the widget style does.
QImage nineSlice(const QString& prefix, int w, int h)
{
    const QImage tl = piece(prefix, "topleft.png"), tr = piece(prefix, "topright.png");
    const QImage bl = piece(prefix, "bottomleft.png"), br = piece(prefix, "bottomright.png");
    const QImage t = piece(prefix, "bordertop.png"), b = piece(prefix, "borderbottom.png");
    const QImage l = piece(prefix, "borderleft.png"), r = piece(prefix, "borderright.png");
    QImage image = cleared(w, h);
    // The gradient is stretched to the inside between the borders. If the side borders were 3 wide
    // and the top and bottom 3 high, an 80 x 24 button would get a 74 x 18 gradient at (3, 3).
    blit(image, l.width(), t.height(),
         piece(prefix, "gradient.png")
             .scaled(w - l.width() - r.width(), h - t.height() - b.height(),
                     Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // The edge pieces are redrawn at every pixel between the corners. The last ones drawn run past
    // the inner edge of a corner, and the corners drawn afterwards cover them.
    for (int x = tl.width(); x < w - tr.width(); ++x) {
        blit(image, x, 0, t);
        blit(image, x, h - b.height(), b);
    }
    for (int y = tl.height(); y < h - bl.height(); ++y) {
        blit(image, 0, y, l);
        blit(image, w - r.width(), y, r);
    }
    // The corners go last so they sit over the ends of the tiled edges.
    blit(image, 0, 0, tl);
    blit(image, w - tr.width(), 0, tr);
    blit(image, 0, h - bl.height(), bl);
    blit(image, w - br.width(), h - br.height(), br);
    return image;
}

// A screen's background, laid out as the base dialog does.
QImage windowBackground(int w, int h, bool alert)
{
    // An empty prefix selects the unprefixed window pieces.
    const QString none;
    const QImage t = piece(none, "bordertop.png"), b = piece(none, "borderbottom.png");
    const QImage l = piece(none, "borderleft.png"), r = piece(none, "borderright.png");
    const QImage tl = piece(none, "topleft.png"), tr = piece(none, "topright.png");
    const QImage bl = piece(none, "bottomleft.png"), br = piece(none, "bottomright.png");
    const QImage pl = piece(none, "pinleft.png"), pr = piece(none, "pinright.png");
    // Unlike the buttons, a screen starts opaque black, so whatever the corner pieces leave
    // uncovered shows black.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    blit(image, l.width(), t.height(),
         piece(none, "gradient.png")
             .scaled(w - l.width() - r.width(), h - t.height() - b.height(),
                     Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Across, the edges repeat every two pixels. Down, the sides repeat every height of the left
    // piece.
    for (int x = tl.width(); x < w - tr.width(); x += 2) {
        blit(image, x, 0, t);
        blit(image, x, h - bl.height(), b);
    }
    for (int y = tl.height(); y < h - bl.height(); y += l.height()) {
        blit(image, 0, y, l);
        blit(image, w - tr.width(), y, r);
    }
    blit(image, 0, 0, tl);
    blit(image, w - tr.width(), 0, tr);
    blit(image, 0, h - bl.height(), bl);
    blit(image, w - br.width(), h - br.height(), br);
    // The four pins sit at fixed offsets from the corners, mirrored for the right side and the
    // bottom.
    blit(image, 9, 19, pl);
    blit(image, 9, h - pl.height() - 19, pl);
    blit(image, w - pr.width() - 9, 19, pr);
    blit(image, w - pr.width() - 9, h - pr.height() - 19, pr);
    // An alert box gets the small logo 10 pixels down, and a page gets the titled one 20 down.
    // Both are centred: a 100-wide logo on a 400-wide box lands at x 150.
    const QImage logo = piece(none, alert ? "tolvalogosmall.png" : "tolvalogosmallwithtitle.png");
    blit(image, w / 2 - logo.width() / 2, alert ? 10 : 20, logo);
    return image;
}

// Builds a one-row bar as tall as the left piece: the centre piece is tiled at every pixel between
// the ends, and the ends are drawn over it.
QImage threeSlice(const char* left, const char* centre, const char* right, int w,
                  const QColor& ground = Qt::transparent)
{
    const QString none;
    const QImage l = piece(none, left), c = piece(none, centre), r = piece(none, right);
    QImage image = cleared(w, l.height());
    // The ground defaults to transparent. shapes_data also passes black and white, to show that
    // the ends look the same on any ground.
    image.fill(ground);
    for (int x = l.width(); x < w - r.width(); ++x)
        blit(image, x, 0, c);
    blit(image, 0, 0, l);
    blit(image, w - r.width(), 0, r);
    return image;
}

} // namespace

// QTest runs these slots in the order they are declared, and the slots after registration need the
// collection it registers again.
class tst_EmbeddedImages : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void decodeRecord_data();
    void decodeRecord();
    void damagedBlock_data();
    void damagedBlock();
    void image_data();
    void image();
    void absentNames_data();
    void absentNames();
    void decompressedOnce();
    void nullNameIsNotSearched();
    void registration();
    void shapes_data();
    void shapes();
    void logosOnTransparentGround_data();
    void logosOnTransparentGround();
};

// The raw table: listed order, the compressed form, and its end record.
void tst_EmbeddedImages::table()
{
    int count = 0;
    // The walk stops at the first record with null data. The count check inside the loop keeps a
    // table without that end record from indexing past listedImages.
    for (const EmbeddedImage* record = embeddedImageTable; record->data; ++record, ++count) {
        QVERIFY2(count < listedImageCount, "more records than listed images");
        const ListedImage& expected = listedImages[count];
        QCOMPARE(QString::fromUtf8(record->name), QString::fromLatin1(expected.name));
        QCOMPARE(record->width, expected.width);
        QCOMPARE(record->height, expected.height);
        QCOMPARE(record->depth, 32);
        QCOMPARE(record->alpha, expected.alpha);
        QCOMPARE(record->numColors, 0);
        QCOMPARE(record->colorTable, nullptr);

        // Four bytes per pixel: Warning.png, 27 x 23, needs 2484 bytes.
        const quint32 pixelBytes = quint32(record->width) * quint32(record->height) * 4;
        // qCompress output starts with the uncompressed length as a big-endian 32-bit number, so a
        // valid block is longer than that header and its first word equals pixelBytes.
        QVERIFY(record->compressed > 4);
        QCOMPARE(qFromBigEndian<quint32>(record->data), pixelBytes);
        const QByteArray pixels = qUncompress(record->data, qsizetype(record->compressed));
        QCOMPARE(quint32(pixels.size()), pixelBytes);

        // The block holds the pixels row by row, most significant byte first.
        const QImage decoded = findEmbeddedImage(QString::fromUtf8(record->name));
        const int last = record->width * record->height - 1;
        const auto* bytes = reinterpret_cast<const uchar*>(pixels.constData());
        // For opaque records the alpha byte in the block is not compared, since decoding ignores
        // it (see decodeRecord).
        const QRgb mask = record->alpha ? 0xffffffffu : 0x00ffffffu;
        QCOMPARE(qFromBigEndian<quint32>(bytes) & mask, decoded.pixel(0, 0) & mask);
        QCOMPARE(qFromBigEndian<quint32>(bytes + last * 4) & mask,
                 decoded.pixel(record->width - 1, record->height - 1) & mask);
    }
    QCOMPARE(count, listedImageCount);
    // The end record follows the last listed image, with zero sizes and a null name.
    const EmbeddedImage& end = embeddedImageTable[count];
    QCOMPARE(end.width, 0);
    QCOMPARE(end.height, 0);
    QCOMPARE(end.compressed, 0ul);
    QCOMPARE(end.name, nullptr);
}

void tst_EmbeddedImages::decodeRecord_data()
{
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QRgb>("first");
    QTest::addColumn<QRgb>("last");

    // Two pixels of a 2 x 1 image, each alpha, red, green, blue.
    const QByteArray two = QByteArray::fromHex("80112233ff445566");
    // Read big-endian, the first four bytes are 0x80112233, which is qRgba(0x11, 0x22, 0x33,
    // 0x80).
    QTest::newRow("alpha") << two << true << qRgba(0x11, 0x22, 0x33, 0x80)
                           << qRgba(0x44, 0x55, 0x66, 0xff);
    // The same bytes decoded without alpha must give 0xff112233, because qRgb forces the alpha to
    // 0xff.
    QTest::newRow("opaque ignores the alpha byte")
        << two << false << qRgb(0x11, 0x22, 0x33) << qRgb(0x44, 0x55, 0x66);
}

// The block's pixels are read most significant byte first, whatever the host.
void tst_EmbeddedImages::decodeRecord()
{
    QFETCH(QByteArray, pixels);
    QFETCH(bool, alpha);
    QFETCH(QRgb, first);
    QFETCH(QRgb, last);

    // The record is built by hand around a freshly compressed block, whose size serves as the
    // compressed length, with no colour table.
    const QByteArray block = qCompress(pixels);
    const EmbeddedImage record{2, 1, 32, reinterpret_cast<const unsigned char*>(block.constData()),
                               static_cast<unsigned long>(block.size()), 0, nullptr, alpha, "x.png"};
    const QImage image = decodeEmbeddedImage(record);
    QCOMPARE(image.size(), QSize(2, 1));
    QCOMPARE(image.hasAlphaChannel(), alpha);
    QCOMPARE(image.pixel(0, 0), first);
    QCOMPARE(image.pixel(1, 0), last);
}

// A damaged block gives no image rather than pixels read past its end.
void tst_EmbeddedImages::damagedBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("corrupt"); // zlib itself complains

    // A 2 x 2 record needs 16 bytes. The rows hold 12 or 20, cut the stream three bytes short,
    // keep only the four-byte length header, or give a good block a width of zero.
    const QByteArray good = qCompress(QByteArray(2 * 2 * 4, '\x7f'));
    QTest::newRow("too few pixels") << qCompress(QByteArray(2 * 2 * 4 - 4, '\x7f')) << 2 << false;
    QTest::newRow("too many pixels") << qCompress(QByteArray(2 * 2 * 4 + 4, '\x7f')) << 2 << false;
    QTest::newRow("cut short") << good.left(good.size() - 3) << 2 << true;
    QTest::newRow("no stream") << good.left(4) << 2 << true;
    QTest::newRow("zero width") << good << 0 << false;
}

void tst_EmbeddedImages::damagedBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(int, width);
    QFETCH(bool, corrupt);
    // ignoreMessage hides the zlib warning, and it also fails the row if that warning never comes.
    if (corrupt)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^qUncompress")));
    const EmbeddedImage record{width, 2, 32, reinterpret_cast<const unsigned char*>(block.constData()),
                               static_cast<unsigned long>(block.size()), 0, nullptr, false, "x.png"};
    // Every case must come back as a null image.
    QVERIFY(decodeEmbeddedImage(record).isNull());
}

void tst_EmbeddedImages::image_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    // One row per listed image, named after its file.
    for (const ListedImage& entry : listedImages) {
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name)
                                  << QSize(entry.width, entry.height) << entry.alpha;
    }
}

// Every image comes back by name with its size, its alpha flag and the
// pixels of its PNG file.
void tst_EmbeddedImages::image()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    const QImage image = loadImage(name);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), 32);
    QCOMPARE(image.hasAlphaChannel(), alpha);

    // The PNG file the build embedded, read from the images directory that the build passes in.
    const QImage file(QDir(QStringLiteral(TOLVA_IMAGES_DIR)).filePath(name));
    QVERIFY(!file.isNull());
    QCOMPARE(comparable(image), comparable(file));

    // The pixmap path must agree with the image on size and alpha.
    const QPixmap pixmap = loadPixmap(name);
    QCOMPARE(pixmap.size(), size);
    QCOMPARE(pixmap.hasAlphaChannel(), alpha);
}

void tst_EmbeddedImages::absentNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("window icon") << QStringLiteral("tolvaIcon.png");
    // Warning.png is in the table, so this row and the next one show that names match case for
    // case.
    QTest::newRow("lower case") << QStringLiteral("warning.png");
    QTest::newRow("upper case") << QStringLiteral("FOLDER.PNG");
    QTest::newRow("trailing space") << QStringLiteral("drive.png ");
    QTest::newRow("no extension") << QStringLiteral("drive");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("null") << QString();
}

void tst_EmbeddedImages::absentNames()
{
    QFETCH(QString, name);
    QVERIFY(findEmbeddedImage(name).isNull());
    QVERIFY(loadImage(name).isNull());
    QVERIFY(loadPixmap(name).isNull());
    // The default factory itself must answer with a null pointer, not an empty image.
    QCOMPARE(ImageSourceFactory::defaultFactory()->data(name), nullptr);
}

void tst_EmbeddedImages::decompressedOnce()
{
    // A factory of its own, so its search count starts from zero.
    MimeSourceFactory_tolvaQTbackup factory;
    const QImage* first = factory.data(QStringLiteral("Warning.png"));
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(27, 23));
    const QImage* second = factory.data(QStringLiteral("Warning.png"));
    QCOMPARE(second, first);
    // The second request was served from what the factory stored, without a second table search.
    QCOMPARE(factory.tableSearches(), 1);
    QCOMPARE(factory.storedNames(), QStringList{QStringLiteral("Warning.png")});

    QVERIFY(factory.data(QStringLiteral("drive.png")));
    QCOMPARE(factory.tableSearches(), 2);

    // Through the default factory: both answers share one decoded image.
    const QImage a = loadImage(QStringLiteral("folders.png"));
    const QImage b = loadImage(QStringLiteral("folders.png"));
    QVERIFY(!a.isNull());
    // An equal cacheKey means both images share one decoded buffer rather than holding copies.
    QCOMPARE(a.cacheKey(), b.cacheKey());
}

void tst_EmbeddedImages::nullNameIsNotSearched()
{
    MimeSourceFactory_tolvaQTbackup factory;
    // A null name returns before any search, while an empty one is still searched and counted.
    QCOMPARE(factory.data(QString()), nullptr);
    QCOMPARE(factory.tableSearches(), 0);

    QCOMPARE(factory.data(QStringLiteral("")), nullptr);
    QCOMPARE(factory.tableSearches(), 1);

    // A miss keeps nothing, so it is searched again.
    QCOMPARE(factory.data(QStringLiteral("tolvaIcon.png")), nullptr);
    QCOMPARE(factory.data(QStringLiteral("tolvaIcon.png")), nullptr);
    QCOMPARE(factory.tableSearches(), 3);
    QVERIFY(factory.storedNames().isEmpty());
}

// The collection is in place before main; taking it out and putting it back
// works, and a second registration does not add a second factory.
void tst_EmbeddedImages::registration()
{
    QVERIFY(!loadImage(QStringLiteral("drive.png")).isNull());

    // Taking the collection out twice in a row must be harmless.
    cleanupEmbeddedImages();
    QVERIFY(loadImage(QStringLiteral("drive.png")).isNull());
    QVERIFY(loadPixmap(QStringLiteral("folder.png")).isNull());
    cleanupEmbeddedImages();

    initEmbeddedImages();
    // After two registrations, a single cleanup below removes the images, so only one factory was
    // added.
    initEmbeddedImages();
    QVERIFY(!loadImage(QStringLiteral("drive.png")).isNull());
    cleanupEmbeddedImages();
    QVERIFY(loadImage(QStringLiteral("drive.png")).isNull());

    // The collection is left registered for the slots that follow.
    initEmbeddedImages();
    QVERIFY(!loadImage(QStringLiteral("drive.png")).isNull());
}

void tst_EmbeddedImages::shapes_data()
{
    QTest::addColumn<QImage>("composed");
    QTest::addColumn<int>("corner"); // how far the cut may reach into each corner

    // The sizes the screens use.
    QTest::newRow("page") << windowBackground(490, 400, false) << 7;
    QTest::newRow("wide box") << windowBackground(400, 190, true) << 7;
    QTest::newRow("narrow box") << windowBackground(300, 190, true) << 7;
    for (const char* state : {"button_inactive_", "button_active_", "button_pressed_"}) {
        const QString prefix = QString::fromLatin1(state);
        for (int w : {80, 100, 140}) {
            QTest::addRow("%s%d", state, w) << nineSlice(prefix, w, 24) << 7;
        }
    }
    for (const QSize& size : {QSize(340, 130), QSize(240, 120), QSize(298, 86), QSize(300, 30),
                              QSize(410, 160)}) {
        QTest::addRow("frame %dx%d", size.width(), size.height())
            << nineSlice(QStringLiteral("frame_"), size.width(), size.height()) << 5;
    }
    for (int len : {13, 16, 211, 407}) {
        QTest::addRow("progress contents %d", len)
            << threeSlice("progressbarcontents_left.png", "progressbarcontents_center.png",
                          "progressbarcontents_right.png", len)
            << 5;
    }
    QTest::newRow("progress groove")
        << threeSlice("progressbargroove_left.png", "progressbargroove_center.png",
                      "progressbargroove_right.png", 410)
        << 5;
    // The groove's ends must not depend on what the picture starts with.
    for (const QColor& ground : {QColor(Qt::black), QColor(Qt::white)}) {
        const QImage groove = threeSlice("progressbargroove_left.png", "progressbargroove_center.png",
                                         "progressbargroove_right.png", 410, ground);
        QTest::addRow("progress groove on %s", qPrintable(ground.name()))
            << groove.convertToFormat(QImage::Format_RGB32) << 5;
    }
}

// The heuristic mask of each composed skin cuts its four corners round and
// nothing else: the corner colour appears nowhere inside.
void tst_EmbeddedImages::shapes()
{
    QFETCH(QImage, composed);
    QFETCH(int, corner);

    // The heuristic mask takes a colour from a corner and chips away pixels of that colour
    // starting from the edges. With clipTight, it cuts only pixels of exactly that colour.
    const QImage mask = composed.createHeuristicMask(true);
    const int w = composed.width(), h = composed.height();
    // The centre is always kept; whatever differs from it is cut.
    const int kept = mask.pixelIndex(w / 2, h / 2);
    const auto cut = [&](int x, int y) { return mask.pixelIndex(x, y) != kept; };

    QVERIFY(cut(0, 0));
    QVERIFY(cut(w - 1, 0));
    QVERIFY(cut(0, h - 1));
    QVERIFY(cut(w - 1, h - 1));
    int cutPixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!cut(x, y))
                continue;
            ++cutPixels;
            // With corner 7 and w 80, x must be 0 to 6 or 73 to 79, and y must likewise lie near
            // the top or bottom.
            const bool nearCorner = (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
            if (!nearCorner)
                QFAIL(qPrintable(QStringLiteral("cut at %1,%2").arg(x).arg(y)));
        }
    }
    // Round, not square: each corner loses a few pixels, not its whole square.
    QVERIFY(cutPixels >= 4 * 2);
    // At most half of each corner square is cut: with corner 7 that is 4 * 49 / 2 = 98 pixels.
    QVERIFY(cutPixels <= 4 * corner * corner / 2);
    // A pixel just past the corner's reach on each edge stays kept.
    QVERIFY(!cut(corner, 0));
    QVERIFY(!cut(0, corner));
    QVERIFY(!cut(w - 1 - corner, h - 1));
    QVERIFY(!cut(w - 1, h - 1 - corner));
}

void tst_EmbeddedImages::logosOnTransparentGround_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("box") << QStringLiteral("tolvalogosmall.png");
    QTest::newRow("page") << QStringLiteral("tolvalogosmallwithtitle.png");
}

void tst_EmbeddedImages::logosOnTransparentGround()
{
    QFETCH(QString, name);
    const QImage logo = loadImage(name);
    const int w = logo.width(), h = logo.height();
    // Each logo's corners must be fully transparent so it blends onto any background.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QCOMPARE(qAlpha(logo.pixel(corner)), 0);
    int opaque = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            opaque += qAlpha(logo.pixel(x, y)) == 255;
    // Between a fifth and four fifths of the logo is opaque: a 100 x 50 logo needs more than 1000
    // and fewer than 4000 opaque pixels.
    QVERIFY(opaque > w * h / 5);
    QVERIFY(opaque < w * h * 4 / 5);
}

QTEST_MAIN(tst_EmbeddedImages)
#include "tst_embeddedimages.moc"
