/* usbdiskfs <mount folder> <image file> [flush ms] [MB/s] [power-cut]
 *
 * A disk that behaves like a USB one, for a loop device to sit on. The
 * folder holds three files:
 *   disk     the image file's bytes, to back the loop device
 *   stats    "flushes N" and "cut 0|1", a line each
 *   control  takes "cut" (the power goes now), "cut N" (the power goes
 *            once N more flushes are done) or "fail N MS" (once N more
 *            flushes are done, every flush fails with EIO for MS
 *            milliseconds, writing nothing of the cache)
 *
 * The disk serves one request at a time, as a USB mass-storage device does:
 * reads and writes move at most the given MB/s (0: unlimited), and each
 * flush (the loop device turns a device flush into an fsync of its backing
 * file) takes the given milliseconds more.
 *
 * With "power-cut", written data stays in a volatile cache here until the
 * next flush writes it into the image file. When the power goes, that
 * cache is lost and every later request fails with EIO: the image file then
 * holds exactly what the disk had been asked to keep.
 *
 * Runs in the foreground until the folder is unmounted (fusermount3 -u);
 * tests/common/usb-disk.sh sets up the whole disk around it.
 */
#define _GNU_SOURCE
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { cacheBlock = 4096 };

static int image = -1;
static off_t imageSize;
static double flushSeconds;
static double bytesPerSecond; /* 0: no limit */
static int powerCut;

static uint64_t flushes;
static int cut;
static int64_t flushesBeforeCut = -1; /* -1: no cut planned */
static int64_t flushesBeforeFailing = -1; /* -1: no failure planned */
static double failingFor, failingUntil;

/* ---- the device's time: one request after the other ---- */

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double busyUntil;

