#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

// Text for a byte count: one decimal, a blank and a unit; "..." when the
// count has its top bit set (not computed yet).
QString formatSize(quint64 bytes);

// Bytes of the whole tree at path (data and resource forks); 0 when the
// folder cannot be listed. A link back to a folder on the way is not entered.
quint64 directorySize(const QString &path);

// Empties and removes the folder at path; links are removed, never followed.
// Failures are ignored: whatever could not go stays.
void removeDirectory(const QString &path);

// Free (available to the user) and total bytes of the volume holding path.
bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free);

// Mount points of the mounted volumes on USB or FireWire disks, in
// mount-table order; asked afresh every time.
QStringList externalVolumePaths();

// Mount point of the first mounted volume on a USB or FireWire disk, or a
// null string when there is none.
QString firstExternalVolumePath();

// True when path exists and lies on a mounted volume of a USB or FireWire
// disk; asked afresh every time.
bool isOnExternalDrive(const QString &path);

// True when path holds a Finder alias file (alias bit of its Finder info).
bool isAliasFile(const QString &path);

// Creates a symbolic link at linkPath holding contents.
void makeSymlink(const QString &contents, const QString &linkPath);

// The user's home folder alone.
QStringList defaultSources();

// One folder's entries as the folder walks see them: folders, files, hidden
// and system entries, "." and ".." included, sorted by name ignoring case.
QFileInfoList folderListing(const QString &path);
