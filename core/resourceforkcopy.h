#pragma once

#include <QString>

class QFile;

// True when path names a file (not a folder) whose resource fork is not empty.
bool hasResourceFork(const QString &path);

// Copies the resource fork and the catalog information (permissions, Finder
// information) of source's file to dest's file. Works on the two files that
// copyFile opened and leaves them named after their fork paths.
bool copyResourceFork(QFile *source, QFile *dest);
