#pragma once

#include "platform/handles.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

// Flushes the copied files one after another on a thread of its own, while
// the walk goes on writing the next ones, and posts the walk's progress
// events. Everything it is handed is done in the order it was handed over:
// a file takes its name and counts as copied once its flush succeeded, a
// folder is flushed after every entry copied into it, and an event tells
// the bytes counted by then, exactly as if the walk had flushed each file
// itself before going on. Several files' flushes then often end in one
// commit of a journaled file system: the first flush commits what the walk
// wrote meanwhile.
//
// It keeps the run's count of copied bytes and is its one writer: start()
// sets it to 0, and only the steps add to it, on the flusher's thread while
// that runs. What the walk copies itself comes in as a counted() step.
//
// Before start() and after finish(), each step is done at once, on the
// caller's thread.
class CopyFlusher
{
public:
    // Where the flusher's outcomes go; called on the flusher's thread while
    // it runs.
    class Reports
    {
    public:
        // An entry of the copy-error table.
        virtual void recordError(const QString &key, const QString &message) = 0;
        // The hidden name temporary in folder, which is not to stay: a copy
        // that is not kept, or the old name of one that has its own; shown
        // is the path of its final name in the backup.
        virtual void removeLeftover(int folder, const QByteArray &temporary, const QString &shown) = 0;
        // A progress event: done bytes of the run, the name of the file.
        virtual void postProgress(quint64 done, const QString &fileName) = 0;

    protected:
        ~Reports() = default;
    };

    // A file written under a temporary name, still open. folder is held
    // open until the file's flush is done.
    struct File
    {
        Platform::Handle output;
        std::shared_ptr<const Platform::Handle> folder;
        QByteArray temporary; // the name it is written under
        QByteArray name; // the name it gets once flushed
        QString shown; // the path of that name in the backup, as shown
    };

    // The most files handed over and not yet done: a bound on the
    // descriptors the copies written ahead hold open.
    static constexpr int mostFilesWaiting = 64;

    // stop is read before every file's and folder's flush.
    CopyFlusher(Reports &reports, const std::atomic<bool> &stop);
    ~CopyFlusher();
    CopyFlusher(const CopyFlusher &) = delete;
    CopyFlusher &operator=(const CopyFlusher &) = delete;

    void start();
    // Does everything handed over and ends the thread.
    void finish();
    // Returns once everything handed over so far is done.
    void drain();

    // Flushed, given its name and counted (size bytes); or removed with an
    // error entry under key when the flush or the rename fails. After a stop
    // it is removed without a flush: nothing counted it yet, and the run
    // ends.
    void file(File written, const QString &key, quint64 size);
    // A folder whose entries are all handed over: it gets the permission
    // bits and times of source, then its flush; a failed flush is an entry
    // under key.
    void folder(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                const struct stat &source);
    // Bytes the walk copied and made durable itself, added to the count.
    void counted(quint64 bytes);
    // A progress event: the bytes counted by then, plus doneInFile.
    void progress(quint64 doneInFile, const QString &fileName);

private:
    struct Step
    {
        enum Kind { File, Folder, Counted, Progress } kind;
        CopyFlusher::File file; // File: the copy; Folder: only its folder
        QString text; // File, Folder: the error key; Progress: the file name shown
        quint64 bytes;
        struct stat source; // Folder: its source folder's status
    };

    void hand(Step &&step, std::unique_lock<std::mutex> &locked);
    void work();
    void perform(Step &step);

    Reports &reports;
    const std::atomic<bool> &stop;
    quint64 copied = 0; // written by the steps alone, see above
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Step> steps;
    int waitingFiles = 0;
    bool busy = false;
    bool closing = false;
    std::thread thread;
};
