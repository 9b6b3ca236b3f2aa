#pragma once

#include "pausegate.h"
#include "workerthread.h"

#include <QElapsedTimer>
#include <QList>

class QEvent;

class BackupData;

// Removes the old backup folders selected in the candidate table, file by
// file, telling its page each file it tried; paths that would not go are
// collected in the data's delete-error list. Its last events wait until the
// disk's free space shows the room given back, for a few seconds at most.
class FileDeleteThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit FileDeleteThread(BackupData &data);
    ~FileDeleteThread() override;

    // Empties the delete-error list and starts a run that reports to receiver.
    void startFor(QObject *receiver);

    // Closes the pause gate; returns once no file is being removed. The run
    // then waits before its next file until resume() or stop().
    void pause();
    void resume();

    // Ends the run (opening a gate held through pause()) and waits for it.
    // Nothing is posted after a stop; nothing removed comes back.
    void stop();

    // Removes the folder tree at path; links are removed, never followed.
    void deleteDirectory(const QString &path);

protected:
    void run() override;

private:
    static bool showsFreedRoom(quint64 freeBefore, quint64 freeNow, quint64 measured);
    bool removeEntry(int folder, const char *name, const QString &path);
    void tell(QEvent *event);
    void postTold();
    class TreeDeletion;
    void deleteTree(int parent, const QByteArray &name, const QString &path);

    quint64 bytesDeleted = 0;
    quint64 bytesTotal = 0;
    PauseGate pauseGate;
    // Progress events not posted yet, and since when the first of them waits.
    QList<QEvent *> told;
    QElapsedTimer toldFor;
};
