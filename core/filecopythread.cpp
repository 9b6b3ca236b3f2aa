#include "filecopythread.h"

#include "backupdata.h"
#include "copyerrors.h"
#include "copyflusher.h"
#include "events.h"
#include "filedata.h"
#include "hiddenname.h"
#include "links.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"
#include "platform/shownpath.h"
#include "resourceforkcopy.h"
#include "copyplace.h"
#include "sourcereach.h"
#include "sourcewalk.h"
#include "treewalks.h"
#include "volumes.h"
#include "workertools.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path as the settings and the choosers hold it, not one shown by the
// walk (Platform::nativePath reads those back).
QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The path shown for another entry in the folder of the path shown.
QString besides(const QString &shown, const QByteArray &name)
{
    return shown.left(shown.lastIndexOf(QLatin1Char('/')) + 1) + Platform::shownPath(name);
}

// The wait before a changed file's next try, growing threefold from this.
constexpr std::chrono::milliseconds firstChangeWait{100};

std::chrono::milliseconds changeWait(int tries)
{
    std::chrono::milliseconds wait = firstChangeWait;
    for (int i = 1; i < tries; ++i)
        wait *= 3;
    return wait;
}

// Sleeps for wait, or less when a stop comes; false when it came.
bool waitUnlessStopped(std::chrono::milliseconds wait, const std::atomic<bool> &stop)
{
    constexpr std::chrono::milliseconds slice{10};
    for (std::chrono::milliseconds waited{0}; waited < wait && !stop; waited += slice)
        std::this_thread::sleep_for(slice);
    return !stop;
}

} // namespace

// What a run keeps besides its counts: the flusher, which reports back to
// the thread, the folders it writes into, the folders fenced off and the
// hidden names' parts. The source walks hand it their entries.
class FileCopyThread::Private final : public CopyFlusher::Reports, public SourceWalk::Copier
{
public:
    explicit Private(FileCopyThread &copy) : copy(copy), flusher(*this, copy.stopRequested) {}

    void recordError(const QString &key, const QString &message) override { copy.recordError(key, message); }
    void removeLeftover(int folder, const QByteArray &temporary, const QString &shown, const QString &key) override
    {
        copy.removeLeftover(folder, temporary, shown, key);
    }
    void postProgress(quint64 done, const QString &fileName) override { copy.postProgress(done, fileName); }

    // Once the disk refuses writes, nothing more is written.
    bool stopped() const override { return copy.stopRequested || flusher.writesRefused() != 0; }
    void copyFile(const CopyPlace &from, const struct stat &status, bool followLink, const CopyPlace &to,
                  bool mayHaveFork) override
    {
        copy.copyFileAt(from, status, followLink, to, mayHaveFork);
    }
    void copyLink(const CopyPlace &from, const CopyPlace &to) override { copy.copyLink(from, to); }
    void folderFilled(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                      const struct stat &source) override
    {
        flusher.folder(std::move(folder), key, source);
    }

    void markNewRun();
    template <typename Make>
    bool makeHidden(const QByteArray &name, QByteArray *temporary, const Make &make);
    Platform::Handle createTemporary(int folder, const QByteArray &name, QByteArray *temporary);

    FileCopyThread &copy;
    CopyFlusher flusher; // flushes the copies and posts the events, in walk order
    Platform::Handle targetFolder; // open while a run goes
    Platform::Handle backup;
    QList<Platform::FolderId> fenced; // the target folder and this run's backup folder
    QByteArray runMark; // in every temporary name of this run
    quint64 temporaries = 0;
    WriteBehind writeBehind; // for the file data, from one file to the next
};

FileCopyThread::FileCopyThread(BackupData &data)
    : WorkerThread(data), d(std::make_unique<Private>(*this))
{
}

FileCopyThread::~FileCopyThread()
{
    stopRequested = true;
    pauseGate.release();
    wait();
    waitForCancelling();
}

