/* gatedfs <mount folder> <gate file> [size in bytes] [folder name] [changes]
 *
 * A folder that holds one file, held.bin (or one folder of the given name
 * that holds it), and takes as long as the test wants: listing a folder or
 * reading the file waits while the gate file exists. The tests hold the
 * program's walks and copies in the middle this way. Looking entries up
 * never waits, so whoever merely asks whether the folder exists gets an
 * answer. Runs in the foreground until unmounted (fusermount3 -u).
 *
 * With changes, the file changes as a file written by another program does
 * while it is read: the first read after each of the first changes opens
 * (every open where changes is -1) gives the file new bytes and a new
 * change time. Its bytes are all 'g' plus the number of changes so far.
 */
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

static const char *gate;
static off_t heldSize = 1 << 20;
/* The folder that holds held.bin: the root, or one folder inside it. */
static char heldFolder[256] = "/";
static char heldPath[512] = "/held.bin";
static int changesLeft;
static int changes;

static int isInnerFolder(const char *path)
{
    return strcmp(heldFolder, "/") != 0 && strcmp(path, heldFolder) == 0;
}

/* A test that forgets its gate must fail, not hang: after this long the
 * gate gives way for good. */
enum { gateLimitSeconds = 20 };
static int gateGaveWay;

static void waitAtGate(void)
{
    const time_t start = time(NULL);
    while (!gateGaveWay && access(gate, F_OK) == 0) {
        if (time(NULL) - start > gateLimitSeconds) {
            fprintf(stderr, "gatedfs: the gate was held for %d s; opening it\n", gateLimitSeconds);
            gateGaveWay = 1;
        }
        usleep(2000);
    }
}

static void *gatedInit(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    (void)conn;
    /* Every look-up reaches us: nothing is answered from the kernel's cache. */
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int gatedGetattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0 || isInnerFolder(path)) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, heldPath) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = heldSize;
        st->st_blocks = (heldSize + 511) / 512;
        st->st_mtim.tv_sec = st->st_ctim.tv_sec = changes;
        return 0;
    }
    return -ENOENT;
}

static int gatedReaddir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0 && !isInnerFolder(path))
        return -ENOENT;
    waitAtGate();
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, strcmp(path, heldFolder) == 0 ? "held.bin" : heldFolder + 1, NULL, 0, 0);
    return 0;
}

static int gatedOpen(const char *path, struct fuse_file_info *fi)
{
    if (strcmp(path, heldPath) != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    fi->direct_io = 1;
    fi->fh = 0; /* 1 once read */
    return 0;
}

static int gatedRead(const char *path, char *buf, size_t size, off_t offset,
                     struct fuse_file_info *fi)
{
    (void)path;
    waitAtGate();
    if (fi->fh == 0 && changesLeft != 0) {
        ++changes;
        if (changesLeft > 0)
            --changesLeft;
    }
    fi->fh = 1;
    if (offset >= heldSize)
        return 0;
    if ((off_t)size > heldSize - offset)
        size = (size_t)(heldSize - offset);
    memset(buf, 'g' + changes, size);
    return (int)size;
}

static const struct fuse_operations operations = {
    .init = gatedInit,
    .getattr = gatedGetattr,
    .readdir = gatedReaddir,
    .open = gatedOpen,
    .read = gatedRead,
};

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    /* Gone with the test that started it: the kernel then fails every call
     * still waiting here instead of leaving it waiting. */
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    gate = argv[2];
    if (argc > 3)
        heldSize = strtoll(argv[3], NULL, 10);
    if (argc > 4 && argv[4][0] != '\0') {
        snprintf(heldFolder, sizeof heldFolder, "/%s", argv[4]);
        snprintf(heldPath, sizeof heldPath, "%s/held.bin", heldFolder);
    }
    if (argc > 5)
        changesLeft = atoi(argv[5]);
    char *fuseArgs[] = {argv[0], "-f", "-s", argv[1], NULL};
    return fuse_main(4, fuseArgs, &operations, NULL);
}
