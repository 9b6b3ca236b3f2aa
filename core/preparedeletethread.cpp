#include "preparedeletethread.h"

#include "backupdata.h"
#include "events.h"
#include "filehelpers.h"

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

void PrepareDeleteThread::stop()
{
    if (!isRunning()) {
        runEnd.observe();
        return;
    }
    stopRequested = true;
    wait();
}

void PrepareDeleteThread::run()
{
    const RunEnd::Scope ending(runEnd);
    const quint64 missing = data.neededSpace() - data.freeSpace();
    const QString target = QDir::cleanPath(data.targetPath());
    const QRegularExpression pattern = data.backupFolderRegExp();
    QMap<QString, DeleteCandidate> &candidates = data.deleteCandidates();

    // Backup names begin with their date, so this order is oldest first.
    const QStringList names = QDir(target).entryList(QDir::Dirs | QDir::Files | QDir::Drives,
                                                     QDir::Name | QDir::IgnoreCase);
    quint64 sum = 0;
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
        const quint64 size = directorySize(path, &stopRequested);
        if (stopRequested)
            return; // a size cut short is none
        DeleteCandidate &candidate = candidates[name];
        candidate.proposed = candidate.selected = qint64(missing) > qint64(sum);
        candidate.size = size;
        sum += size;
    }
    if (!stopRequested)
        postWorkerEvent(receiver.load(), new PrepareDeleteDoneEvent);
}