void FileCopyThread::startFor(QObject *newReceiver)
{
    wait();
    waitForCancelling();
    receiver = newReceiver;
    bytesTotal = data.bytesToCopy();
    destFolderName = QString();
    data.copyErrors().clear();
    // Cleared here rather than in run(): a cancel() right after this call
    // must not be forgotten.
    stopRequested = false;
    start();
}

void FileCopyThread::pause()
{
    pauseGate.pause();
}

void FileCopyThread::resume()
{
    pauseGate.resume();
}

void FileCopyThread::cancel()
{
    cancelLater();
    waitForCancelling();
}

void FileCopyThread::cancelLater()
{
    if (cancelling)
        return;
    stopRequested = true;
    pauseGate.release();
    cancelling.reset(QThread::create([this] {
        const RunEnd::Scope ending(cancellingEnd);
        wait();
        removeBackupFolder();
        emit cancelled();
    }));
    cancelling->setObjectName(QStringLiteral("FileCopyCancel"));
    cancelling->start();
}

void FileCopyThread::waitForCancelling()
{
    if (!cancelling)
        return;
    cancelling->wait();
    cancellingEnd.observe();
    cancelling.reset();
}

void FileCopyThread::removeBackupFolder()
{
    if (!destFolderName.isNull()) {
        removeDirectory(data.targetPath() + destFolderName);
        destFolderName = QString();
    }
}

void FileCopyThread::recordError(const QString &key, const QString &message)
{
    const QMutexLocker locked(&errorLock);
    data.copyErrors().insert(key, message);
}

void FileCopyThread::postProgress(quint64 done, const QString &fileName)
{
    postWorkerEvent(receiver.load(),
                    new BackupThreadCopyAdvanceEvent(progressPercent(done, bytesTotal), fileName));
}

void FileCopyThread::finishRun()
{
    postWorkerEvent(receiver.load(), new BackupThreadCopyDoneEvent);
}

void FileCopyThread::run()
{
    const RunEnd::Scope ending(runEnd);
    if (makeBackupFolder()) {
        copySources();
        endCopy();
    }
    d->targetFolder = {};
    d->backup = {};
    finishRun();
}

// Makes the next dated backup folder in the target folder and opens both;
// false, with its entry in the table, when there is none to write into.
bool FileCopyThread::makeBackupFolder()
{
    const QString target = data.targetPath();
    d->targetFolder = Platform::openFolder(AT_FDCWD, encodedPath(target), true);
    // A mount folder whose disk went is a folder of the internal disk.
    if (!d->targetFolder || !isOnExternalDrive(target)) {
        recordError(QDir::cleanPath(target), QObject::tr("Target folder is not available"));
        return false;
    }

    // One mkdir, never a path: a name part holding "/" must not reach into
    // other folders.
    const QString name = data.nextBackupFolderName();
    const QByteArray nativeName = encodedPath(name);
    if (name.contains(QLatin1Char('/'))
        || ::mkdirat(d->targetFolder.get(), nativeName.constData(), 0777) != 0) {
        recordError(name, QObject::tr("Target folder creation failed"));
        return false;
    }
    destFolderName = name;
    d->backup = Platform::openFolder(d->targetFolder.get(), nativeName, false);
    struct stat targetStatus, backupStatus;
    if (!d->backup || ::fstat(d->targetFolder.get(), &targetStatus) != 0
        || ::fstat(d->backup.get(), &backupStatus) != 0) {
        recordError(name, QObject::tr("Target folder creation failed"));
        return false;
    }
    // The backup is never copied into itself, whatever link or nesting
    // leads a source there.
    d->fenced = {Platform::idOf(targetStatus), Platform::idOf(backupStatus)};
    return true;
}

