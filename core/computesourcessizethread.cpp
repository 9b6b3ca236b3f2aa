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
    const QString target = data.targetPath();
    struct stat targetStatus;
    targetId.reset();
    if (::stat(QFile::encodeName(target).constData(), &targetStatus) == 0)
        targetId = Platform::idOf(targetStatus);
    // Sizes count the target's blocks or clusters: another kind of disk
    // has every source sized again.
    disk = DiskUsage::ofFolder(target);
    data.sizeFor(disk);
    // Keys never change while the pass runs; only sizes do, and only here.
    const QMap<QString, SourceSize> table = data.sources();
    for (auto it = table.cbegin(); it != table.cend() && !stopRequested; ++it) {
        if (it->size != SourceSize::notComputed)
            continue;
        const QString &path = it.key();
        const QByteArray nativePath = QFile::encodeName(path);
        struct stat status;
        if (::stat(nativePath.constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            Sums sums;
            addDirectorySize(path, &sums);
            if (stopRequested)
                break;
            data.setSourceSize(path, sums.bytes, sums.onDisk);
        } else {
            const quint64 fork = Platform::resourceForkSize(path);
            // A link to a file is copied as that file.
            Rooms onDisk = S_ISREG(status.st_mode) ? disk.fileRooms(AT_FDCWD, nativePath.constData(), status, true)
                                                   : disk.specialRooms();
            onDisk.data += disk.written(fork);
            data.setSourceSize(path, quint64(status.st_size) + fork, onDisk);
        }
        postToReceiver(new SourceSizeAdvanceEvent, false);
    }
    postToReceiver(new SourceSizeDoneEvent, true);
}

// Counts what the copy copies: the same entries, reached by the same rules.
// The bytes leave out what the copy recreates rather than reads (links,
// pipes, devices); what they take on the target disk counts everything the
// copy makes there, folders too.
class ComputeSourcesSizeThread::TreeSize : public FolderWalk::Visitor
{
public:
    TreeSize(const ComputeSourcesSizeThread &sizing, const SourceReach &reach, Sums *sums)
        : sizing(sizing), disk(sizing.disk), reach(reach), sums(sums)
    {
    }

    void walk(int folder, const QString &path) { folders.walkOpen(folder, path); }

private:
    bool stopped() const override { return sizing.stopRequested; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        // The source folder itself is an entry of the backup folder.
        if (!listings.isEmpty())
            listings.last() += disk.folderEntry(folder.name);
        listings.append(0);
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
            addFile(entry, leads, true);
            return FolderWalk::Next::Done;
        case SourceReach::Kind::Other:
            if (S_ISREG(entry.status->st_mode))
                addFile(entry, *entry.status, false);
            else
                addMade(entry, disk.specialRooms());
            return FolderWalk::Next::Done;
        case SourceReach::Kind::Link:
            if (disk.makesLinks())
                addMade(entry, disk.linkRooms(*entry.status, entry.name));
            return FolderWalk::Next::Done;
        case SourceReach::Kind::LinkAbove:
            return FolderWalk::Next::Done;
        }
        return FolderWalk::Next::Done;
    }

    void leave(const FolderWalk::Folder &, bool) override
    {
        sums->onDisk += disk.folderRooms(listings.takeLast());
        forks.removeLast();
    }

    // A file, or what the link at entry leads to when followLink says so.
    void addFile(const FolderWalk::Entry &entry, const struct stat &status, bool followLink)
    {
        if (!mayRead(entry.folder, entry.name, status))
            return;
        const quint64 fork = forks.last() ? Platform::resourceForkSize(entry.path()) : 0;
        sums->bytes += quint64(status.st_size) + fork;
        Rooms onDisk = disk.fileRooms(entry.folder, entry.name, status, followLink);
        onDisk.data += disk.written(fork);
        addMade(entry, onDisk);
    }

    // An entry that the copy makes in the backup, taking onDisk there.
    void addMade(const FolderWalk::Entry &entry, const Rooms &onDisk)
    {
        sums->onDisk += onDisk;
        listings.last() += disk.folderEntry(QByteArray::fromRawData(entry.name, qsizetype(qstrlen(entry.name))));
    }

    const ComputeSourcesSizeThread &sizing;
    const DiskUsage &disk;
    const SourceReach &reach;
    Sums *sums;
    QList<quint64> listings; // per folder the walk is in: what its entries add to its listing
    QList<bool> forks; // per folder the walk is in: whether its files may have forks
    // In listing order: the order cannot change a sum.
    FolderWalk folders{reach.policy(false), *this};
};

void ComputeSourcesSizeThread::addDirectorySize(const QString &path, Sums *sums)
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
    TreeSize(*this, reach, sums).walk(folder.get(), path);
}
