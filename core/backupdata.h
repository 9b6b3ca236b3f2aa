#pragma once

#include "backuptypes.h"
#include "diskusage.h"
#include "targetspace.h"

#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The program's tables: the sources and their sizes, the target and the
// name part of the backup folders, the deletion candidates, and the errors
// of the last copy and deletion. The application owns one; the workers read
// and fill it. Only the source table and the target are read and written
// across threads.
class BackupData
{
public:
    // Sources, target and space.
    QMap<QString, SourceSize> sources() const; // a consistent snapshot
    // Adds the paths that may be added; returns the text telling the user
    // why others were refused, a null string when none was.
    QString addSources(const QStringList &paths);
    void removeSource(const QString &path);
    // The bytes of data and what they take on the target disk; the one-
    // argument form sets both alike.
    void setSourceSize(const QString &path, quint64 size);
    void setSourceSize(const QString &path, quint64 size, quint64 onDisk);
    void setSourceSize(const QString &path, quint64 size, const Rooms &onDisk);
    // The disk whose layout the sizes count. A disk laid out otherwise makes
    // every size not computed, to be sized again.
    void sizeFor(const DiskUsage &disk);
    DiskUsage sizedFor() const;
    // What the backup takes on the target disk: the sources and the backup
    // folder that holds them.
    quint64 neededSpace() const;
    // The same, room by room (Btrfs has two; other disks hold it all in data).
    Rooms neededRooms() const;
    // The bytes of data the backup copies.
    quint64 bytesToCopy() const;
    QString targetPath() const;
    // Stores path with a final "/". The sizing never counts the target
    // folder, so a source that holds the old or the new target has another
    // size now: its size becomes not computed. Call it while the sizing is
    // stopped, so that no pass stores a size counted for the old target.
    void setTargetPath(const QString &path);
    const QString &backupFolderName() const { return folderNamePart; }
    void setBackupFolderName(const QString &name) { folderNamePart = name; }
    quint64 freeSpace() const;
    // The target disk's free rooms; safe from any thread.
    FreeRooms freeRooms() const;
    // What the backup lacks on the target disk once the deletions that free
    // freed are done, as an unsigned difference: read as signed, zero or
    // less means it fits. Needed less free on a disk of one room.
    quint64 missingSpace(const Rooms &freed = Rooms()) const;
    quint64 selectedDeleteSize() const;
    // What the selected candidates' removal frees in each room, and the
    // blocks their trees take.
    Rooms selectedDeleteRooms() const;
    quint64 selectedDeleteTaken() const;
    QMap<QString, DeleteCandidate> &deleteCandidates() { return candidateMap; }
    QStringList &deleteErrors() { return deleteErrorList; }
    QMap<QString, QString> &copyErrors() { return copyErrorMap; }

    // Backup folder names.
    QRegularExpression backupFolderRegExp() const;
    QRegularExpression todayBackupFolderRegExp() const;
    QString nextBackupFolderName() const;

    void writeSettings() const;

private:
    void forgetSizesAround(const QString &oldTarget, const QString &newTarget);

    mutable QMutex tablesLock; // guards sourceMap, the disk it is sized for and targetFolder
    QMap<QString, SourceSize> sourceMap;
    std::optional<DiskUsage> sourcesSizedFor; // guarded by tablesLock; none before a sizing
    QString targetFolder;
    QString folderNamePart;
    QMap<QString, DeleteCandidate> candidateMap;
    QStringList deleteErrorList;
    QMap<QString, QString> copyErrorMap;
};