// Every source in turn into the backup folder, until a stop.
void FileCopyThread::copySources()
{
    const QString backupFolder = data.targetPath() + destFolderName;
    d->markNewRun();
    d->writeBehind.reset();
    d->flusher.start(d->backup.get());
    const QMap<QString, SourceSize> sources = data.sources();
    for (auto it = sources.cbegin(); it != sources.cend() && !stopRequested && !d->flusher.writesRefused(); ++it) {
        const QString &path = it.key();
        struct stat status;
        if (::stat(encodedPath(path).constData(), &status) != 0)
            recordError(path, QObject::tr("Source folder moved or inexistant."));
        else if (S_ISDIR(status.st_mode))
            copyDirectory(QDir(path), QDir(backupFolder));
        else
            copyFile(path, backupFolder + QLatin1Char('/') + lastComponent(path));
    }
}

// Whatever was handed over is done. After a stop the files not counted
// yet are removed rather than flushed, so that a stop ends the run within
// about one flush instead of one per file written ahead.
void FileCopyThread::endCopy()
{
    d->flusher.finish();
    if (stopRequested)
        return;
    const QString target = data.targetPath();
    if (const int errnum = d->flusher.writesRefused()) {
        recordError(target + destFolderName, writesRefusedError(errnum));
        return;
    }
    if (!Platform::syncFolder(d->backup.get())) {
        const int errnum = errno;
        recordError(target + destFolderName, writeError(errnum));
    }
    if (!Platform::syncFolder(d->targetFolder.get())) {
        const int errnum = errno;
        recordError(QDir::cleanPath(target), writeError(errnum));
    }
}

void FileCopyThread::copyDirectory(QDir source, QDir parent)
{
    if (stopRequested)
        return;
    const QString sourcePath = source.path();
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, encodedPath(sourcePath), true);
    if (!folder) {
        recordError(sourcePath, folderReadingError(errno));
        return;
    }
    const Platform::Handle into = Platform::openFolder(AT_FDCWD, encodedPath(parent.path()), true);
    if (!into) {
        recordError(sourcePath, folderCreationError(errno));
        return;
    }
    const QString name = source.dirName();
    const SourceReach reach(folder.get(), d->fenced);
    SourceWalk(*d, reach, {into.get(), encodedPath(name), parent.path() + QLatin1Char('/') + name})
        .walk(folder.get(), sourcePath);
}

void FileCopyThread::copyFile(const QString &from, const QString &to)
{
    QByteArray sourceName, destName;
    const Platform::Handle sourceFolder = Platform::openHolder(encodedPath(from), &sourceName);
    Platform::Handle destHolder = Platform::openHolder(encodedPath(to), &destName);
    const Place fromPlace{sourceFolder.get(), sourceName, from};
    struct stat status;
    if (!sourceFolder || !Platform::statAt(fromPlace.folder, fromPlace.name, &status, true)) {
        const int errnum = errno;
        postStart(from);
        recordError(from, readingError(errnum));
        return;
    }
    if (!destHolder) {
        const int errnum = errno;
        postStart(from);
        recordError(from, writingError(errnum));
        return;
    }
    const auto destFolder = std::make_shared<const Platform::Handle>(std::move(destHolder));
    copyFileAt(fromPlace, status, true, {destFolder->get(), destName, to, destFolder}, true);
}

void FileCopyThread::copyLink(const Place &from, const Place &to)
{
    QByteArray text;
    if (!Platform::linkText(from.folder, from.name, &text)) {
        recordError(from.path, readingError(errno));
        return;
    }
    if (::symlinkat(text.constData(), to.folder, to.name.constData()) != 0) {
        const int errnum = errno;
        recordError(from.path, QObject::tr("Could not create symbolic link: %1").arg(systemErrorText(errnum)));
        return;
    }
    keepLinkTimes(from.folder, from.name.constData(), to.folder, to.name.constData());
    d->flusher.named(to.holder, from.path);
}

void FileCopyThread::postStart(const QString &from)
{
    if (bytesTotal != 0)
        d->flusher.progress(0, lastComponent(from));
}

