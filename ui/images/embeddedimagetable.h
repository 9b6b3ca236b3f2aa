#ifndef EMBEDDEDIMAGETABLE_H
#define EMBEDDEDIMAGETABLE_H

#include <QImage>
#include <QRgb>

// One record of the compiled image table. The block is in qCompress form:
// a 4-byte big-endian count of the pixel bytes, then a zlib stream of
// width * height 32-bit pixels (ARGB), each stored most significant byte first.
struct EmbeddedImage
{
    int width;
    int height;
    int depth;
    const unsigned char* data;
    unsigned long compressed;
    int numColors;
    const QRgb* colorTable;
    bool alpha;
    const char* name;
};

// Ends with a record whose data pointer is null.
extern const EmbeddedImage embeddedImageTable[];

// The record's picture, or a null image when its block is damaged.
QImage decodeEmbeddedImage(const EmbeddedImage& record);

#endif
