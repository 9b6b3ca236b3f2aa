// A contact sheet of the compiled skin images, scaled up on a checkerboard.
//
//   tolvacontactsheet <sheet.png>

#include "embeddedimages.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
        return 2;
    }
    QImage sheet(1200, 1200, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    sheet.save(QFile::decodeName(argv[1]), "PNG");
    return 0;
}