// A mark of its own in the temporary names of each run.
void FileCopyThread::Private::markNewRun()
{
    runMark = HiddenName::newRunMark();
    temporaries = 0;
}

// An entry is made under a hidden name of its own beside its final name,
// and takes the final name only once it is whole: a power cut never leaves
// a file of zeros under a real name (HiddenName tells the name). make makes
// the entry under the name it is given, or returns false with errno set; a
// name taken already is passed over.
template <typename Make>
bool FileCopyThread::Private::makeHidden(const QByteArray &name, QByteArray *temporary, const Make &make)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        *temporary = HiddenName::of(name, runMark, ++temporaries);
        if (make(*temporary))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A copy's file, written under its hidden name until its data is on the
// disk.
Platform::Handle FileCopyThread::Private::createTemporary(int folder, const QByteArray &name,
                                                          QByteArray *temporary)
{
    Platform::Handle output;
    makeHidden(name, temporary, [&](const QByteArray &hidden) {
        output = Platform::createFile(folder, hidden);
        return bool(output);
    });
    return output;
}

// Pipes, devices and sockets are made anew, never read: a pipe without
// writer would hold the copy, a device may never end. Each is made under a
// hidden name, as a file is, and named once it has its bits and times: a
// file system that cannot make one (exFAT) leaves a plain file behind.
void FileCopyThread::copySpecial(const Place &from, const struct stat &status, const Place &to)
{
    const auto failed = [&](int errnum) {
        recordError(from.path, QObject::tr("Could not create special file: %1").arg(systemErrorText(errnum)));
    };
    QByteArray temporary;
    const bool made = d->makeHidden(to.name, &temporary, [&](const QByteArray &hidden) {
        if (S_ISFIFO(status.st_mode))
            return ::mkfifoat(to.folder, hidden.constData(), status.st_mode & 07777) == 0;
        return ::mknodat(to.folder, hidden.constData(), status.st_mode, status.st_rdev) == 0;
    });
    if (!made) {
        const int errnum = errno;
        failed(errnum);
        if (errnum != EEXIST) // a name taken already is not this run's
            removeLeftover(to.folder, temporary, to.path, from.path);
        return;
    }
    ::fchmodat(to.folder, temporary.constData(), status.st_mode & 07777, 0);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(to.folder, temporary.constData(), times, AT_SYMLINK_NOFOLLOW);
    bool temporaryStays;
    if (!Platform::renameNew(to.folder, temporary, to.name, &temporaryStays)) {
        const int errnum = errno;
        failed(errnum);
        removeLeftover(to.folder, temporary, to.path, from.path);
        return;
    }
    if (temporaryStays)
        removeLeftover(to.folder, temporary, to.path, from.path);
    d->flusher.named(to.holder, from.path);
}

// A hidden name that is not to stay. One that cannot be removed (a disk
// turned read-only) is told, with its path in the backup, in the entry
// under key, the file's own: after what that holds already, if anything.
void FileCopyThread::removeLeftover(int folder, const QByteArray &temporary, const QString &shown,
                                    const QString &key)
{
    if (::unlinkat(folder, temporary.constData(), 0) == 0 || errno == ENOENT)
        return;
    const int errnum = errno;
    const QMutexLocker locked(&errorLock);
    QMap<QString, QString> &errors = data.copyErrors();
    errors.insert(key, withLeftover(errors.value(key), besides(shown, temporary), errnum));
}

void FileCopyThread::releaseFiles()
{
    sourceFile.reset();
    destFile.reset();
}

