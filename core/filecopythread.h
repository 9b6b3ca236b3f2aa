#pragma once

#include "pausegate.h"
#include "workerthread.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <memory>

class BackupData;
struct CopyPlace;
struct stat;

// Makes one backup: creates the next dated backup folder in the target
// folder and copies every source into it, telling its page how far it got.
// Per-item failures go into the data's copy-error table.
class FileCopyThread : public WorkerThread
{
    Q_OBJECT

public:
    // A file that changes while it is copied (a log appended to, a
    // database written in place) is copied again after a wait that lets
    // its writer finish, up to this many tries in all; one that never holds
    // still for a whole try is reported.
    static constexpr int changedFileTries = 4;

    explicit FileCopyThread(BackupData &data);
    ~FileCopyThread() override;

    // Starts a run that reports to receiver.
    void startFor(QObject *receiver);

    // Closes the pause gate; returns once no block is being copied. The run
    // then waits at its next block until resume() or cancel().
    void pause();
    void resume();

    // Stops the run, waits for its end and removes the backup folder it made.
    void cancel();
    // The same, but returns at once: waiting for the run's end (a flush in
    // progress ends first) and removing the folder, which may take long,
    // happen on a thread of their own. cancelled() follows once the folder
    // is gone.
    void cancelLater();

    // Copies source into a new folder of the same name inside parent.
    void copyDirectory(QDir source, QDir parent);
    // Copies one file's data, then its resource fork and catalog information.
    void copyFile(const QString &from, const QString &to);

signals:
    void cancelled();

protected:
    void run() override;

private:
    // The flusher, the fences and the walk's places live in core's source
    // files alone: they are made of platform types that the page holding
    // this thread has no use for.
    using Place = CopyPlace;
    class Private;

    void copyLink(const Place &from, const Place &to);
    void copySpecial(const Place &from, const struct stat &status, const Place &to);
    void copyFileAt(const Place &from, const struct stat &status, bool followLink, const Place &to,
                    bool mayHaveFork);
    void removeLeftover(int folder, const QByteArray &temporary, const QString &shown, const QString &key);

    // The run's phases.
    bool makeBackupFolder();
    void copySources();
    void endCopy();

    void removeBackupFolder();
    void waitForCancelling();
    void finishRun();
    void postStart(const QString &from);
    void postProgress(quint64 done, const QString &fileName);
    void releaseFiles();
    void recordError(const QString &key, const QString &message);

    quint64 bytesTotal = 0; // the flusher counts the bytes copied
    QString destFolderName;
    std::unique_ptr<QFile> sourceFile; // the fork copy's files
    std::unique_ptr<QFile> destFile;
    PauseGate pauseGate;
    QMutex errorLock; // the walk and the flusher both add to the copy-error table
    std::unique_ptr<Private> d;
    std::unique_ptr<QThread> cancelling; // the wait and the removal of cancelLater()
    RunEnd cancellingEnd;
};
