#pragma once

#include "embeddedimages.h"

#include <QPixmap>
#include <QString>

// The image that a screen's label shows, by its file name in the embedded
// collection; the screens' generated code calls this with the names.
inline QPixmap screenPixmap(const char *name)
{
    return loadPixmap(QString::fromLatin1(name));
}
