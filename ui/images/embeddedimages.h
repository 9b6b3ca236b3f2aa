#ifndef EMBEDDEDIMAGES_H
#define EMBEDDEDIMAGES_H

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <map>

// A source of images by name. The default factory is the one every part of
// the program asks; further factories can be added to it and are asked, in
// the order they were added, for what it does not store itself.
class ImageSourceFactory
{
public:
    ImageSourceFactory();
    virtual ~ImageSourceFactory();

    ImageSourceFactory(const ImageSourceFactory&) = delete;
    ImageSourceFactory& operator=(const ImageSourceFactory&) = delete;

    static ImageSourceFactory* defaultFactory();

    // The image stored under the name, else the first answer of the added
    // factories, else null. The pointer stays valid while the image is stored.
    virtual const QImage* data(const QString& name) const;

    void setImage(const QString& name, const QImage& image);
    QStringList storedNames() const;

    void addFactory(ImageSourceFactory* factory);
    void removeFactory(ImageSourceFactory* factory);

protected:
    // Storing is not a visible change of the factory: a lookup may keep
    // what it found.
    void keepImage(const QString& name, const QImage& image) const;

private:
    // A node-based map, so that stored images never move.
    mutable std::map<QString, QImage> images;
    QList<ImageSourceFactory*> factories;
};

// The program's own images, compiled in as one compressed table and
// decompressed on first use; each decoded image is kept for the rest of the run.
class MimeSourceFactory_tolvaQTbackup : public ImageSourceFactory
{
public:
    ~MimeSourceFactory_tolvaQTbackup() override;

    const QImage* data(const QString& name) const override;

    // How often this factory has searched the table. A found image is kept,
    // so this grows once per image, and again for every miss.
    int tableSearches() const { return searches; }

private:
    mutable int searches = 0;
};

QImage findEmbeddedImage(const QString& name);

void initEmbeddedImages();
void cleanupEmbeddedImages();

// The named image of the default factory; null when it has none.
QImage loadImage(const QString& name);
QPixmap loadPixmap(const QString& name);

#endif
