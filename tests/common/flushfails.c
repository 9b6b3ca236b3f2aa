/* libflushfails: preloaded into a test process, it makes a disk that fails.
 *
 * - fsync() and fdatasync() of every file or folder whose name holds
 *   "flush-fails" fail with EIO, without flushing, as a disk that cannot
 *   write it would. Everything else is flushed as usual.
 * - TOLVA_FLUSH_DELAY_MS=n makes every flush take n milliseconds longer, as
 *   a slow disk does.
 * - While the file named by TOLVA_FLUSH_GATE exists, every flush waits, as
 *   on a disk that does not keep up; after 20 s it goes on all the same,
 *   so that a test that forgets its gate fails instead of hanging.
 * - TOLVA_FLUSH_LOG=path appends one line for every flush as it begins:
 *   "f " or "d " (file or folder), then the flushed path.
 * - While TOLVA_REMOVE_FAILS is set, unlinkat() of a name holding
 *   "remove-fails" fails with EROFS, as on a disk turned read-only.
 * - While TOLVA_NO_RENAME2 is set, renameat2() with flags fails with EINVAL,
 *   and while TOLVA_NO_LINK is set, linkat() fails with EPERM, as on file
 *   systems (FUSE, some drivers) that cannot do them.
 *
 * The variables are read at every call, so a test may change them between
 * runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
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

static void logFlush(int descriptor, const char *path)
{
    const char *log = getenv("TOLVA_FLUSH_LOG");
    if (!log || !*log)
        return;
    struct stat status;
    const char kind = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) ? 'd' : 'f';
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

static void delayFlush(void)
{
    const char *delay = getenv("TOLVA_FLUSH_DELAY_MS");
    const long ms = delay ? atol(delay) : 0;
    if (ms <= 0)
        return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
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

/* Logs and delays the flush; true when it is to fail. */
static int failsHere(int descriptor)
{
    const int saved = errno;
    char path[4096];
    int fails = 0;
    if (pathOf(descriptor, path, sizeof path) >= 0) {
        logFlush(descriptor, path);
        const char *name = strrchr(path, '/');
        fails = strstr(name ? name + 1 : path, "flush-fails") != NULL;
    }
    delayFlush();
    waitAtGate();
    errno = saved;
    return fails;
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
    if (failsHere(descriptor)) {
        errno = EIO;
        return -1;
    }
    return next(descriptor);
}

int fdatasync(int descriptor)
{
    static int (*next)(int);
    if (!next)
        lookUp(&next, "fdatasync");
    if (failsHere(descriptor)) {
        errno = EIO;
        return -1;
    }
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
