#include "embeddedimages.h"
#include "embeddedimagetable.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

struct Listed
{
    const char* name;
    int width;
    int height;
    bool alpha;
};

// The collection as the screens and the style expect it, in table order.
const Listed listed[] = {
    {"arrows.png", 55, 8, false},
    {"borderbottom.png", 2, 7, false},
    {"borderleft.png", 17, 10, false},
    {"borderright.png", 17, 10, false},
    {"bordertop.png", 2, 7, false},
    {"bottomleft.png", 17, 7, false},
    {"bottomright.png", 17, 7, false},
    {"button_active_borderbottom.png", 1, 3, false},
    {"button_active_borderleft.png", 3, 1, false},
    {"button_active_borderright.png", 3, 1, false},
    {"button_active_bordertop.png", 1, 3, false},
    {"button_active_bottomleft.png", 8, 7, false},
    {"button_active_bottomright.png", 8, 7, false},
    {"button_active_gradient.png", 87, 15, false},
    {"button_active_topleft.png", 8, 7, false},
    {"button_active_topright.png", 8, 7, false},
    {"button_inactive_borderbottom.png", 1, 3, false},
    {"button_inactive_borderleft.png", 3, 1, false},
    {"button_inactive_borderright.png", 3, 1, false},
    {"button_inactive_bordertop.png", 1, 3, false},
    {"button_inactive_bottomleft.png", 8, 7, false},
    {"button_inactive_bottomright.png", 8, 7, false},
    {"button_inactive_gradient.png", 87, 15, false},
    {"button_inactive_topleft.png", 8, 7, false},
    {"button_inactive_topright.png", 8, 7, false},
    {"button_pressed_borderbottom.png", 1, 3, false},
    {"button_pressed_borderleft.png", 3, 1, false},
    {"button_pressed_borderright.png", 3, 1, false},
    {"button_pressed_bordertop.png", 1, 3, false},
    {"button_pressed_bottomleft.png", 8, 7, false},
    {"button_pressed_bottomright.png", 8, 7, false},
    {"button_pressed_gradient.png", 87, 15, false},
    {"button_pressed_topleft.png", 8, 7, false},
    {"button_pressed_topright.png", 8, 7, false},
    {"drive.png", 40, 40, false},
    {"frame_borderbottom.png", 1, 2, false},
    {"frame_borderleft.png", 2, 1, false},
    {"frame_borderright.png", 2, 1, false},
    {"frame_bordertop.png", 1, 2, false},
    {"frame_bottomleft.png", 5, 5, false},
    {"frame_bottomright.png", 5, 5, false},
    {"frame_gradient.png", 10, 10, false},
    {"frame_topleft.png", 5, 5, false},
    {"frame_topright.png", 5, 5, false},
    {"gradient.png", 276, 136, false},
    {"tolvalogosmall.png", 51, 22, true},
    {"tolvalogosmallwithtitle.png", 115, 40, true},
    {"pinleft.png", 15, 5, false},
    {"pinright.png", 15, 5, false},
    {"progressbarcontents_center.png", 1, 11, false},
    {"progressbarcontents_left.png", 5, 11, false},
    {"progressbarcontents_right.png", 8, 11, false},
    {"progressbargroove_center.png", 1, 15, false},
    {"progressbargroove_left.png", 5, 15, true},
    {"progressbargroove_right.png", 5, 15, true},
    {"topleft.png", 17, 7, false},
    {"topright.png", 17, 7, false},
    {"Warning.png", 27, 23, false},
    {"folder.png", 40, 40, true},
    {"folders.png", 40, 40, true},
};
constexpr int listedCount = int(sizeof(listed) / sizeof(listed[0]));

// Pixels compare without the unused alpha byte of opaque images.
QImage comparable(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

} // namespace

class tst_EmbeddedImages : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void image_data();
    void image();
    void absentNames_data();
    void absentNames();
    void decompressedOnce();
    void nullNameIsNotSearched();
    void registration();
};

