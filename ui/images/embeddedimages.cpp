/*
 * Serves images by name through a chain of factories: the default factory answers from its own
 * store, then asks each added factory in turn. The embedded factory is registered with the default
 * one during static initialization. On a miss it searches the compiled table, decodes the record's
 * compressed big-endian pixels and stores the result, so later lookups are answered from the
 * store. loadImage and loadPixmap copy the stored image out.
 */
#include "embeddedimages.h"
#include "embeddedimagetable.h"

#include <QByteArray>
#include <QtEndian>

ImageSourceFactory::ImageSourceFactory() = default;

ImageSourceFactory::~ImageSourceFactory() = default;

ImageSourceFactory* ImageSourceFactory::defaultFactory()
{
    // A function-local static is built on its first call, so the registration below works whatever
    // order the files' statics are constructed in.
    static ImageSourceFactory factory;
    return &factory;
}

const QImage* ImageSourceFactory::data(const QString& name) const
{
    const auto stored = images.find(name);
    if (stored != images.end())
        return &stored->second;
    // Added factories are asked only when this one stores nothing under the name; the first
    // non-null answer wins.
    for (const ImageSourceFactory* factory : factories) {
        if (const QImage* image = factory->data(name))
            return image;
    }
    return nullptr;
}

void ImageSourceFactory::setImage(const QString& name, const QImage& image)
{
    keepImage(name, image);
}

void ImageSourceFactory::keepImage(const QString& name, const QImage& image) const
{
    images[name] = image;
}

QStringList ImageSourceFactory::storedNames() const
{
    QStringList names;
    for (const auto& entry : images)
        names.append(entry.first);
    return names;
}

void ImageSourceFactory::addFactory(ImageSourceFactory* factory)
{
    // Null, this factory itself and duplicates are ignored; adding itself would make data() call
    // itself without end.
    if (factory && factory != this && !factories.contains(factory))
        factories.append(factory);
}

void ImageSourceFactory::removeFactory(ImageSourceFactory* factory)
{
    factories.removeAll(factory);
}

QImage decodeEmbeddedImage(const EmbeddedImage& record)
{
    // Only 32-bit records with positive sizes are decoded; any other depth yields a null image.
    if (record.depth != 32 || record.width <= 0 || record.height <= 0)
        return QImage();
    const QByteArray pixels = qUncompress(record.data, qsizetype(record.compressed));
    // For example a 55 by 8 record needs rows of 220 bytes and 1760 bytes in all.
    const qsizetype rowBytes = qsizetype(record.width) * 4;
    // A block of any other length is damaged; reading it as pixels would
    // run past its end or shift every row.
    if (pixels.size() != rowBytes * record.height)
        return QImage();

    QImage image(record.width, record.height,
                 record.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const auto* source = reinterpret_cast<const uchar*>(pixels.constData());
    for (int y = 0; y < record.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* row = source + y * rowBytes;
        for (int x = 0; x < record.width; ++x) {
            // Four bytes read most significant first give 0xAARRGGBB, the layout QRgb uses, on any
            // host byte order.
            const QRgb pixel = qFromBigEndian<quint32>(row + x * 4);
            // Without alpha the stored top byte is replaced by fully opaque.
            line[x] = record.alpha ? pixel : (pixel | 0xff000000u);
        }
    }
    return image;
}

QImage findEmbeddedImage(const QString& name)
{
    // A linear scan up to the terminating record; the first record whose name matches is decoded.
    for (const EmbeddedImage* record = embeddedImageTable; record->data; ++record) {
        if (QString::fromUtf8(record->name) == name)
            return decodeEmbeddedImage(*record);
    }
    return QImage();
}

MimeSourceFactory_tolvaQTbackup::~MimeSourceFactory_tolvaQTbackup() = default;

const QImage* MimeSourceFactory_tolvaQTbackup::data(const QString& name) const
{
    const QImage* stored = ImageSourceFactory::data(name);
    // A null name never reaches the table and is not counted.
    if (stored || name.isNull())
        return stored;
    ++searches;
    const QImage image = findEmbeddedImage(name);
    // A miss or a damaged record stores nothing, so asking for that name again searches the table
    // again.
    if (!image.isNull())
        keepImage(name, image);
    // Answering through the base lookup returns the stored copy, which stays put; on a miss it
    // also asks any factories added to this one.
    return ImageSourceFactory::data(name);
}

static MimeSourceFactory_tolvaQTbackup* embeddedImageFactory = nullptr;

void initEmbeddedImages()
{
    // A second call does nothing while a factory is registered.
    if (embeddedImageFactory)
        return;
    embeddedImageFactory = new MimeSourceFactory_tolvaQTbackup;
    ImageSourceFactory::defaultFactory()->addFactory(embeddedImageFactory);
}

void cleanupEmbeddedImages()
{
    if (!embeddedImageFactory)
        return;
    // Unregistered before it is deleted, so the default factory never keeps a pointer to a freed
    // factory.
    ImageSourceFactory::defaultFactory()->removeFactory(embeddedImageFactory);
    delete embeddedImageFactory;
    embeddedImageFactory = nullptr;
}

namespace {
// Its constructor runs with this file's statics and registers the embedded factory. The default
// factory is first built no later than inside that constructor, so it is destroyed after this
// object, and the cleanup still finds it alive.
struct StaticInitEmbeddedImages
{
    StaticInitEmbeddedImages() { initEmbeddedImages(); }
    ~StaticInitEmbeddedImages() { cleanupEmbeddedImages(); }
};
StaticInitEmbeddedImages embeddedImagesStaticInit;
} // namespace

QImage loadImage(const QString& name)
{
    // A name no factory knows gives a null image.
    if (const QImage* image = ImageSourceFactory::defaultFactory()->data(name))
        return *image;
    return QImage();
}

QPixmap loadPixmap(const QString& name)
{
    if (const QImage* image = ImageSourceFactory::defaultFactory()->data(name))
        return QPixmap::fromImage(*image);
    return QPixmap();
}
