#pragma once

#include <QString>

// The texts of the copy's error entries, translated. Each takes the errno
// value as its argument: QObject::tr() may change errno before a
// systemErrorText(errno) further along the same expression runs.
QString readingError(int errnum);
QString writingError(int errnum);
QString readError(int errnum);
QString writeError(int errnum);
QString removalError(int errnum);
QString folderReadingError(int errnum);
QString folderCreationError(int errnum);
QString loopError();
QString changedError();
