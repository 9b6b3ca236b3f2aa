#include "backupdata.h"

#include "settingsdomain.h"
#include "volumes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QMap<QString, SourceSize> BackupData::sources() const
{
    QMutexLocker locker(&tablesLock);
    // A copy of its own: one that shared its nodes with sourceMap would have
    // them written in place by the next setSourceSize() as soon as the other
    // thread let go of it, and Qt reads that share count without ordering.
    QMap<QString, SourceSize> snapshot = sourceMap;
    snapshot.detach();
    return snapshot;
}

static bool liesInside(const QString &inner, const QString &outer)
{
    return inner.startsWith(outer + QLatin1Char('/'));
}

QString BackupData::addSources(const QStringList &paths)
{
    QString message;
    int failures = 0;
    // lupdate cannot see through tr() of a variable: each text is marked
    // where it is passed.
    const auto refuse = [&](const char *text) {
        ++failures;
        message = QCoreApplication::translate("BackupApplication", text);
    };

    for (const QString &path : paths) {
        QMutexLocker locker(&tablesLock);
        if (sourceMap.contains(path) || path == QLatin1String("/"))
            continue;
        if (targetFolder.startsWith(path + QLatin1Char('/'))) {
            refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                     "You can not backup a parent of the target folder."));
            continue;
        }

        const QString name = QDir(path).dirName();
        bool stopped = false;
        for (auto it = sourceMap.cbegin(); it != sourceMap.cend() && !stopped; ++it) {
            const QString &source = it.key();
            stopped = true;
            if (liesInside(path, source)) {
                // A folder chosen together with one of its subfolders keeps
                // the folder and drops the subfolder silently.
                if (!paths.contains(source))
                    refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                             "A folder containing this source is already in the backup list."));
            } else if (liesInside(source, path)) {
                refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                         "A subfolder of this folder is already in the backup list.\n"
                                         "Please remove it before adding this source."));
            } else if (QDir(source).dirName() == name) {
                refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                         "This source has the same name as another source in the backup list.\n"
                                         "Please change the name of this folder to backup it."));
            } else {
                stopped = false;
            }
        }
        if (!stopped)
            sourceMap.insert(path, SourceSize());
    }

    if (failures > 1)
        message = QCoreApplication::translate("BackupApplication",
                                              "Several source folders could not be added to the list. "
                                              "Remember that a source folder cannot contain another source folder.");
    return message;
}

void BackupData::removeSource(const QString &path)
{
    QMutexLocker locker(&tablesLock);
    sourceMap.remove(path);
}

void BackupData::setSourceSize(const QString &path, quint64 size)
{
    setSourceSize(path, size, size);
}

void BackupData::setSourceSize(const QString &path, quint64 size, quint64 onDisk)
{
    setSourceSize(path, size, Rooms{onDisk, 0});
}

void BackupData::setSourceSize(const QString &path, quint64 size, const Rooms &onDisk)
{
    QMutexLocker locker(&tablesLock);
    SourceSize &entry = sourceMap[path];
    entry.size = size;
    entry.onDisk = onDisk.total();
    entry.inMetadata = onDisk.metadata;
}

void BackupData::sizeFor(const DiskUsage &disk)
{
    QMutexLocker locker(&tablesLock);
    if (sourcesSizedFor && disk != *sourcesSizedFor) {
        for (SourceSize &source : sourceMap)
            source = SourceSize();
    }
    sourcesSizedFor = disk;
}

DiskUsage BackupData::sizedFor() const
{
    QMutexLocker locker(&tablesLock);
    return sourcesSizedFor.value_or(DiskUsage());
}

quint64 BackupData::neededSpace() const
{
    return neededRooms().total();
}

Rooms BackupData::neededRooms() const
{
    QMutexLocker locker(&tablesLock);
    Rooms sum; // wraps: a size not computed yet lowers the sum by one
    quint64 listing = 0;
    bool anySized = false;
    for (auto it = sourceMap.cbegin(); it != sourceMap.cend(); ++it) {
        sum += Rooms{it->onDisk - it->inMetadata, it->inMetadata};
        if (sourcesSizedFor && it->onDisk != SourceSize::notComputed) {
            anySized = true;
            listing += sourcesSizedFor->folderEntry(QFile::encodeName(QDir(it.key()).dirName()));
        }
    }
    // The backup folder itself, once a sizing has said on which disk and
    // there is something to copy into it.
    if (anySized)
        sum += sourcesSizedFor->backupFolderRooms(listing);
    return sum;
}

