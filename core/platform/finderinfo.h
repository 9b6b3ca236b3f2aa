#pragma once

#include "layerguard.h"

#include <QByteArray>
#include <QString>

// Resource forks and Finder information as the hfsplus driver serves them:
// the fork at file + "/rsrc", the Finder information as a 32-byte extended
// attribute. On other file systems neither exists. Paths are as shown
// (shownpath.h), so that files whose names are not UTF-8 are found too.
namespace Platform {

QString resourceForkPath(const QString &filePath);
// Bytes in the file's resource fork; 0 when it has none.
quint64 resourceForkSize(const QString &filePath);

// False when no file directly in the folder at folderPath can have a
// resource fork (real fork paths on a file system other than HFS+), so that
// walks need not look for one beside every file.
bool folderMayHoldForks(const QString &folderPath);

// The full extended-attribute name of the Finder information.
QByteArray finderInfoAttribute();

// Reads the 32 bytes of Finder information; false when the file has none.
bool readFinderInfo(const QString &filePath, QByteArray *info);
bool writeFinderInfo(const QString &filePath, const QByteArray &info);

// Tests run the fork road on ordinary files: they may form fork paths
// elsewhere and keep the Finder information in another attribute namespace.
using ResourceForkPathFunction = QString (*)(const QString &filePath);
void setResourceForkPathFunction(ResourceForkPathFunction function);
void setFinderInfoNamespace(const QByteArray &prefix);

} // namespace Platform
