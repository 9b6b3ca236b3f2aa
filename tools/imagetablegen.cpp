// Turns the skin's PNG files into the compiled image table: one compressed
// block of big-endian 32-bit pixels per image, in the order given.
//
//   tolvaimagegen <output.cpp> <image.png>...

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

// Writes each QRgb (0xAARRGGBB) as four bytes, most significant first (A, R, G, B), row by row
// from the top. The byte order therefore does not depend on the host. The caller must pass a
// 32-bit format, since each scan line is read as QRgb.
QByteArray bigEndianPixels(const QImage& image)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            bytes.append(char(pixel >> 24));
            bytes.append(char(pixel >> 16));
            bytes.append(char(pixel >> 8));
            bytes.append(char(pixel));
        }
    }
    return bytes;
}

// Emits 16 bytes per line as two-digit lower-case hex, each followed by a comma. For example, byte
// 10 is written as " 0x0a,".
void writeBytes(QTextStream& out, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        out << " 0x" << QString::number(uchar(bytes[i]), 16).rightJustified(2, u'0') << ',';
    }
    out << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output.cpp> <image.png>...\n", argv[0]);
        return 2;
    }

    QString text;
    QTextStream out(&text);
    out << "// Written by tolvaimagegen from the skin's PNG files.\n"
           "#include \"embeddedimagetable.h\"\n\n";
    QString records;
    QTextStream table(&records);

    // Images start at argv[2], so the first one gets image_0_data. Any unreadable image ends the
    // run before the output file is opened.
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        QImage image(path);
        if (image.isNull()) {
            std::fprintf(stderr, "tolvaimagegen: cannot read %s\n", argv[i]);
            return 1;
        }
        const bool alpha = image.hasAlphaChannel();
        // Images with alpha stay non-premultiplied ARGB32. The others become RGB32, whose alpha
        // byte is 0xff.
        image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // qCompress prefixes the zlib data with the uncompressed length as four big-endian bytes.
        // The record's size is that of the whole block.
        const QByteArray block = qCompress(bigEndianPixels(image), 9);
        const QString symbol = QStringLiteral("image_%1_data").arg(i - 2);

        out << "static const unsigned char " << symbol << "[] = {";
        writeBytes(out, block);
        out << "};\n\n";
        // Only the file name, without its folder, is stored, so the table does not depend on where
        // the PNG files lie.
        table << "    { " << image.width() << ", " << image.height() << ", 32, " << symbol
              << ", " << block.size() << "ul, 0, nullptr, " << (alpha ? "true" : "false")
              << ", \"" << QFileInfo(path).fileName() << "\" },\n";
    }
    // The all-zero record after the last image marks the end of the table.
    out << "const EmbeddedImage embeddedImageTable[] = {\n"
        << records << "    { 0, 0, 0, nullptr, 0ul, 0, nullptr, false, nullptr }\n};\n";
    out.flush();

    const QByteArray bytes = text.toUtf8();
    QFile file(QFile::decodeName(argv[1]));
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "tolvaimagegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
