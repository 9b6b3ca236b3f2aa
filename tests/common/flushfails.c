/* libflushfails: preloaded into a test process, it fails fsync() and
 * fdatasync() of every file whose name holds "flush-fails" with EIO, as a
 * disk that cannot write that file would, without flushing it. Everything
 * else is flushed as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int failsHere(int descriptor)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0)
        return 0;
    path[length] = 0;
    const char *name = strrchr(path, '/');
    return strstr(name ? name + 1 : path, "flush-fails") != NULL;
}

/* ISO C has no cast from dlsym's object pointer to a function pointer. */
static void lookUp(int (**next)(int), const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    memcpy(next, &symbol, sizeof *next);
}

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
