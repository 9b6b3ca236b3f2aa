/*
 * Holds the copy engine's descriptor helpers: reads, writes and fsync are retried when a signal
 * interrupts them, and posix_fadvise hints start reading ahead of the copy. copyData() drives a
 * file's copy: nextData() finds each stretch of data so that holes are skipped, each read and
 * write pair runs under the pause gate and checks the stop flag first, and after every stepBytes
 * of data WriteBehind is told how far the output has been written. Progress is reported in whole
 * multiples of 64 blocks.
 */
#include "filedata.h"

#include "platform/handles.h"
#include "platform/shownpath.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 blockSize = 8192;
constexpr quint64 blocksPerEvent = 64;
// Each step under the gate moves this many blocks at once: a system call
// for each block costs the copy more time than the disk takes to write it.
constexpr quint64 blocksPerRead = 16;
constexpr quint64 blocksPerStep = WriteBehind::stepBytes / quint64(blockSize);
// 128 << 20 is 128 MiB, the window each read-ahead hint covers.
constexpr off_t readAheadBytes = off_t(128) << 20;

} // namespace

ssize_t readSome(int descriptor, char *buffer, size_t size)
{
    ssize_t got;
    do
        got = ::read(descriptor, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t readAt(int descriptor, char *buffer, size_t size, quint64 offset)
{
    ssize_t got;
    do
        got = ::pread(descriptor, buffer, size, off_t(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

bool writeAll(int descriptor, const char *buffer, size_t size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = offset < 0 ? ::write(descriptor, buffer, size)
                                           : ::pwrite(descriptor, buffer, size, off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing would loop forever; it is reported as a full disk instead.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        buffer += written;
        size -= size_t(written);
        if (offset >= 0)
            offset += written;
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

void readSoon(int folder, const char *name, const struct stat &status)
{
    if (!S_ISREG(status.st_mode))
        return;
    const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
    const Platform::Handle file = Platform::openForReading(folder, bytes, false);
    if (file)
        ::posix_fadvise(file.get(), 0, readAheadBytes, POSIX_FADV_WILLNEED);
}

quint64 nextData(int descriptor, quint64 offset, quint64 size, quint64 *end)
{
    *end = size;
    const off_t data = ::lseek(descriptor, off_t(offset), SEEK_DATA);
    // Any other failure, such as a file system without SEEK_DATA, returns offset with *end at
    // size, so everything left is copied as data.
    if (data < 0)
        return errno == ENXIO ? size : offset; // ENXIO: only a hole is left
    if (quint64(data) >= size)
        return size;
    const off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
    // A hole at or past size leaves *end at size. For example, with size 100000, data at 40960 and
    // a hole at 81920, this returns 40960 and sets *end to 81920.
    if (hole > data && quint64(hole) < size)
        *end = quint64(hole);
    return quint64(data);
}

bool sameContentsAsOpened(int descriptor, const struct stat &opened)
{
    struct stat now;
    // The change time moves on any write or metadata change, so this also catches a rewrite that
    // keeps the size.
    return ::fstat(descriptor, &now) == 0 && now.st_size == opened.st_size
        && now.st_ctim.tv_sec == opened.st_ctim.tv_sec
        && now.st_ctim.tv_nsec == opened.st_ctim.tv_nsec;
}

void keepModeAndTimes(int descriptor, const struct stat &source)
{
    ::fchmod(descriptor, source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(descriptor, times);
}

void keepModeAndTimes(const QString &to, const struct stat &source)
{
    const QByteArray path = Platform::nativePath(to);
    ::chmod(path.constData(), source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

DataCopy copyData(int input, int output, quint64 size, PauseGate &gate,
                  const std::atomic<bool> &stop, WriteBehind &writeBehind,
                  const std::function<void(quint64)> &progress, int *errnum)
{
    writeBehind.startFile();
    ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(input, 0, readAheadBytes, POSIX_FADV_WILLNEED);
    // Up to the size the file had when opened: one that grows meanwhile
    // cannot keep the copy going. Holes are passed over and stay holes;
    // they count as the blocks they span.
    quint64 offset = 0;
    quint64 blocks = 0;
    quint64 dataBlocks = 0;
    char buffer[blocksPerRead * blockSize];
    while (offset < size) {
        quint64 dataEnd;
        const quint64 data = nextData(input, offset, size, &dataEnd);
        // A file with holes gets its size first, so that every stretch is
        // written inside its end: XFS fills the holes behind writes past the
        // end with the blocks it allocates ahead of them.
        if (offset == 0 && (data > 0 || dataEnd < size) && ::ftruncate(output, off_t(size)) != 0) {
            *errnum = errno;
            return DataCopy::WriteFailed;
        }
        if (data > offset) {
            const quint64 before = blocks;
            offset = data;
            blocks = (offset + blockSize - 1) / blockSize;
            // Jumping over a hole can cross a 64-block mark. For example, data starting at 1048576
            // sets blocks to 128 and reports 1048576.
            if (blocks / blocksPerEvent > before / blocksPerEvent && progress)
                progress(blocks * quint64(blockSize));
        }
        while (offset < dataEnd) {
            // The step covers only one read and its write, and leave() ends it before the
            // bookkeeping, so pause() waits for at most this one chunk.
            PauseGate::Step step(gate);
            if (stop)
                return DataCopy::Stopped;
            const ssize_t got = readAt(input, buffer, size_t(qMin<quint64>(sizeof buffer, dataEnd - offset)), offset);
            if (got < 0) {
                *errnum = errno;
                return DataCopy::ReadFailed;
            }
            if (got == 0)
                return DataCopy::Shorter;
            if (!writeAll(output, buffer, size_t(got), qint64(offset))) {
                *errnum = errno;
                return DataCopy::WriteFailed;
            }
            step.leave();
            offset += quint64(got);
            // This rounds up, so a 100-byte tail counts as one block.
            const quint64 read = (quint64(got) + blockSize - 1) / blockSize;
            blocks += read;
            dataBlocks += read;
            // Only written data counts here, not holes. Each time another stepBytes has been
            // written, read-ahead is asked for the stretch at the window's far end, and
            // WriteBehind may start flushing.
            if (dataBlocks / blocksPerStep > (dataBlocks - read) / blocksPerStep) {
                ::posix_fadvise(input, off_t(offset) + readAheadBytes - off_t(WriteBehind::stepBytes),
                                off_t(WriteBehind::stepBytes), POSIX_FADV_WILLNEED);
                if (!writeBehind.stepWritten(output, offset)) {
                    *errnum = errno;
                    return DataCopy::WriteFailed;
                }
            }
            // An event on every 64th block, as if the blocks came one by one.
            if (blocks / blocksPerEvent > (blocks - read) / blocksPerEvent && progress)
                progress(blocks / blocksPerEvent * blocksPerEvent * quint64(blockSize));
        }
    }
    return DataCopy::Done;
}
