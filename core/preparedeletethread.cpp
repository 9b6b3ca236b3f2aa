#include "preparedeletethread.h"

#include "backupdata.h"
#include "events.h"
#include "treewalks.h"

#include <QCoreApplication>
#include <QDir>

PrepareDeleteThread::PrepareDeleteThread(BackupData &data)
    : WorkerThread(data)
{
}

PrepareDeleteThread::~PrepareDeleteThread()
{
    stop();
}

void PrepareDeleteThread::startFor(QObject *newReceiver)
{
    wait();
    receiver = newReceiver;
    data.deleteCandidates().clear();
    stopRequested = false; // here, so that a stop right after this call counts
    start();
}

void PrepareDeleteThread::run()
{
    const RunEnd::Scope ending(runEnd);
    const Rooms needed = data.neededRooms();
    const FreeRooms free = data.freeRooms();
    const QString target = QDir::cleanPath(data.targetPath());
    const QRegularExpression pattern = data.backupFolderRegExp();
    QMap<QString, DeleteCandidate> &candidates = data.deleteCandidates();

    // Backup names begin with their date, so this order is oldest first.
    const QStringList names = QDir(target).entryList(QDir::Dirs | QDir::Files | QDir::Drives,
                                                     QDir::Name | QDir::IgnoreCase);
    Rooms sum;
    for (const QString &name : names) {
        if (stopRequested)
            return;
        if (!pattern.match(name).hasMatch())
            continue;
        // Only a folder of the target's own disk gives room there when it
        // goes: a mount point or a link named like a backup is none.
        const QString path = target + QLatin1Char('/') + name;
        if (!isFolderOnHoldersMount(path))
            continue;
        Rooms frees;
        const quint64 taken = directorySize(path, &stopRequested, &frees);
        if (stopRequested)
            return; // a size cut short is none
        DeleteCandidate &candidate = candidates[name];
        candidate.taken = taken;
        candidate.frees = frees;
        // Only what it frees where the backup lacks room counts, and on a
        // disk of two rooms a folder that frees none of that is never
        // proposed: Btrfs's small files free metadata, not data.
        candidate.size = inShortRooms(frees, needed, free);
        const bool helps = !free.twoRooms || candidate.size > 0;
        candidate.proposed = candidate.selected = qint64(lacking(needed, free, sum)) > 0 && helps;
        sum += frees;
    }
    if (!stopRequested)
        postWorkerEvent(receiver.load(), new PrepareDeleteDoneEvent);
}
