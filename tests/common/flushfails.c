/* libflushfails: preloaded into a test process, it makes a disk that fails.
 *
 * - Every flush of a file or folder whose name holds "flush-fails" fails
 *   with EIO, without flushing, as a disk that cannot write it would:
 *   fsync(), fdatasync() and a sync_file_range() that waits. One whose name
 *   holds "commit-fails" has its data written, but fsync() and fdatasync()
 *   fail: the disk cannot write its metadata. Everything else is flushed as
 *   usual.
 * - As the kernel reports a write-back error once per open file
 *   description, a "flush-fails" file's flush fails only the first time
 *   through a descriptor; later ones through it return 0, writing nothing.
 * - syncfs() fails with EIO while the process holds such a file or folder
 *   open; and while TOLVA_SYNCFS_FAILS is set, once through each open file
 *   description, as the kernel tells another program's failed write to the
 *   same disk.
 * - TOLVA_JOURNAL_ABORT_AFTER=n makes the n-th syncfs() and every flush
 *   after it fail with EIO, as a journal aborted mid-copy does (the writes
 *   and renames themselves still pass). The syncs count from the first
 *   flush that sees the value; one that sees another value or none starts
 *   the count anew.
 * - TOLVA_SHUTDOWN_AFTER=n answers as a shut-down XFS does from the n-th
 *   syncfs() on: that one and every later one, and every flush of a file,
 *   fail with EIO, while each flush of a folder returns 0, flushing
 *   nothing. It counts as TOLVA_JOURNAL_ABORT_AFTER does.
 * - TOLVA_FLUSH_DELAY_MS=n makes every flush take n milliseconds longer, as
 *   a slow disk does: fsync(), fdatasync(), syncfs(), and a
 *   sync_file_range() that waits for the end of the write-back.
 *   TOLVA_SYNCFS_DELAY_MS=n makes a syncfs() take n milliseconds longer
 *   still, as one that writes much does.
 * - While the file named by TOLVA_FLUSH_GATE exists, every flush waits, as
 *   on a disk that does not keep up; after 20 s it goes on all the same,
 *   so that a test that forgets its gate fails instead of hanging.
 * - TOLVA_FLUSH_LOG=path appends one line for every flush as it begins:
 *   "f " or "d " (file or folder; a write-back that waits for its end counts
 *   as a file's flush) or "s " (a sync of the file system that holds the
 *   path), then the path.
 * - While TOLVA_REMOVE_FAILS is set, unlinkat() of a name holding
 *   "remove-fails" fails with EROFS, as on a disk turned read-only.
 * - While TOLVA_NO_RENAME2 is set, renameat2() with flags fails with EINVAL,
 *   and while TOLVA_NO_LINK is set, linkat() fails with EPERM, as on file
 *   systems (FUSE, some drivers) that cannot do them.
 *
 * The variables are read at every call, so a test may change them between
 * runs. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static ssize_t pathOf(int descriptor, char *path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, size - 1);
    if (length >= 0)
        path[length] = 0;
    return length;
}

static void logFlush(int descriptor, const char *path, char kind)
{
    const char *log = getenv("TOLVA_FLUSH_LOG");
    if (!log || !*log)
        return;
    struct stat status;
    if (!kind)
        kind = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) ? 'd' : 'f';
    char line[4200];
    const int length = snprintf(line, sizeof line, "%c %s\n", kind, path);
    const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    /* One write of the whole line: lines of concurrent flushes never mix. */
    if (write(file, line, (size_t)length) < 0) {
    }
    close(file);
}

