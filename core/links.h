#pragma once

#include <QString>

// True when path holds a Finder alias file (alias bit of its Finder info).
bool isAliasFile(const QString &path);

// Creates a symbolic link at linkPath holding contents.
void makeSymlink(const QString &contents, const QString &linkPath);

// The raw text a symbolic link holds; null when path is no link.
QString symbolicLinkText(const QString &path);
