#pragma once

#include <QString>

// True when path holds a Finder alias file (alias bit of its Finder info).
bool isAliasFile(const QString &path);

// Creates a symbolic link at linkPath holding contents.
void makeSymlink(const QString &contents, const QString &linkPath);

// Gives the link name in folder the access and modification times of the
// link sourceName in sourceFolder: the links' own, never those of what they
// lead to.
void keepLinkTimes(int sourceFolder, const char *sourceName, int folder, const char *name);

// The raw text a symbolic link holds; null when path is no link.
QString symbolicLinkText(const QString &path);
