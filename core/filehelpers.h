#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Text for a byte count: one decimal, a blank and a unit; "..." when the
// count has its top bit set (not computed yet).
QString formatSize(quint64 bytes);

// Bytes that removing the tree at path frees on the disk of the folder that
// holds it: every entry by its own size (with its resource fork), links as
// links, never followed; what another file system or a bind mount holds is
// not counted, so a path that is itself a link or a mount point counts 0, as
// does a folder that cannot be listed. Once *stop is set the walk goes back
// up without another entry, and the sum is only part of the tree's.
quint64 directorySize(const QString &path, const std::atomic<bool> *stop = nullptr);

// True when path is a folder (not a link to one) on the mount of the folder
// that holds it: one whose removal frees room on that disk.
bool isFolderOnHoldersMount(const QString &path);

// Empties and removes the folder at path; links are removed, never followed,
// and neither a path that is a mount point nor a mount inside the tree is
// entered. The user's own folders in the tree get the owner's write and
// search bits first. Failures are ignored: whatever could not go stays, and
// so does a folder that cannot be listed, with all it holds.
void removeDirectory(const QString &path);

// Free (available to the user) and total bytes of the volume holding path.
bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free);

// True when path is on a mounted volume whose disk sits on USB or FireWire.
bool isOnExternalDrive(const QString &path);

// Mount points of the mounted volumes on USB or FireWire disks, in
// mount-table order; asked afresh every time.
QStringList externalVolumePaths();

// Mount point of the first mounted volume on a USB or FireWire disk, or a
// null string when there is none.
QString firstExternalVolumePath();

// True when path holds a Finder alias file (alias bit of its Finder info).
bool isAliasFile(const QString &path);

// Creates a symbolic link at linkPath holding contents.
void makeSymlink(const QString &contents, const QString &linkPath);

// The user's home folder alone.
QStringList defaultSources();
