#pragma once

#include <QString>

// The texts of the copy's error entries, translated. Each takes the errno
// value as its argument: QObject::tr() may change errno before a
// systemErrorText(errno) further along the same expression runs.
QString readingError(int errnum);
QString writingError(int errnum);
QString readError(int errnum);
QString writeError(int errnum);
// A file whose name a failed sync leaves in doubt.
QString nameInDoubtError(int errnum);
// The copy stopped early: the disk went read-only or was shut down.
QString writesRefusedError(int errnum);
// A file's entry message, with a line more: its hidden copy, at the path
// shown, could not be removed.
QString withLeftover(const QString &message, const QString &shown, int errnum);
QString folderReadingError(int errnum);
QString folderCreationError(int errnum);
QString loopError();
QString changedError();