static void sleepUntil(double when)
{
    const double left = when - now();
    if (left <= 0)
        return;
    struct timespec wait = {(time_t)left, (long)((left - (double)(time_t)left) * 1e9)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

/* The device is busy for this long after what it was doing before. */
static void occupy(double seconds)
{
    const double start = busyUntil > now() ? busyUntil : now();
    busyUntil = start + seconds;
    sleepUntil(busyUntil);
}

static void transfer(size_t bytes)
{
    if (bytesPerSecond > 0)
        occupy((double)bytes / bytesPerSecond);
}

/* ---- the volatile cache of power-cut mode: 4 KiB blocks by number ---- */

struct CachedBlock {
    int64_t number; /* -1: free slot */
    unsigned char *data;
};

static struct CachedBlock *cache;
static size_t cacheSlots, cacheUsed;

static size_t slotOf(int64_t number, size_t slots)
{
    return (size_t)((uint64_t)number * 0x9E3779B97F4A7C15ull >> 20) & (slots - 1);
}

static struct CachedBlock *findSlot(struct CachedBlock *table, size_t slots, int64_t number)
{
    size_t i = slotOf(number, slots);
    while (table[i].number != -1 && table[i].number != number)
        i = (i + 1) & (slots - 1);
    return &table[i];
}

static void growCache(void)
{
    const size_t slots = cacheSlots ? cacheSlots * 2 : 1024;
    struct CachedBlock *table = malloc(slots * sizeof *table);
    if (!table) {
        perror("usbdiskfs");
        exit(1);
    }
    for (size_t i = 0; i < slots; ++i)
        table[i].number = -1;
    for (size_t i = 0; i < cacheSlots; ++i) {
        if (cache[i].number != -1)
            *findSlot(table, slots, cache[i].number) = cache[i];
    }
    free(cache);
    cache = table;
    cacheSlots = slots;
}

static struct CachedBlock *cachedBlock(int64_t number)
{
    if (!cacheSlots)
        return NULL;
    struct CachedBlock *slot = findSlot(cache, cacheSlots, number);
    return slot->number == number ? slot : NULL;
}

/* Reads what the image file holds, zeros past its end. */
static void readImage(unsigned char *buffer, size_t size, off_t offset)
{
    memset(buffer, 0, size);
    while (size > 0) {
        const ssize_t got = pread(image, buffer, size, offset);
        if (got <= 0)
            return;
        buffer += got;
        size -= (size_t)got;
        offset += got;
    }
}

static unsigned char *blockToWrite(int64_t number)
{
    struct CachedBlock *slot = cachedBlock(number);
    if (slot)
        return slot->data;
    if (2 * (cacheUsed + 1) > cacheSlots)
        growCache();
    slot = findSlot(cache, cacheSlots, number);
    slot->number = number;
    slot->data = malloc(cacheBlock);
    if (!slot->data) {
        perror("usbdiskfs");
        exit(1);
    }
    readImage(slot->data, cacheBlock, (off_t)number * cacheBlock);
    ++cacheUsed;
    return slot->data;
}

static int writeImage(const unsigned char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t put = pwrite(image, data, size, offset);
        if (put < 0)
            return -errno;
        data += put;
        size -= (size_t)put;
        offset += put;
    }
    return 0;
}

static void emptyCache(void)
{
    for (size_t i = 0; i < cacheSlots; ++i) {
        if (cache[i].number != -1)
            free(cache[i].data);
        cache[i].number = -1;
    }
    cacheUsed = 0;
}

/* What the cache holds goes into the image file. */
static int writeCacheBack(void)
{
    int result = 0;
    for (size_t i = 0; i < cacheSlots && result == 0; ++i) {
        if (cache[i].number != -1)
            result = writeImage(cache[i].data, cacheBlock, (off_t)cache[i].number * cacheBlock);
    }
    emptyCache();
    return result;
}

static void losePower(void)
{
    emptyCache();
    cut = 1;
}

/* ---- the disk file ---- */

/* A request's range cut at the cache's block boundaries: the piece that
 * lies in block number, at within in it, done bytes into the request. */
struct Piece {
    off_t offset;
    size_t size, done;
    int64_t number;
    size_t within, length;
};

static struct Piece pieceFrom(struct Piece piece)
{
    const off_t at = piece.offset + (off_t)piece.done;
    piece.number = at / cacheBlock;
    piece.within = (size_t)(at % cacheBlock);
    piece.length = cacheBlock - piece.within;
    if (piece.length > piece.size - piece.done)
        piece.length = piece.size - piece.done;
    return piece;
}

static struct Piece firstPiece(off_t offset, size_t size)
{
    const struct Piece first = {offset, size, 0, 0, 0, 0};
    return pieceFrom(first);
}

static struct Piece nextPiece(struct Piece piece)
{
    piece.done += piece.length;
    return pieceFrom(piece);
}

static int readDisk(char *buffer, size_t size, off_t offset)
{
    if (offset >= imageSize)
        return 0;
    if ((off_t)size > imageSize - offset)
        size = (size_t)(imageSize - offset);
    transfer(size);
    readImage((unsigned char *)buffer, size, offset);
    for (struct Piece piece = firstPiece(offset, size); piece.length; piece = nextPiece(piece)) {
        const struct CachedBlock *slot = cachedBlock(piece.number);
        if (slot)
            memcpy(buffer + piece.done, slot->data + piece.within, piece.length);
    }
    return (int)size;
}

static int writeDisk(const char *buffer, size_t size, off_t offset)
{
    if (offset >= imageSize)
        return -ENOSPC;
    if ((off_t)size > imageSize - offset)
        size = (size_t)(imageSize - offset);
    transfer(size);
    if (!powerCut) {
        const int result = writeImage((const unsigned char *)buffer, size, offset);
        return result < 0 ? result : (int)size;
    }
    for (struct Piece piece = firstPiece(offset, size); piece.length; piece = nextPiece(piece))
        memcpy(blockToWrite(piece.number) + piece.within, buffer + piece.done, piece.length);
    return (int)size;
}

/* A discard or a zeroed range (mkfs clears the disk and the inode tables
 * this way) is a command that moves no data, and it is kept at once: only
 * mkfs and the kernel's own clearing of unused tables send them, never a
 * copy. What the cache holds of the range is cleared too. */
static int zeroDisk(off_t offset, off_t length)
{
    if (offset >= imageSize)
        return 0;
    if (length > imageSize - offset)
        length = imageSize - offset;
    for (size_t i = 0; i < cacheSlots; ++i) {
        if (cache[i].number == -1)
            continue;
        const off_t start = (off_t)cache[i].number * cacheBlock;
        const off_t from = start > offset ? start : offset;
        const off_t to = start + cacheBlock < offset + length ? start + cacheBlock : offset + length;
        if (from < to)
            memset(cache[i].data + (from - start), 0, (size_t)(to - from));
    }
    return fallocate(image, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) == 0 ? 0 : -errno;
}

static int flushDisk(void)
{
    occupy(flushSeconds);
    if (flushesBeforeFailing == 0) {
        flushesBeforeFailing = -1;
        failingUntil = now() + failingFor;
    }
    if (now() < failingUntil)
        return -EIO;
    if (flushesBeforeFailing > 0)
        --flushesBeforeFailing;
    ++flushes;
    const int result = powerCut ? writeCacheBack() : 0;
    if (flushesBeforeCut > 0 && --flushesBeforeCut == 0)
        losePower();
    return result;
}

/* ---- the control and stats files ---- */

static int statsText(char *text, size_t size)
{
    return snprintf(text, size, "flushes %llu\ncut %d\n", (unsigned long long)flushes, cut);
}

static int command(const char *text, size_t size)
{
    char line[64];
    if (size >= sizeof line)
        return -EINVAL;
    memcpy(line, text, size);
    line[size] = 0;
    long after = 0;
    if (strcmp(line, "cut") == 0 || strcmp(line, "cut\n") == 0) {
        if (!powerCut)
            return -EINVAL;
        losePower();
        return (int)size;
    }
    if (sscanf(line, "cut %ld", &after) == 1 && after > 0 && powerCut) {
        flushesBeforeCut = after;
        return (int)size;
    }
    long ms = 0;
    if (sscanf(line, "fail %ld %ld", &after, &ms) == 2 && after >= 0 && ms > 0) {
        flushesBeforeFailing = after;
        failingFor = (double)ms / 1000;
        return (int)size;
    }
    return -EINVAL;
}

/* ---- the file system ---- */

static void *diskInit(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    (void)conn;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    /* Every request of the loop device comes here, none is answered from a
     * page cache of the kernel's. */
    cfg->direct_io = 1;
    return NULL;
}

static int diskGetattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    st->st_nlink = 1;
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
    } else if (strcmp(path, "/disk") == 0) {
        st->st_mode = S_IFREG | 0600;
        st->st_size = imageSize;
    } else if (strcmp(path, "/stats") == 0) {
        st->st_mode = S_IFREG | 0444;
    } else if (strcmp(path, "/control") == 0) {
        st->st_mode = S_IFREG | 0200;
    } else {
        return -ENOENT;
    }
    return 0;
}

