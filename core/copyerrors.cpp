#include "copyerrors.h"

#include "workertools.h"

#include <QObject>

QString readingError(int errnum)
{
    return QObject::tr("Could not open file for reading: %1").arg(systemErrorText(errnum));
}

QString writingError(int errnum)
{
    return QObject::tr("Could not open file for writing: %1").arg(systemErrorText(errnum));
}

QString readError(int errnum)
{
    return QObject::tr("Could not read file: %1").arg(systemErrorText(errnum));
}

QString writeError(int errnum)
{
    return QObject::tr("Could not write file: %1").arg(systemErrorText(errnum));
}

QString removalError(int errnum)
{
    return QObject::tr("Could not remove file: %1").arg(systemErrorText(errnum));
}

QString folderReadingError(int errnum)
{
    return QObject::tr("Could not open folder for reading: %1").arg(systemErrorText(errnum));
}

QString folderCreationError(int errnum)
{
    return QObject::tr("Could not create folder: %1").arg(systemErrorText(errnum));
}

QString loopError()
{
    return QObject::tr("Could not copy folder: %1").arg(QObject::tr("It would copy a folder into itself"));
}

QString changedError()
{
    return QObject::tr("Could not read file: %1").arg(QObject::tr("The file changed while it was copied"));
}
