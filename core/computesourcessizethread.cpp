#include "computesourcessizethread.h"

#include "backupdata.h"
#include "events.h"
#include "folderwalk.h"
#include "platform/finderinfo.h"
#include "sourcereach.h"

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
static bool mayRead(int folder, const char *name, const struct stat &status)
{
    return (status.st_mode & S_IROTH) || ::faccessat(folder, name, R_OK, AT_EACCESS) == 0;
}

void ComputeSourcesSizeThread::run()
{
    const RunEnd::Scope ending(runEnd);
    struct stat targetStatus;
    targetId.reset();
    if (::stat(QFile::encodeName(data.targetPath()).constData(), &targetStatus) == 0)
        targetId = Platform::idOf(targetStatus);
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

// Counts what the copy copies: the same entries, reached by the same rules;
// what the copy recreates (links, pipes, devices) counts nothing.
class ComputeSourcesSizeThread::TreeSize : public FolderWalk::Visitor
{
public:
    TreeSize(const ComputeSourcesSizeThread &sizing, const SourceReach &reach, quint64 *sum)
        : sizing(sizing), reach(reach), sum(sum)
    {
    }

    void walk(int folder, const QString &path) { folders.walkOpen(folder, path); }

private:
    bool stopped() const override { return sizing.stopRequested; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        forks.append(Platform::folderMayHoldForks(folder.path));
        return true;
    }

    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        if (!entry.status)
            return FolderWalk::Next::Done;
        struct stat leads;
        switch (reach.kindOf(folders, entry, &leads)) {
        case SourceReach::Kind::Folder:
            return FolderWalk::Next::Enter;
        case SourceReach::Kind::LinkedFolder:
            return FolderWalk::Next::EnterThroughLink;
        case SourceReach::Kind::LinkedAlias:
            addFile(entry, leads);
            return FolderWalk::Next::Done;
        case SourceReach::Kind::Other:
            if (S_ISREG(entry.status->st_mode))
                addFile(entry, *entry.status);
            return FolderWalk::Next::Done;
        case SourceReach::Kind::LinkAbove:
        case SourceReach::Kind::Link:
            return FolderWalk::Next::Done;
        }
        return FolderWalk::Next::Done;
    }

    void leave(const FolderWalk::Folder &, bool) override { forks.removeLast(); }

    void addFile(const FolderWalk::Entry &entry, const struct stat &status)
    {
        if (!mayRead(entry.folder, entry.name, status))
            return;
        *sum += quint64(status.st_size);
        if (forks.last())
            *sum += Platform::resourceForkSize(entry.path());
    }

    const ComputeSourcesSizeThread &sizing;
    const SourceReach &reach;
    quint64 *sum;
    QList<bool> forks; // per folder the walk is in: whether its files may have forks
    // In listing order: the order cannot change a sum.
    FolderWalk folders{reach.policy(false), *this};
};

void ComputeSourcesSizeThread::addDirectorySize(const QString &path, quint64 *sum)
{
    if (stopRequested)
        return;
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    if (!folder)
        return;
    QList<Platform::FolderId> fenced;
    if (targetId.has_value())
        fenced << *targetId;
    const SourceReach reach(folder.get(), fenced);
    TreeSize(*this, reach, sum).walk(folder.get(), path);
}
