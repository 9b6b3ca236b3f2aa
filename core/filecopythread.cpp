#include "filecopythread.h"

#include "backupapplication.h"
#include "events.h"
#include "filehelpers.h"
#include "platform/finderinfo.h"
#include "workertools.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 blockSize = 8192;
constexpr quint64 blocksPerEvent = 64;
// Every this many blocks the copy asks for reading ahead and for writing
// back, so that the disk works while the blocks go through the buffer and
// the flush at the end of a large file finds most of it written.
constexpr quint64 blocksPerStep = 1024;
constexpr off_t stepBytes = off_t(blocksPerStep) * blockSize;
constexpr off_t readAheadBytes = 16 * stepBytes;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Opens file unbuffered (the copy reads and writes its descriptor itself);
// false with errno telling why.
bool openOn(QFile &file, QIODevice::OpenMode mode)
{
    errno = 0;
    if (file.open(mode | QIODevice::Unbuffered))
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

std::unique_ptr<QFile> openFile(const QString &path, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>(path);
    if (openOn(*file, mode))
        return file;
    const int errnum = errno;
    file.reset();
    errno = errnum;
    return nullptr;
}

ssize_t readSome(int descriptor, char *buffer, size_t size)
{
    ssize_t got;
    do
        got = ::read(descriptor, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// Writes all of buffer; false with errno set when the file takes no more.
bool writeAll(int descriptor, const char *buffer, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, buffer, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        buffer += written;
        size -= size_t(written);
    }
    return true;
}

bool syncFile(int descriptor)
{
    int result;
    do
        result = ::fsync(descriptor);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

// Copies one open file's bytes into another through one block-sized buffer.
bool copyStream(int from, int to)
{
    char buffer[blockSize];
    for (;;) {
        const ssize_t got = readSome(from, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(to, buffer, size_t(got)))
            return false;
    }
}

// Asks the system to start reading a file that the copy will reach soon, so
// that its data comes in while the current file is flushed.
void readSoon(const QFileInfo &entry)
{
    if (!entry.isFile() || entry.isSymLink())
        return;
    const int descriptor = ::open(nativePath(entry.filePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::posix_fadvise(descriptor, 0, readAheadBytes, POSIX_FADV_WILLNEED);
    ::close(descriptor);
}

quint64 forkSize(const QString &path)
{
    struct stat status;
    if (::stat(nativePath(Platform::resourceForkPath(path)).constData(), &status) != 0)
        return 0;
    return quint64(status.st_size);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A backup restores what was there: the copy gets the source's permission
// bits and times, once nothing more is written to it.
void keepModeAndTimes(int descriptor, const struct stat &source)
{
    ::fchmod(descriptor, source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(descriptor, times);
}

void keepModeAndTimes(const QString &to, const struct stat &source)
{
    const QByteArray path = nativePath(to);
    ::chmod(path.constData(), source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

} // namespace

FileCopyThread::FileCopyThread(BackupApplication &application)
    : WorkerThread(application)
{
}

FileCopyThread::FileCopyThread()
    : FileCopyThread(*BackupApplication::instance())
{
}

FileCopyThread::~FileCopyThread()
{
    stopRequested = true;
    pauseMutex.release();
    wait();
}

void FileCopyThread::startFor(QObject *newReceiver)
{
    wait();
    receiver = newReceiver;
    bytesCopied = 0;
    bytesTotal = application.neededSpace();
    destFolderName = QString();
    application.copyErrors().clear();
    // Cleared here rather than in run(): a cancel() right after this call
    // must not be forgotten.
    stopRequested = false;
    start();
}

void FileCopyThread::pause()
{
    pauseMutex.pause();
}

void FileCopyThread::resume()
{
    pauseMutex.resume();
}

void FileCopyThread::cancel()
{
    stopRequested = true;
    pauseMutex.release();
    wait();
    if (!destFolderName.isNull()) {
        removeDirectory(application.targetPath() + destFolderName);
        destFolderName = QString();
    }
}

void FileCopyThread::recordError(const QString &key, const QString &message)
{
    application.copyErrors().insert(key, message);
}

void FileCopyThread::postProgress(quint64 done, const QString &fileName)
{
    QCoreApplication::postEvent(receiver.load(),
                                new BackupThreadCopyAdvanceEvent(progressPercent(done, bytesTotal),
                                                                 fileName));
}

void FileCopyThread::finishRun()
{
    QCoreApplication::postEvent(receiver.load(), new BackupThreadCopyDoneEvent);
}

void FileCopyThread::run()
{
    const RunEnd::Scope ending(runEnd);
    const QString target = application.targetPath();
    if (!QFileInfo(target).isDir()) {
        recordError(QDir::cleanPath(target), QObject::tr("Target folder is not available"));
        finishRun();
        return;
    }

    // One mkdir, never a path: a name part holding "/" must not reach into
    // other folders.
    const QString name = application.nextBackupFolderName();
    if (name.contains(QLatin1Char('/'))
        || ::mkdir(nativePath(target + name).constData(), 0777) != 0) {
        recordError(name, QObject::tr("Target folder creation failed"));
        finishRun();
        return;
    }
    destFolderName = name;
    const QString backupFolder = target + name;

    const QMap<QString, SourceSize> sources = application.sources();
    for (auto it = sources.cbegin(); it != sources.cend() && !stopRequested; ++it) {
        const QString &path = it.key();
        const QFileInfo source(path);
        if (!source.exists()) {
            recordError(path, QObject::tr("Source folder moved or inexistant."));
        } else if (source.isDir()) {
            copyDirectory(QDir(path), QDir(backupFolder));
        } else {
            forkLookup = true;
            copyFile(path, backupFolder + QLatin1Char('/') + lastComponent(path));
        }
    }
    finishRun();
}

void FileCopyThread::copyDirectory(QDir source, QDir parent)
{
    if (stopRequested)
        return;
    const QString sourcePath = source.path();
    const FolderPath::Scope scope(folderWay, sourcePath);
    if (!scope)
        return; // a link back to a folder the walk is already inside

    const QString folder = parent.path() + QLatin1Char('/') + source.dirName();
    if (::mkdir(nativePath(folder).constData(), 0777) != 0) {
        recordError(sourcePath, QObject::tr("Could not create folder: %1").arg(systemErrorText(errno)));
        return;
    }

    const QFileInfoList entries = folderListing(sourcePath);
    const bool forks = Platform::folderMayHoldForks(sourcePath);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QFileInfo &entry = entries[i];
        if (stopRequested)
            return;
        if (!entry.isReadable())
            continue; // also a link whose target is missing
        const QString entryName = entry.fileName();
        if (entry.isDir()) {
            if (entryName != QLatin1String(".") && entryName != QLatin1String(".."))
                copyDirectory(QDir(entry.absoluteFilePath()), QDir(folder));
        } else if (entry.isSymLink() && !isAliasFile(entry.filePath())) {
            makeSymlink(symbolicLinkText(entry.filePath()), folder + QLatin1Char('/') + entryName);
        } else {
            if (i + 1 < entries.size())
                readSoon(entries[i + 1]);
            forkLookup = forks;
            copyFile(entry.filePath(), folder + QLatin1Char('/') + entryName);
        }
    }
}

void FileCopyThread::releaseFiles()
{
    sourceFile.reset();
    destFile.reset();
}

void FileCopyThread::copyFile(const QString &from, const QString &to)
{
    const QString fileName = lastComponent(from);
    if (bytesTotal != 0)
        postProgress(bytesCopied, fileName);

    // Only regular files hold data of their own. A pipe, a device or a
    // socket is not read: opening a pipe without writer would never return,
    // and a device may never end.
    struct stat status;
    if (::stat(nativePath(from).constData(), &status) != 0) {
        recordError(from, QObject::tr("Could not open file for reading: %1").arg(systemErrorText(errno)));
        return;
    }
    const bool regular = S_ISREG(status.st_mode);
    int input = -1;
    if (regular) {
        sourceFile = openFile(from, QIODevice::ReadOnly);
        if (!sourceFile || ::fstat(sourceFile->handle(), &status) != 0) {
            recordError(from, QObject::tr("Could not open file for reading: %1").arg(systemErrorText(errno)));
            releaseFiles();
            return;
        }
        input = sourceFile->handle();
        ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(input, 0, readAheadBytes, POSIX_FADV_WILLNEED);
    }

    destFile = openFile(to, QIODevice::WriteOnly | QIODevice::Truncate);
    if (!destFile) {
        recordError(from, QObject::tr("Could not open file for writing: %1").arg(systemErrorText(errno)));
        releaseFiles();
        return;
    }
    const int output = destFile->handle();

    // A partial copy that failed is removed, so that the backup never holds
    // a cut-off file that looks whole (and its room goes to the next files).
    const auto fail = [&](const char *message, int errnum) {
        recordError(from, QObject::tr(message).arg(systemErrorText(errnum)));
        releaseFiles();
        ::unlink(nativePath(to).constData());
    };

    // Up to the size the file had when opened: one that grows meanwhile
    // cannot keep the copy going.
    const quint64 size = regular ? quint64(status.st_size) : 0;
    quint64 offset = 0;
    quint64 blocks = 0;
    char buffer[blockSize];
    while (offset < size) {
        PauseGate::Step step(pauseMutex);
        if (stopRequested) {
            releaseFiles(); // the partial copy stays until cancel() removes the folder
            return;
        }
        const ssize_t got = readSome(input, buffer, sizeof buffer);
        if (got < 0) {
            const int errnum = errno;
            step.leave();
            fail(QT_TR_NOOP("Could not read file: %1"), errnum);
            return;
        }
        if (got == 0)
            break; // shorter than it was
        if (!writeAll(output, buffer, size_t(got))) {
            const int errnum = errno;
            step.leave();
            fail(QT_TR_NOOP("Could not write file: %1"), errnum);
            return;
        }
        step.leave();
        offset += quint64(got);
        ++blocks;
        if (blocks % blocksPerStep == 0) {
            ::posix_fadvise(input, off_t(offset) + readAheadBytes - stepBytes, stepBytes,
                            POSIX_FADV_WILLNEED);
            ::sync_file_range(output, off_t(offset) - stepBytes, stepBytes, SYNC_FILE_RANGE_WRITE);
        }
        if (blocks % blocksPerEvent == 0 && bytesTotal != 0)
            postProgress(bytesCopied + blocks * quint64(blockSize), fileName);
    }

    const bool withFork = regular && forkLookup && hasResourceFork(from);
    if (!withFork)
        keepModeAndTimes(output, status);
    if (!syncFile(output)) {
        fail(QT_TR_NOOP("Could not write file: %1"), errno);
        return;
    }
    bytesCopied += size;

    if (withFork) {
        const quint64 fork = forkSize(from);
        bool copied;
        {
            PauseGate::Step step(pauseMutex);
            copied = copyResourceFork(sourceFile.get(), destFile.get());
        }
        if (!copied)
            recordError(from, QObject::tr("Error copying file resources. You may have to "
                                          "reformat your destination volume to HFS+."));
        bytesCopied += fork;
        releaseFiles();
        keepModeAndTimes(to, status);
    }
    releaseFiles();
}

bool hasResourceFork(const QString &path)
{
    struct stat status;
    if (::stat(nativePath(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return forkSize(path) != 0;
}

bool copyResourceFork(QFile *source, QFile *dest)
{
    const QString sourcePath = source->fileName();
    const QString destPath = dest->fileName();
    source->close();
    dest->close();
    source->setFileName(Platform::resourceForkPath(sourcePath));
    dest->setFileName(Platform::resourceForkPath(destPath));

    if (!openOn(*source, QIODevice::ReadOnly)
        || !openOn(*dest, QIODevice::WriteOnly | QIODevice::Truncate))
        return false; // copyFile closes whatever is open
    if (!copyStream(source->handle(), dest->handle()) || !syncFile(dest->handle()))
        return false;
    source->close();
    dest->close();

    // The catalog information: Finder information and permission bits.
    QByteArray finderInfo;
    if (Platform::readFinderInfo(sourcePath, &finderInfo)
        && !Platform::writeFinderInfo(destPath, finderInfo))
        return false;
    struct stat status;
    if (::stat(nativePath(sourcePath).constData(), &status) != 0)
        return false;
    return ::chmod(nativePath(destPath).constData(), status.st_mode & 07777) == 0;
}
