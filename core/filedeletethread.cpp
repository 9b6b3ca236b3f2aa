#include "filedeletethread.h"

#include "backupdata.h"
#include "diskusage.h"
#include "events.h"
#include "folderwalk.h"
#include "platform/handles.h"
#include "platform/releasedspace.h"
#include "treewalks.h"
#include "workertools.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

FileDeleteThread::FileDeleteThread(BackupData &data)
    : WorkerThread(data)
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
    data.deleteErrors().clear();
    bytesTotal = data.selectedDeleteTaken();
    bytesDeleted = 0;
    stopRequested = false; // here, so that a stop right after this call counts
    start();
}

void FileDeleteThread::pause()
{
    pauseGate.pause();
}

void FileDeleteThread::resume()
{
    pauseGate.resume();
}

void FileDeleteThread::stop()
{
    stopRequested = true;
    pauseGate.release();
    wait();
}

void FileDeleteThread::run()
{
    const RunEnd::Scope ending(runEnd);
    // The events of files removed before a stop are posted all the same.
    const auto postRest = qScopeGuard([this] { postTold(); });
    QString target = data.targetPath();
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    const Platform::Handle targetFolder =
        Platform::openFolder(AT_FDCWD, QFile::encodeName(target), true);
    quint64 freeBefore = 0;
    const bool freeKnown = targetFolder && Platform::availableSpace(targetFolder.get(), &freeBefore);
    const QMap<QString, DeleteCandidate> candidates = data.deleteCandidates();
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        if (stopRequested)
            return;
        if (!it->selected)
            continue;
        if (targetFolder)
            deleteTree(targetFolder.get(), QFile::encodeName(it.key()), target + it.key());
        else
            data.deleteErrors().append(target + it.key());
    }
    if (stopRequested)
        return;
    postTold();
    // What follows the done event decides on the free space again: it must
    // read what the disk has given back, while this page is still shown.
    if (freeKnown && bytesTotal != 0) {
        Platform::awaitReleasedSpace(
            targetFolder.get(),
            [this, freeBefore](quint64 freeNow) { return showsFreedRoom(freeBefore, freeNow, bytesTotal); },
            [this] { return bool(stopRequested); });
        if (stopRequested)
            return;
    }
    postWorkerEvent(receiver.load(), new DeleteAdvanceEvent(100, QString()));
    postWorkerEvent(receiver.load(), new DeleteDoneEvent);
}

// Whether the free space read after a deletion shows what the deleted
// folders were measured to take.
bool FileDeleteThread::showsFreedRoom(quint64 freeBefore, quint64 freeNow, quint64 measured)
{
    return freeNow >= freeBefore && freeNow - freeBefore >= measured;
}

// Each file removed gets its event, in order, but the events go out a few
// at a time: every event posted wakes the page's thread, and one wake-up
// per small file made the whole run a sixth slower. None waits longer than
// a few milliseconds, nor while the run waits at a closed gate or removes a
// large file, which may take a while.
namespace {
constexpr qint64 longestWaitMs = 5;
constexpr quint64 largeFile = quint64(1) << 20;
} // namespace

void FileDeleteThread::tell(QEvent *event)
{
    if (told.isEmpty())
        toldFor.start();
    told.append(event);
    if (toldFor.hasExpired(longestWaitMs))
        postTold();
}

void FileDeleteThread::postTold()
{
    QObject *const to = receiver.load();
    for (QEvent *event : std::as_const(told))
        postWorkerEvent(to, event);
    told.clear();
}

// One removal under the gate: false when the run was stopped instead.
bool FileDeleteThread::removeEntry(int folder, const char *name, const QString &path)
{
    {
        PauseGate::Step step(pauseGate, [this] { postTold(); });
        if (stopRequested)
            return false;
        struct stat status;
        // What its removal frees, as the measurement counted it.
        const quint64 size = Platform::statAt(folder, name, &status, false) ? takenOnDisk(status) : 0;
        if (!told.isEmpty() && (size >= largeFile || toldFor.hasExpired(longestWaitMs)))
            postTold();
        if (::unlinkat(folder, name, 0) == 0)
            bytesDeleted += size;
        else
            data.deleteErrors().append(path);
    }
    if (bytesTotal != 0)
        tell(new DeleteAdvanceEvent(progressPercent(bytesDeleted, bytesTotal), path));
    return true;
}