// The raw table: listed order, the compressed form, and its end record.
void tst_EmbeddedImages::table()
{
    int count = 0;
    for (const EmbeddedImage* record = embeddedImageTable; record->data; ++record, ++count) {
        QVERIFY2(count < listedCount, "more records than listed images");
        const Listed& expected = listed[count];
        QCOMPARE(QString::fromUtf8(record->name), QString::fromLatin1(expected.name));
        QCOMPARE(record->width, expected.width);
        QCOMPARE(record->height, expected.height);
        QCOMPARE(record->depth, 32);
        QCOMPARE(record->alpha, expected.alpha);
        QCOMPARE(record->numColors, 0);
        QCOMPARE(record->colorTable, nullptr);

        const quint32 pixelBytes = quint32(record->width) * quint32(record->height) * 4;
        QVERIFY(record->compressed > 4);
        QCOMPARE(qFromBigEndian<quint32>(record->data), pixelBytes);
        const QByteArray pixels = qUncompress(record->data, qsizetype(record->compressed));
        QCOMPARE(quint32(pixels.size()), pixelBytes);

        // The block holds the pixels row by row, most significant byte first.
        const QImage decoded = findEmbeddedImage(QString::fromUtf8(record->name));
        const int last = record->width * record->height - 1;
        const auto* bytes = reinterpret_cast<const uchar*>(pixels.constData());
        const QRgb mask = record->alpha ? 0xffffffffu : 0x00ffffffu;
        QCOMPARE(qFromBigEndian<quint32>(bytes) & mask, decoded.pixel(0, 0) & mask);
        QCOMPARE(qFromBigEndian<quint32>(bytes + last * 4) & mask,
                 decoded.pixel(record->width - 1, record->height - 1) & mask);
    }
    QCOMPARE(count, listedCount);
    const EmbeddedImage& end = embeddedImageTable[count];
    QCOMPARE(end.width, 0);
    QCOMPARE(end.height, 0);
    QCOMPARE(end.compressed, 0ul);
    QCOMPARE(end.name, nullptr);
}

void tst_EmbeddedImages::image_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    for (const Listed& entry : listed) {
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

    const QImage file(QDir(QStringLiteral(TOLVA_IMAGES_DIR)).filePath(name));
    QVERIFY(!file.isNull());
    QCOMPARE(comparable(image), comparable(file));

    const QPixmap pixmap = loadPixmap(name);
    QCOMPARE(pixmap.size(), size);
    QCOMPARE(pixmap.hasAlphaChannel(), alpha);
}

void tst_EmbeddedImages::absentNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("window icon") << QStringLiteral("tolvaIcon.png");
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
    QCOMPARE(ImageSourceFactory::defaultFactory()->data(name), nullptr);
}

void tst_EmbeddedImages::decompressedOnce()
{
    MimeSourceFactory_tolvaQTbackup factory;
    const QImage* first = factory.data(QStringLiteral("Warning.png"));
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(27, 23));
    const QImage* second = factory.data(QStringLiteral("Warning.png"));
    QCOMPARE(second, first);
    QCOMPARE(factory.tableSearches(), 1);
    QCOMPARE(factory.storedNames(), QStringList{QStringLiteral("Warning.png")});

    QVERIFY(factory.data(QStringLiteral("drive.png")));
    QCOMPARE(factory.tableSearches(), 2);

    // Through the default factory: both answers share one decoded image.
    const QImage a = loadImage(QStringLiteral("folders.png"));
    const QImage b = loadImage(QStringLiteral("folders.png"));
    QVERIFY(!a.isNull());
    QCOMPARE(a.cacheKey(), b.cacheKey());
}

void tst_EmbeddedImages::nullNameIsNotSearched()
{
    MimeSourceFactory_tolvaQTbackup factory;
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

    cleanupEmbeddedImages();
    QVERIFY(loadImage(QStringLiteral("drive.png")).isNull());
    QVERIFY(loadPixmap(QStringLiteral("folder.png")).isNull());
    cleanupEmbeddedImages();

    initEmbeddedImages();
    initEmbeddedImages();
    QVERIFY(!loadImage(QStringLiteral("drive.png")).isNull());
    cleanupEmbeddedImages();
    QVERIFY(loadImage(QStringLiteral("drive.png")).isNull());

    initEmbeddedImages();
    QVERIFY(!loadImage(QStringLiteral("drive.png")).isNull());
}

QTEST_MAIN(tst_EmbeddedImages)
#include "tst_embeddedimages.moc"
