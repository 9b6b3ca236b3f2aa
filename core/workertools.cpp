/*
 * Turns a done and total count into a whole percent, and an errno into the file error text,
 * translated.
 */
#include "workertools.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

int progressPercent(quint64 done, quint64 total)
{
    // For example, done 3 and total 4 give 300 / 4 = 75.
    const qint64 numerator = qint64(done * 100);
    const qint64 denominator = qint64(total);
    qint64 quotient;
    // A total of 2^64 - 1 reads as -1 here; negating in unsigned arithmetic gives the wrapped
    // quotient without the division.
    if (denominator == -1) // the one division that could overflow
        quotient = qint64(quint64(0) - quint64(numerator));
    else
        quotient = numerator / denominator;
    return int(quint32(quint64(quotient)));
}

QString systemErrorText(int errnum)
{
    const char *text;
    switch (errnum) {
    case ENOENT:
        text = QT_TRANSLATE_NOOP("QFile", "No such file or directory");
        break;
    case EACCES:
        text = QT_TRANSLATE_NOOP("QFile", "Permission denied");
        break;
    case EMFILE:
        text = QT_TRANSLATE_NOOP("QFile", "Too many open files");
        break;
    case ENOSPC:
        text = QT_TRANSLATE_NOOP("QFile", "No space left on device");
        break;
    default:
        // Other errors keep the C library's text, which translate() hands back unchanged when no
        // translation exists.
        text = std::strerror(errnum);
        break;
    }
    return QCoreApplication::translate("QFile", text);
}