void FileDeleteThread::deleteDirectory(const QString &path)
{
    QByteArray name;
    const Platform::Handle parent =
        Platform::openHolder(QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath())), &name);
    if (parent)
        deleteTree(parent.get(), name, path);
    else
        data.deleteErrors().append(path);
}

// Every entry goes through the handle of its own folder, opened without
// following a link: a folder swapped for a link meanwhile is not entered.
// A folder found in its parent's listing that cannot be looked at goes as
// any entry that cannot: tried once, and named when it stays. The walk keeps
// to the mount of the folder that holds the tree, as "rm --one-file-system"
// does: a folder mounted there, even one bind-mounted from the same file
// system, is named and not entered, the tree itself included.
class FileDeleteThread::TreeDeletion : public FolderWalk::Visitor
{
public:
    explicit TreeDeletion(FileDeleteThread &deletion) : deletion(deletion) {}

    bool stopped() const override { return deletion.stopRequested; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        // A backup keeps its sources' folder modes, 0555 among them.
        Platform::allowRemovalInside(folder.descriptor);
        // Its blocks count as it is entered, as the measurement counts
        // them: the events of its files then reach the whole.
        struct stat status;
        if (::fstat(folder.descriptor, &status) == 0)
            deletion.bytesDeleted += takenOnDisk(status);
        return true;
    }

    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        // The listing tells folders from the rest on most file systems;
        // where it does not, a look does.
        struct stat status;
        const bool isFolder = entry.type == DT_UNKNOWN
            ? Platform::statAt(entry.folder, entry.name, &status, false) && S_ISDIR(status.st_mode)
            : entry.type == DT_DIR;
        // A folder is looked at again right before it is entered: one that
        // became something else goes as what it is now.
        if (isFolder && Platform::statAt(entry.folder, entry.name, &status, false)
            && S_ISDIR(status.st_mode))
            return FolderWalk::Next::Enter;
        deletion.removeEntry(entry.folder, entry.name, entry.path());
        return FolderWalk::Next::Done;
    }

    void leave(const FolderWalk::Folder &folder, bool /*listed*/) override
    {
        if (!deletion.stopRequested)
            removeFolder(folder);
    }

    void refused(const FolderWalk::Folder &folder, FolderWalk::Refusal why, int) override
    {
        if (why == FolderWalk::Refusal::OtherMount)
            deletion.data.deleteErrors().append(folder.path);
        else if (why == FolderWalk::Refusal::NotOpened)
            removeFolder(folder); // fails, and so names it, unless it is empty
        // One that cannot be listed is tried as it is when it is left.
    }

private:
    void removeFolder(const FolderWalk::Folder &folder)
    {
        if (::unlinkat(folder.parent, folder.name.constData(), AT_REMOVEDIR) != 0)
            deletion.data.deleteErrors().append(folder.path);
    }

    FileDeleteThread &deletion;
};

void FileDeleteThread::deleteTree(int parent, const QByteArray &name, const QString &path)
{
    if (stopRequested)
        return;
    struct stat status;
    if (!Platform::statAt(parent, name, &status, false)) {
        // Already gone, as a folder a cancelled or failed run removed is
        // when the deletion runs again: nothing to remove, nothing failed.
        if (errno == ENOENT)
            return;
    } else if (!S_ISDIR(status.st_mode)) {
        removeEntry(parent, name.constData(), path); // a link given as a folder goes as a link
        return;
    }
    Platform::MountId holderMount;
    if (!Platform::mountOf(parent, &holderMount)) {
        data.deleteErrors().append(path);
        return;
    }
    FolderWalk::Policy policy;
    policy.keepToMount = true;
    policy.mountToKeep = holderMount;
    TreeDeletion deletion(*this);
    FolderWalk(policy, deletion).walk(parent, name, path, false);
}
