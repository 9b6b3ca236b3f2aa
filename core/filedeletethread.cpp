#include "filedeletethread.h"

#include "backupapplication.h"
#include "events.h"
#include "filehelpers.h"
#include "workertools.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

FileDeleteThread::FileDeleteThread(BackupApplication &application)
    : WorkerThread(application)
{
}

FileDeleteThread::FileDeleteThread()
    : FileDeleteThread(*BackupApplication::instance())
{
}

FileDeleteThread::~FileDeleteThread()
{
    stop();
}

void FileDeleteThread::startFor(QObject *newReceiver)
{
    wait();
    receiver = newReceiver;
    application.deleteErrors().clear();
    bytesTotal = application.selectedDeleteSize();
    bytesDeleted = 0;
    stopRequested = false; // here, so that a stop right after this call counts
    start();
}

void FileDeleteThread::pause()
{
    pauseMutex.pause();
}

void FileDeleteThread::resume()
{
    pauseMutex.resume();
}

void FileDeleteThread::stop()
{
    stopRequested = true;
    pauseMutex.release();
    wait();
}

void FileDeleteThread::run()
{
    const RunEnd::Scope ending(runEnd);
    QString target = application.targetPath();
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    const QMap<QString, DeleteCandidate> candidates = application.deleteCandidates();
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        if (stopRequested)
            return;
        if (it->selected)
            deleteDirectory(target + it.key());
    }
    if (stopRequested)
        return;
    QCoreApplication::postEvent(receiver.load(), new DeleteAdvanceEvent(100, QString()));
    QCoreApplication::postEvent(receiver.load(), new DeleteDoneEvent);
}

// One removal under the gate: false when the run was stopped instead.
bool FileDeleteThread::removeEntry(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    {
        PauseGate::Step step(pauseMutex);
        if (stopRequested)
            return false;
        struct stat status;
        const quint64 size = ::lstat(native.constData(), &status) == 0 ? quint64(status.st_size) : 0;
        if (::unlink(native.constData()) == 0)
            bytesDeleted += size;
        else
            application.deleteErrors().append(path);
    }
    if (bytesTotal != 0)
        QCoreApplication::postEvent(receiver.load(),
                                    new DeleteAdvanceEvent(progressPercent(bytesDeleted, bytesTotal),
                                                           path));
    return true;
}

void FileDeleteThread::deleteDirectory(const QString &path)
{
    if (stopRequested)
        return;
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::lstat(native.constData(), &status) != 0) {
        // Already gone, as a folder a cancelled or failed run removed is
        // when the deletion runs again: nothing to remove, nothing failed.
        if (errno == ENOENT)
            return;
    } else if (S_ISLNK(status.st_mode)) {
        removeEntry(path); // a link given as a folder goes as a link
        return;
    }

    const QFileInfoList entries = folderListing(path);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            const QString name = entry.fileName();
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            deleteDirectory(entry.filePath());
            if (stopRequested)
                return;
        } else if (!removeEntry(entry.filePath())) {
            return;
        }
    }
    if (::rmdir(native.constData()) != 0)
        application.deleteErrors().append(path);
}
