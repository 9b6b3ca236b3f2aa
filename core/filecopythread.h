#pragma once

#include "copyflusher.h"
#include "platform/handles.h"
#include "pausegate.h"
#include "workerthread.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <memory>

#include <sys/stat.h>

class BackupData;

// Makes one backup: creates the next dated backup folder in the target
// folder and copies every source into it, telling its page how far it got.
// Per-item failures go into the data's copy-error table.
class FileCopyThread : public WorkerThread, private CopyFlusher::Reports
{
    Q_OBJECT

public:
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
    // An entry reached through the folder that holds it: that folder's
    // handle, the entry's name as bytes, and its whole path as shown. In the
    // backup, holder owns that handle, so that the folder stays open until
    // the flush of a file copied into it is done.
    struct Place
    {
        int folder;
        QByteArray name;
        QString path;
        std::shared_ptr<const Platform::Handle> holder = {};
    };
    class SourceWalk;

    void copyLink(const Place &from, const Place &to);
    void copySpecial(const Place &from, const struct stat &status, const Place &to);
    void copyFileAt(const Place &from, const struct stat &status, bool followLink, const Place &to,
                    bool mayHaveFork);
    Platform::Handle createTemporary(int folder, const QByteArray &name, QByteArray *temporary);
    void removeLeftover(int folder, const QByteArray &temporary, const QString &shown) override;

    void removeBackupFolder();
    void waitForCancelling();
    void finishRun();
    void postStart(const QString &from);
    void postProgress(quint64 done, const QString &fileName) override;
    void releaseFiles();
    void recordError(const QString &key, const QString &message) override;

    quint64 bytesTotal = 0; // the flusher counts the bytes copied
    QString destFolderName;
    std::unique_ptr<QFile> sourceFile; // the fork copy's files
    std::unique_ptr<QFile> destFile;
    PauseGate pauseGate;
    QMutex errorLock; // the walk and the flusher both add to the copy-error table
    CopyFlusher flusher; // flushes the copies and posts the events, in walk order
    QList<Platform::FolderId> fenced; // the target folder and this run's backup folder
    QByteArray runMark; // in every temporary name of this run
    quint64 temporaries = 0;
    std::unique_ptr<QThread> cancelling; // the wait and the removal of cancelLater()
    RunEnd cancellingEnd;
};