static void delayBy(const char *variable)
{
    const char *delay = getenv(variable);
    const long ms = delay ? atol(delay) : 0;
    if (ms <= 0)
        return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

static int nameHolds(const char *path, const char *mark)
{
    const char *name = strrchr(path, '/');
    return strstr(name ? name + 1 : path, mark) != NULL;
}

static void delayFlush(void)
{
    delayBy("TOLVA_FLUSH_DELAY_MS");
}

static void waitAtGate(void)
{
    const char *gate = getenv("TOLVA_FLUSH_GATE");
    if (!gate || !*gate)
        return;
    const struct timespec step = {0, 2000000L};
    for (int waited = 0; waited < 10000 && access(gate, F_OK) == 0; ++waited)
        nanosleep(&step, NULL);
}

struct Path {
    char text[4096]; /* empty where the descriptor has none */
};

static struct Path pathOrEmpty(int descriptor)
{
    const int saved = errno;
    struct Path path;
    if (pathOf(descriptor, path.text, sizeof path.text) < 0)
        path.text[0] = 0;
    errno = saved;
    return path;
}

/* The start of every flush: logged (kind 0: a file's or a folder's, as it
 * is), then delayed, by syncfsDelay too (or NULL), and held at the gate;
 * gives the path flushed. */
static struct Path beginFlush(int descriptor, char kind, const char *syncfsDelay)
{
    const int saved = errno;
    const struct Path path = pathOrEmpty(descriptor);
    if (path.text[0])
        logFlush(descriptor, path.text, kind);
    delayFlush();
    if (syncfsDelay)
        delayBy(syncfsDelay);
    waitAtGate();
    errno = saved;
    return path;
}

/* Nothing of it reaches the disk. */
static int cannotFlush(const char *path)
{
    return nameHolds(path, "flush-fails");
}

/* Its data may, but fsync() and fdatasync() fail. */
static int cannotCommit(const char *path)
{
    return cannotFlush(path) || nameHolds(path, "commit-fails");
}

static int failWith(int error)
{
    errno = error;
    return -1;
}

/* The syncs counted towards a failure that comes at the n-th of them. */
struct SyncCount {
    const char *variable; /* where n is */
    char counting[32]; /* the value the count is for */
    long syncs;
};

static struct SyncCount journalAbort = {"TOLVA_JOURNAL_ABORT_AFTER", "", 0};
static struct SyncCount xfsShutdown = {"TOLVA_SHUTDOWN_AFTER", "", 0};

/* Whether the failure has come by this flush; a sync counts towards it. */
static int failedBy(struct SyncCount *count, int isSync)
{
    static pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
    const int saved = errno;
    const char *after = getenv(count->variable);
    pthread_mutex_lock(&guard);
    if (!after || strcmp(after, count->counting) != 0) {
        snprintf(count->counting, sizeof count->counting, "%s", after ? after : "");
        count->syncs = 0;
    }
    if (isSync)
        ++count->syncs;
    const long failsAt = atol(count->counting);
    const int failed = failsAt > 0 && count->syncs >= failsAt;
    pthread_mutex_unlock(&guard);
    errno = saved;
    return failed;
}

static int journalAborted(int isSync)
{
    return failedBy(&journalAbort, isSync);
}

static int shutDown(int isSync)
{
    return failedBy(&xfsShutdown, isSync);
}

static int isFolder(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

/* A flush of a file the disk cannot write: EIO the first time through
 * its open file description, then 0 with nothing written. The mark that
 * the error was reported is the description's I/O signal (F_SETSIG, unused
 * without O_ASYNC): it goes with the description, to a dup() too, and a
 * file opened anew starts without it. */
static int reportOnce(int descriptor)
{
    if (fcntl(descriptor, F_GETSIG) == SIGIO)
        return 0;
    fcntl(descriptor, F_SETSIG, SIGIO);
    return failWith(EIO);
}

/* A flush of fsync()'s kind by next, or its failure. */
static int flushOrFail(int descriptor, const char *path, int (*next)(int))
{
    if (journalAborted(0))
        return failWith(EIO);
    if (shutDown(0))
        return isFolder(descriptor) ? 0 : failWith(EIO);
    if (cannotFlush(path))
        return reportOnce(descriptor);
    return cannotCommit(path) ? failWith(EIO) : next(descriptor);
}

/* Whether the process holds a file or folder open that the disk cannot
 * write. */
static int holdsUnwritable(void)
{
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    int holds = 0;
    const struct dirent *entry;
    while (!holds && (entry = readdir(folder)) != NULL) {
        char path[4096];
        if (entry->d_name[0] == '.' || pathOf(atoi(entry->d_name), path, sizeof path) < 0)
            continue;
        holds = cannotCommit(path);
    }
    closedir(folder);
    return holds;
}

/* ISO C has no cast from dlsym's object pointer to a function pointer. */
static void lookUpAs(void *next, size_t size, const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    memcpy(next, &symbol, size);
}
#define lookUp(next, name) lookUpAs((next), sizeof *(next), (name))

int fsync(int descriptor)
{
    static int (*next)(int);
    if (!next)
        lookUp(&next, "fsync");
    return flushOrFail(descriptor, beginFlush(descriptor, 0, NULL).text, next);
}

int fdatasync(int descriptor)
{
    static int (*next)(int);
    if (!next)
        lookUp(&next, "fdatasync");
    return flushOrFail(descriptor, beginFlush(descriptor, 0, NULL).text, next);
}

int sync_file_range(int descriptor, off_t offset, off_t length, unsigned int flags)
{
    static int (*next)(int, off_t, off_t, unsigned int);
    if (!next)
        lookUp(&next, "sync_file_range");
    if ((flags & (SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER)) && (journalAborted(0) || shutDown(0)))
        return failWith(EIO);
    if (flags & SYNC_FILE_RANGE_WAIT_AFTER) {
        if (cannotFlush(beginFlush(descriptor, 'f', NULL).text))
            return reportOnce(descriptor);
    } else if ((flags & SYNC_FILE_RANGE_WAIT_BEFORE) && cannotFlush(pathOrEmpty(descriptor).text)) {
        return reportOnce(descriptor); /* no flush of its own: neither logged nor delayed */
    }
    return next(descriptor, offset, length, flags);
}

int syncfs(int descriptor)
{
    static int (*next)(int);
    if (!next)
        lookUp(&next, "syncfs");
    beginFlush(descriptor, 's', "TOLVA_SYNCFS_DELAY_MS");
    const int saved = errno;
    const int aborted = journalAborted(1);
    const int fails = shutDown(1) || aborted || holdsUnwritable();
    errno = saved;
    if (fails)
        return failWith(EIO);
    if (getenv("TOLVA_SYNCFS_FAILS") != NULL)
        return reportOnce(descriptor) == 0 ? next(descriptor) : -1;
    return next(descriptor);
}

int unlinkat(int folder, const char *name, int flags)
{
    static int (*next)(int, const char *, int);
    if (!next)
        lookUp(&next, "unlinkat");
    if (getenv("TOLVA_REMOVE_FAILS") && strstr(name, "remove-fails")) {
        errno = EROFS;
        return -1;
    }
    return next(folder, name, flags);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static int (*next)(int, const char *, int, const char *, unsigned int);
    if (!next)
        lookUp(&next, "renameat2");
    if (flags != 0 && getenv("TOLVA_NO_RENAME2")) {
        errno = EINVAL;
        return -1;
    }
    return next(fromFolder, from, toFolder, to, flags);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    static int (*next)(int, const char *, int, const char *, int);
    if (!next)
        lookUp(&next, "linkat");
    if (getenv("TOLVA_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    return next(fromFolder, from, toFolder, to, flags);
}