quint64 BackupData::bytesToCopy() const
{
    QMutexLocker locker(&tablesLock);
    quint64 sum = 0;
    for (const SourceSize &source : sourceMap)
        sum += source.size;
    return sum;
}

QString BackupData::targetPath() const
{
    QMutexLocker locker(&tablesLock);
    return targetFolder;
}

void BackupData::setTargetPath(const QString &path)
{
    QString target = path;
    if (!target.isNull() && !target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    const QString oldTarget = targetPath();
    if (target != oldTarget)
        forgetSizesAround(oldTarget, target);
    QMutexLocker locker(&tablesLock);
    targetFolder = target;
}

namespace {

// The folder at path, with every link on the way resolved where it exists.
QString resolvedFolder(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// Whether the walk through the folder source meets the folder target, as
// their paths say: given as they are, or with their links resolved.
bool holdsFolder(const QString &source, const QString &target)
{
    if (target.isEmpty())
        return false;
    const QString given = QDir::cleanPath(target);
    const QString resolved = resolvedFolder(target);
    const QString resolvedSource = resolvedFolder(source);
    return given == source || liesInside(given, source) || resolved == resolvedSource
           || liesInside(resolved, resolvedSource);
}

} // namespace

void BackupData::forgetSizesAround(const QString &oldTarget, const QString &newTarget)
{
    // Looked at before the lock is taken: resolving links reads the disk.
    QStringList changed;
    for (const QString &source : sources().keys()) {
        if (holdsFolder(source, oldTarget) || holdsFolder(source, newTarget))
            changed << source;
    }
    QMutexLocker locker(&tablesLock);
    for (const QString &source : std::as_const(changed)) {
        const auto entry = sourceMap.find(source);
        if (entry != sourceMap.end())
            *entry = SourceSize();
    }
}

quint64 BackupData::freeSpace() const
{
    quint64 total = 0;
    quint64 free = 0;
    const QString target = targetPath();
    // A target off any external disk is not available, as for the copy.
    if (!isOnExternalDrive(target) || !getFreeTotalSpace(target, &total, &free))
        qDebug("BAD RES getFreeTotalSpace");
    return free;
}

FreeRooms BackupData::freeRooms() const
{
    const QString target = targetPath();
    if (!isOnExternalDrive(target))
        return FreeRooms(); // as freeSpace(): no room off an external disk
    return FreeRooms::ofFolder(target, freeSpace());
}

quint64 BackupData::missingSpace(const Rooms &freed) const
{
    return lacking(neededRooms(), freeRooms(), freed);
}

// The sum of one field over the candidates selected for deletion.
template <typename Value>
static Value sumOfSelected(const QMap<QString, DeleteCandidate> &candidates, Value DeleteCandidate::*field)
{
    Value sum{};
    for (const DeleteCandidate &candidate : candidates) {
        if (candidate.selected)
            sum += candidate.*field;
    }
    return sum;
}

Rooms BackupData::selectedDeleteRooms() const
{
    return sumOfSelected(candidateMap, &DeleteCandidate::frees);
}

quint64 BackupData::selectedDeleteTaken() const
{
    return sumOfSelected(candidateMap, &DeleteCandidate::taken);
}

quint64 BackupData::selectedDeleteSize() const
{
    return sumOfSelected(candidateMap, &DeleteCandidate::size);
}

void BackupData::writeSettings() const
{
    QSettings settings{QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product)};
    settings.setValue(QLatin1String(TolvaSettings::targetPathKey), targetFolder);
    settings.setValue(QLatin1String(TolvaSettings::backupFolderNameKey), folderNamePart);
    settings.setValue(QLatin1String(TolvaSettings::sourcePathsKey), sources().keys());
}
