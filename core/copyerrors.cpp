/*
 * Builds the translated texts of the copy's error entries. Most join a fixed sentence with
 * systemErrorText() of the errno value they are given, through one %1 argument.
 */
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

QString nameInDoubtError(int errnum)
{
    return QObject::tr("The disk may not hold the copy under its name: %1").arg(systemErrorText(errnum));
}

QString writesRefusedError(int errnum)
{
    return QObject::tr("The copy stopped: the disk takes no more writes: %1").arg(systemErrorText(errnum));
}

// An empty message yields the leftover line alone. Any other message gets it as a second line, so
// "Could not write file: …" becomes that line followed by "Its hidden copy … could not be removed:
// …".
QString withLeftover(const QString &message, const QString &shown, int errnum)
{
    const QString leftover = QObject::tr("Its hidden copy %1 could not be removed: %2").arg(shown, systemErrorText(errnum));
    return message.isEmpty() ? leftover : message + QLatin1Char('\n') + leftover;
}

QString folderReadingError(int errnum)
{
    return QObject::tr("Could not open folder for reading: %1").arg(systemErrorText(errnum));
}

QString folderCreationError(int errnum)
{
    return QObject::tr("Could not create folder: %1").arg(systemErrorText(errnum));
}

// The two texts below take no errno: their reason is itself a translated sentence, set into the
// same "…: %1" shape as the others.
QString loopError()
{
    return QObject::tr("Could not copy folder: %1").arg(QObject::tr("It would copy a folder into itself"));
}

QString changedError()
{
    return QObject::tr("Could not read file: %1").arg(QObject::tr("The file changed while it was copied"));
}
