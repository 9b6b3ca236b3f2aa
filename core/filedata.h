#pragma once

#include "pausegate.h"
#include "writebehind.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

// Reading and writing open descriptors for the copy engine: the system
// calls retried after a signal, the data copy that keeps holes, and the
// hints that keep the disk busy.

ssize_t readSome(int descriptor, char *buffer, size_t size);
ssize_t readAt(int descriptor, char *buffer, size_t size, quint64 offset);
// Writes all of buffer; false with errno set when the file takes no more.
// At a given offset when offset is not negative.
bool writeAll(int descriptor, const char *buffer, size_t size, qint64 offset = -1);
bool syncFile(int descriptor);
// Copies one open file's bytes into another through one block-sized buffer.
bool copyStream(int from, int to);

// Asks the system to start reading a file that the copy will reach soon, so
// that its data comes in while the current file is flushed.
void readSoon(int folder, const char *name, const struct stat &status);

// The next stretch of data at or after offset, up to size: [start, *end).
// Where the file system cannot tell holes from data, all of it is data.
quint64 nextData(int descriptor, quint64 offset, quint64 size, quint64 *end);

// True when the open file still has the size and change time it had when
// opened as opened.
bool sameContentsAsOpened(int descriptor, const struct stat &opened);

// A backup restores what was there: the copy gets the source's permission
// bits and times, once nothing more is written to it.
void keepModeAndTimes(int descriptor, const struct stat &source);
void keepModeAndTimes(const QString &to, const struct stat &source);

enum class DataCopy { Done, Stopped, Shorter, ReadFailed, WriteFailed };

// copyData() keeps the disk at most about this far behind its writes: no
// more of a file it copied is still to be written back when it returns.
constexpr quint64 writeBehindBytes = WriteBehind::mostBytes + WriteBehind::stepBytes;

// Copies the first size bytes of input to output, a new file, each block
// under gate and not after stop; holes are passed over and stay holes.
// writeBehind keeps the disk busy meanwhile; a write error that shows while
// the disk catches up is a WriteFailed as well. progress, unless empty,
// hears the bytes done in the file every so many blocks. On ReadFailed and
// WriteFailed *errnum says why.
DataCopy copyData(int input, int output, quint64 size, PauseGate &gate,
                  const std::atomic<bool> &stop, WriteBehind &writeBehind,
                  const std::function<void(quint64)> &progress, int *errnum);
