#pragma once

#include "pendingnames.h"
#include "platform/handles.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

// Makes the copies durable on threads of its own while the walk goes on
// writing the next ones, and posts the walk's progress events. Everything it
// is handed is done in the order it was handed over: a file takes its name
// and counts as copied once its data and metadata are durable, every folder
// is durable before finish() returns, and the events come in walk order.
//
// Where one sync of the whole file system makes everything written before
// it durable (Platform::fileSystemSyncIsDurable()), it does that once for
// many files: a device flush costs milliseconds on a USB disk.
// - The write-back thread waits for each file's data to reach the disk,
//   which tells that file's own write error, and gathers the files in
//   batches of up to half the write-ahead bound, 64 MiB, or two seconds'
//   worth.
// - The sync thread makes one batch at a time durable with one sync of the
//   file system and one flush of a file, then names and counts its files in
//   handed-over order. A folder's entries are durable with the batch after
//   the one that named its last entry, the last ones with one more sync at
//   the end.
// - A new name is durable only with the next sync: a file's, and those
//   the walk gives itself (links, special files, files with a resource
//   fork). When a batch's sync fails (another program's failed write on
//   the same disk fails it too, and so do an aborted journal and a
//   shut-down XFS), each of its files and folders gets a flush of its own,
//   so that only the failing ones are removed and reported. Every name
//   made since the last good sync is reported: no later flush of a single
//   folder or file proves it (a shut-down XFS answers each folder's with
//   success).
// Elsewhere (FUSE, ntfs3, ...) the write-back thread flushes, names and
// counts each file in turn, and flushes each folder once all its entries
// are named; where that fails, so are the names made in it.
//
// Either way a file reported so may still show under its name until the
// disk is mounted again: the report tells what the disk may not hold.
//
// Where a failure leaves the disk read-only or shut down, nothing more is
// written: each file handed over is removed with an entry, and
// writesRefused() tells the walk to stop.
//
// An event tells the bytes on the disk by then: those counted, and those of
// files written back that wait for their batch. It waits for the write-back
// of the files handed over before it, never for a batch's sync.
//
// It keeps the run's counts and is their one writer: start() sets them to
// 0, and only the steps change them. What the walk copies itself comes in
// as a counted() step.
//
// Before start() and after finish(), each step is done at once, on the
// caller's thread, with a flush of its own.
class CopyFlusher
{
public:
    // Where the flusher's outcomes go; called on its threads while it runs.
    class Reports
    {
    public:
        // An entry of the copy-error table.
        virtual void recordError(const QString &key, const QString &message) = 0;
        // The hidden name temporary in folder, which is not to stay: a copy
        // that is not kept, or the old name of one that has its own; shown
        // is the path of its final name in the backup. Where it cannot be
        // removed, the entry under key (the file's own) says so.
        virtual void removeLeftover(int folder, const QByteArray &temporary, const QString &shown,
                                    const QString &key) = 0;
        // A progress event: done bytes of the run, the name of the file.
        // Only ever from one thread at a time, in walk order.
        virtual void postProgress(quint64 done, const QString &fileName) = 0;

    protected:
        ~Reports() = default;
    };

    // A file written under a temporary name, still open. folder is held
    // open until the file is named or removed.
    struct File
    {
        Platform::Handle output;
        std::shared_ptr<const Platform::Handle> folder;
        QByteArray temporary; // the name it is written under
        QByteArray name; // the name it gets once durable
        QString shown; // the path of that name in the backup, as shown
    };

    // The write-ahead bound: the most files and folders handed over and not
    // done yet. Each holds a descriptor open until then; the walk waits
    // while there are this many. Fewer where the descriptor limit is low.
    static constexpr int mostFilesWaiting = 8192;

    // stop is read before every file's and folder's flush and every sync.
    CopyFlusher(Reports &reports, const std::atomic<bool> &stop);
    ~CopyFlusher();
    CopyFlusher(const CopyFlusher &) = delete;
    CopyFlusher &operator=(const CopyFlusher &) = delete;

    // A run onto the file system that holds backup, a descriptor that
    // stays open until finish().
    void start(int backup);
    // Does everything handed over and ends the threads.
    void finish();
    // Returns once every file handed over so far is named or removed.
    void drain();

