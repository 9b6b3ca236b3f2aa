#include "computesourcessizethread.h"

#include "backupapplication.h"
#include "events.h"
#include "filehelpers.h"
#include "folderpath.h"
#include "platform/finderinfo.h"

#include <QCoreApplication>
#include <QFileInfo>

ComputeSourcesSizeThread::ComputeSourcesSizeThread(BackupApplication &application)
    : WorkerThread(application)
{
}

ComputeSourcesSizeThread::~ComputeSourcesSizeThread()
{
    stop();
}

bool ComputeSourcesSizeThread::setReceiver(QObject *newReceiver)
{
    QMutexLocker locker(&receiverLock);
    receiver = newReceiver;
    return doneStillToCome;
}

void ComputeSourcesSizeThread::stop()
{
    if (!isRunning()) {
        runEnd.observe();
        return;
    }
    stopRequested = true;
    wait();
}

void ComputeSourcesSizeThread::start()
{
    wait();
    // Cleared here rather than in run(): a stop() right after this call must
    // not be forgotten.
    stopRequested = false;
    {
        QMutexLocker locker(&receiverLock);
        doneStillToCome = true;
    }
    QThread::start();
}

void ComputeSourcesSizeThread::postToReceiver(QEvent *event, bool isDone)
{
    QMutexLocker locker(&receiverLock);
    if (isDone)
        doneStillToCome = false;
    if (QObject *target = receiver)
        QCoreApplication::postEvent(target, event);
    else
        delete event;
}

static quint64 fileSizeWithFork(const QFileInfo &file, bool mayHaveFork = true)
{
    quint64 size = quint64(file.size());
    if (!mayHaveFork)
        return size;
    const QFileInfo fork(Platform::resourceForkPath(file.filePath()));
    if (fork.exists())
        size += quint64(fork.size());
    return size;
}

void ComputeSourcesSizeThread::run()
{
    const RunEnd::Scope ending(runEnd);
    // Keys never change while the pass runs; only sizes do, and only here.
    const QMap<QString, SourceSize> table = application.sources();
    for (auto it = table.cbegin(); it != table.cend() && !stopRequested; ++it) {
        if (it->size != SourceSize::notComputed)
            continue;
        const QString &path = it.key();
        const QFileInfo info(path);
        if (info.isDir()) {
            quint64 sum = 0;
            addDirectorySize(path, &sum);
            if (stopRequested)
                break;
            application.setSourceSize(path, sum);
        } else if (info.exists()) {
            application.setSourceSize(path, fileSizeWithFork(info));
        } else {
            continue;
        }
        postToReceiver(new SourceSizeAdvanceEvent, false);
    }
    postToReceiver(new SourceSizeDoneEvent, true);
}

void ComputeSourcesSizeThread::addDirectorySize(const QString &path, quint64 *sum)
{
    FolderPath way;
    addTreeSize(path, sum, way);
}

void ComputeSourcesSizeThread::addTreeSize(const QString &path, quint64 *sum, FolderPath &way)
{
    if (stopRequested)
        return;
    const FolderPath::Scope scope(way, path);
    if (!scope)
        return;
    const bool forks = Platform::folderMayHoldForks(path);
    for (const QFileInfo &entry : folderListing(path)) {
        if (!entry.isReadable())
            continue;
        if (entry.isDir()) {
            if (entry.fileName() != QLatin1String(".") && entry.fileName() != QLatin1String(".."))
                addTreeSize(entry.filePath(), sum, way);
        } else if (entry.isSymLink() && !isAliasFile(entry.filePath())) {
            continue; // the copy recreates it as a link
        } else {
            *sum += fileSizeWithFork(entry, forks);
        }
    }
}