static int diskReaddir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, "disk", NULL, 0, 0);
    fill(buf, "stats", NULL, 0, 0);
    fill(buf, "control", NULL, 0, 0);
    return 0;
}

static int diskOpen(const char *path, struct fuse_file_info *fi)
{
    if (strcmp(path, "/disk") != 0 && strcmp(path, "/stats") != 0 && strcmp(path, "/control") != 0)
        return -ENOENT;
    fi->direct_io = 1;
    return 0;
}

static int diskRead(const char *path, char *buf, size_t size, off_t offset,
                    struct fuse_file_info *fi)
{
    (void)fi;
    if (strcmp(path, "/stats") == 0) {
        char text[256];
        const int length = statsText(text, sizeof text);
        if (offset >= length)
            return 0;
        if ((off_t)size > length - offset)
            size = (size_t)(length - offset);
        memcpy(buf, text + offset, size);
        return (int)size;
    }
    if (strcmp(path, "/disk") != 0)
        return -EBADF;
    if (cut)
        return -EIO;
    return readDisk(buf, size, offset);
}

static int diskWrite(const char *path, const char *buf, size_t size, off_t offset,
                     struct fuse_file_info *fi)
{
    (void)fi;
    if (strcmp(path, "/control") == 0)
        return command(buf, size);
    if (strcmp(path, "/disk") != 0)
        return -EBADF;
    if (cut)
        return -EIO;
    return writeDisk(buf, size, offset);
}

static int diskFsync(const char *path, int datasync, struct fuse_file_info *fi)
{
    (void)datasync;
    (void)fi;
    if (strcmp(path, "/disk") != 0)
        return 0;
    if (cut)
        return -EIO;
    return flushDisk();
}

static int diskFallocate(const char *path, int mode, off_t offset, off_t length,
                         struct fuse_file_info *fi)
{
    (void)fi;
    if (strcmp(path, "/disk") != 0)
        return -EBADF;
    if (cut)
        return -EIO;
    if (!(mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)))
        return -EOPNOTSUPP;
    return zeroDisk(offset, length);
}

/* The disk keeps its size; the loop device and mkfs may ask for just that.
 * /control is opened with O_TRUNC (QFile's WriteOnly), which truncates to 0. */
static int diskTruncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    (void)fi;
    if (strcmp(path, "/control") == 0)
        return 0;
    return strcmp(path, "/disk") == 0 && size == imageSize ? 0 : -EPERM;
}

static const struct fuse_operations operations = {
    .init = diskInit,
    .getattr = diskGetattr,
    .readdir = diskReaddir,
    .open = diskOpen,
    .read = diskRead,
    .write = diskWrite,
    .fsync = diskFsync,
    .truncate = diskTruncate,
    .fallocate = diskFallocate,
};

int main(int argc, char *argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: usbdiskfs <mount folder> <image file> [flush ms] [MB/s] [power-cut]\n");
        return 2;
    }
    image = open(argv[2], O_RDWR | O_CLOEXEC);
    struct stat status;
    if (image < 0 || fstat(image, &status) != 0) {
        perror(argv[2]);
        return 1;
    }
    imageSize = status.st_size;
    flushSeconds = argc > 3 ? atof(argv[3]) / 1000 : 0;
    bytesPerSecond = argc > 4 ? atof(argv[4]) * 1e6 : 0;
    powerCut = argc > 5 && strcmp(argv[5], "power-cut") == 0;
    char *fuseArgs[] = {argv[0], "-f", "-s", argv[1], NULL};
    return fuse_main(4, fuseArgs, &operations, NULL);
}