    // Made durable, given its name and counted (size bytes); or removed
    // with an error entry under key when its flush or its rename fails.
    // After a stop it is removed without a flush: nothing counted it yet,
    // and the run ends.
    void file(File written, const QString &key, quint64 size);
    // A folder whose entries are all handed over: once they all have their
    // names it gets the permission bits and times of source, then it is made
    // durable; a failed flush is an entry under key.
    void folder(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                const struct stat &source);
    // An entry that the walk named itself in folder, under key: a link, a
    // special file or a file with a resource fork. It is durable with the
    // next sync, or its folder's flush, and reported where that fails.
    void named(std::shared_ptr<const Platform::Handle> folder, const QString &key);
    // Bytes the walk copied and made durable itself, added to the count.
    void counted(quint64 bytes);
    // A progress event: the bytes on the disk by then, plus doneInFile.
    void progress(quint64 doneInFile, const QString &fileName);

    // Nonzero, the error, once the disk takes no more writes: the walk is
    // to stop.
    int writesRefused() const { return refusal; }

private:
    using Clock = std::chrono::steady_clock;

    struct Step
    {
        enum Kind { File, Folder, Named, Counted, Progress } kind;
        CopyFlusher::File file; // File: the copy; Folder, Named: only its folder
        QString text; // File, Folder, Named: the error key; Progress: the file name shown
        quint64 bytes;
        struct stat source; // Folder: its source folder's status
    };
    // Files written back and folders, waiting for one sync.
    struct Batch
    {
        std::vector<Step> files;
        std::vector<Step> folders;
        std::vector<Step> named;
        quint64 bytes = 0;
        Clock::time_point opened;
        size_t entries() const { return files.size() + folders.size() + named.size(); }
    };

    void hand(Step &&step, std::unique_lock<std::mutex> &locked);
    void waitForRoom(quint64 ahead, std::unique_lock<std::mutex> &locked);

    // The write-back thread, and the caller's when none runs.
    void writeBackAll();
    bool writerHasWork() const;
    void perform(Step &step);
    void keepAlone(Step &step);
    void syncFolderAlone(Step &step);
    bool namesHoldTheWalk() const;
    void writeBack(Step &step);
    void addToBatch(Step &&step);
    void closeBatch();
    void postProgress(const Step &step);

    // The sync thread.
    void syncBatches();
    void syncBatch(Batch &batch);
    int flushedLast(const Batch &batch) const;
    void flushEach(Batch &batch);
    void flushFolder(const Step &folder);
    void nameAll(std::vector<Step> &files);
    void abandon(Batch &batch);
    void dropAll(Batch &batch, const QString &message);

    // Either thread's.
    void name(Step &step, quint64 shown);
    void keepPending(const Step &step);
    void flushNamedFolders();
    void namesLost(const QStringList &keys, int errnum);
    void settleNames(int errnum);
    bool refusedAfter(int errnum);
    void letGoOfFolders(std::size_t before);
    void drop(Step &step, const QString &message);
    void dropWritten(Step &step, const QString &message);
    void finished(Step &step);

    Reports &reports;
    const std::atomic<bool> &stop;
    std::atomic<int> refusal{0};
    int fileSystem = -1;
    bool batched = false; // set for a run before its threads start
    int window = mostFilesWaiting;

    std::mutex lock; // guards everything below but unsynced
    std::condition_variable changed;
    std::deque<Step> steps;
    Batch open; // the write-back thread's
    std::deque<Batch> closed; // waiting for the sync thread
    int waiting = 0; // files and folders handed over and not done, and folders held for names
    int foldersForNames = 0; // held by pending, counted in waiting too
    quint64 bytesAhead = 0; // handed over and not yet written back
    quint64 copied = 0;
    quint64 writtenBack = 0; // in batches, not yet counted
    quint64 mostShown = 0; // the most an event told: a file taken back does not lower it
    bool writing = false;
    bool syncing = false;
    bool draining = false;
    bool closing = false;
    bool writerDone = false;
    std::thread writer;
    std::thread syncer;
    std::vector<Step> unsynced; // the sync thread's: folders whose entries are all named
    // The sync thread's where the run is batched, else the write-back
    // thread's.
    PendingNames pending;
};
