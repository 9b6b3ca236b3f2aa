#pragma once

#include "backuptypes.h"

#include <QString>

#include <atomic>

struct stat;

// What an entry takes on the disk it is on, as that disk tells it: what
// removing it frees.
quint64 takenOnDisk(const struct stat &status);

// Bytes that removing the tree at path frees on the disk of the folder that
// holds it: the blocks every entry takes there (with its resource fork),
// folders too, links as links, never followed; what another file system or a bind mount holds is
// not counted, so a path that is itself a link or a mount point counts 0, as
// does a folder that cannot be listed. Once *stop is set the walk goes back
// up without another entry, and the sum is only part of the tree's. frees,
// where given, gets what the removal frees in each room of that disk (on
// Btrfs, small files free metadata, not data).
quint64 directorySize(const QString &path, const std::atomic<bool> *stop = nullptr, Rooms *frees = nullptr);

// True when path is a folder (not a link to one) on the mount of the folder
// that holds it: one whose removal frees room on that disk.
bool isFolderOnHoldersMount(const QString &path);

// Empties and removes the folder at path; links are removed, never followed,
// and neither a path that is a mount point nor a mount inside the tree is
// entered. The user's own folders in the tree get the owner's write and
// search bits first. Failures are ignored: whatever could not go stays, and
// so does a folder that cannot be listed, with all it holds.
void removeDirectory(const QString &path);