void FileCopyThread::copyFileAt(const Place &from, const struct stat &status, bool followLink,
                                const Place &to, bool mayHaveFork)
{
    postStart(from.path);
    if (!S_ISREG(status.st_mode)) {
        copySpecial(from, status, to);
        return;
    }

    QByteArray temporary;
    Platform::Handle output;
    // No cut-off copy stays, whatever ended it.
    const auto discard = [&](const QString &message) {
        if (!message.isNull())
            recordError(from.path, message);
        output.reset();
        if (!temporary.isEmpty())
            removeLeftover(to.folder, temporary, to.path, from.path);
    };
    const QString fileName = lastComponent(from.path);
    quint64 shownInFile = 0;
    std::function<void(quint64)> progressInFile;
    if (bytesTotal != 0) {
        // A second try never takes the bar back.
        progressInFile = [&](quint64 doneInFile) {
            if (doneInFile > shownInFile) {
                shownInFile = doneInFile;
                d->flusher.progress(doneInFile, fileName);
            }
        };
    }
    struct stat opened;
    for (int tries = 1;; ++tries) {
        // Opened anew each try: a file saved under its name again is
        // another file.
        const Platform::Handle input = Platform::openForReading(from.folder, from.name, followLink);
        if (!input || ::fstat(input.get(), &opened) != 0) {
            discard(readingError(errno));
            return;
        }
        if (!S_ISREG(opened.st_mode)) {
            discard(changedError());
            return;
        }
        if (!output) {
            output = d->createTemporary(to.folder, to.name, &temporary);
            if (!output) {
                recordError(from.path, writingError(errno));
                return;
            }
        } else if (::ftruncate(output.get(), 0) != 0) {
            discard(writeError(errno));
            return;
        }

        int errnum = 0;
        const DataCopy copied = copyData(input.get(), output.get(), quint64(opened.st_size), pauseGate,
                                         stopRequested, d->writeBehind, progressInFile, &errnum);
        if (copied == DataCopy::Done && sameContentsAsOpened(input.get(), opened))
            break;
        switch (copied) {
        case DataCopy::Done:
        case DataCopy::Shorter:
            // Changed meanwhile: another try once its writer may be done.
            if (tries == changedFileTries) {
                discard(changedError());
                return;
            }
            if (!waitUnlessStopped(changeWait(tries), stopRequested)) {
                discard(QString());
                return;
            }
            continue;
        case DataCopy::Stopped:
            discard(QString());
            return;
        case DataCopy::ReadFailed:
            discard(readError(errnum));
            return;
        case DataCopy::WriteFailed:
            discard(writeError(errnum));
            return;
        }
    }

    if (!(mayHaveFork && hasResourceFork(from.path))) {
        keepModeAndTimes(output.get(), opened);
        // Written back from now on, so that a flush of an earlier file that
        // commits the journal takes this one's blocks along.
        ::sync_file_range(output.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        d->flusher.file({std::move(output), to.holder, temporary, to.name, to.path}, from.path,
                     quint64(opened.st_size));
        return;
    }

    // The fork and the catalog information follow the data, here, once the
    // files before are done: as with every file, none is named before the
    // ones handed over ahead of it.
    d->flusher.drain();
    if (!syncFile(output.get())) {
        discard(writeError(errno));
        return;
    }
    output.reset();
    // Named before its fork is written: the fork lives at the final name.
    bool temporaryStays;
    if (!Platform::renameNew(to.folder, temporary, to.name, &temporaryStays)) {
        discard(writingError(errno));
        return;
    }
    if (temporaryStays)
        removeLeftover(to.folder, temporary, to.path, from.path);
    d->flusher.named(to.holder, from.path);
    d->flusher.counted(quint64(opened.st_size));

    const quint64 fork = Platform::resourceForkSize(from.path);
    sourceFile = std::make_unique<QFile>(from.path);
    destFile = std::make_unique<QFile>(to.path);
    bool copied;
    {
        PauseGate::Step step(pauseGate);
        copied = copyResourceFork(sourceFile.get(), destFile.get());
    }
    if (!copied)
        recordError(from.path, QObject::tr("Error copying file resources. You may have to "
                                           "reformat your destination volume to HFS+."));
    d->flusher.counted(fork);
    releaseFiles();
    keepModeAndTimes(to.path, opened);
}
