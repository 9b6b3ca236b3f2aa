#include "computesourcessizethread.h"

#include "backupdata.h"
#include "events.h"
#include "filehelpers.h"
#include "folderpath.h"
#include "platform/finderinfo.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ComputeSourcesSizeThread::ComputeSourcesSizeThread(BackupData &data)
    : WorkerThread(data)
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
        postWorkerEvent(target, event);
    else
        delete event;
}


// Most files can be read by everyone; only the others cost a question.
static bool mayRead(int folder, const QByteArray &name, const struct stat &status)
{
    return (status.st_mode & S_IROTH)
        || ::faccessat(folder, name.constData(), R_OK, AT_EACCESS) == 0;
}

void ComputeSourcesSizeThread::run()
{
    const RunEnd::Scope ending(runEnd);
    struct stat targetStatus;
    targetId = ::stat(QFile::encodeName(data.targetPath()).constData(), &targetStatus) == 0
        ? Platform::idOf(targetStatus)
        : Platform::FolderId();
    // Keys never change while the pass runs; only sizes do, and only here.
    const QMap<QString, SourceSize> table = data.sources();
    for (auto it = table.cbegin(); it != table.cend() && !stopRequested; ++it) {
        if (it->size != SourceSize::notComputed)
            continue;
        const QString &path = it.key();
        struct stat status;
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            quint64 sum = 0;
            addDirectorySize(path, &sum);
            if (stopRequested)
                break;
            data.setSourceSize(path, sum);
        } else {
            data.setSourceSize(path, quint64(status.st_size) + Platform::resourceForkSize(path));
        }
        postToReceiver(new SourceSizeAdvanceEvent, false);
    }
    postToReceiver(new SourceSizeDoneEvent, true);
}

void ComputeSourcesSizeThread::addDirectorySize(const QString &path, quint64 *sum)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    if (!folder)
        return;
    FolderPath way;
    addTreeSize(folder.get(), path, sum, way);
}

// Counts what the copy copies: links to folders lead into them, except back
// up the way or into the target folder; links to files count nothing.
void ComputeSourcesSizeThread::addTreeSize(int folder, const QString &path, quint64 *sum,
                                           FolderPath &way)
{
    if (stopRequested)
        return;
    struct stat self;
    if (::fstat(folder, &self) != 0)
        return;
    const FolderPath::Scope scope(way, Platform::idOf(self));
    QList<QByteArray> names;
    if (!scope || !Platform::folderNames(folder, &names))
        return;
    const bool forks = Platform::folderMayHoldForks(path);
    for (const QByteArray &name : std::as_const(names)) {
        struct stat status;
        if (!Platform::statAt(folder, name, &status, false))
            continue;
        const bool link = S_ISLNK(status.st_mode);
        if (link && !Platform::statAt(folder, name, &status, true))
            continue; // leads nowhere
        const QString entry = path + QLatin1Char('/') + QFile::decodeName(name);
        if (S_ISDIR(status.st_mode)) {
            const Platform::FolderId id = Platform::idOf(status);
            if (id == targetId || way.contains(id))
                continue;
            const Platform::Handle inner = Platform::openFolder(folder, name, link);
            if (inner)
                addTreeSize(inner.get(), entry, sum, way);
        } else if (link && !(S_ISREG(status.st_mode) && isAliasFile(entry))) {
            continue; // the copy recreates it as a link
        } else if (mayRead(folder, name, status)) {
            *sum += quint64(status.st_size);
            if (forks && S_ISREG(status.st_mode))
                *sum += Platform::resourceForkSize(entry);
        }
    }
}
