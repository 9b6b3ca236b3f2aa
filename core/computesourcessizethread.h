#pragma once

#include "diskusage.h"
#include "platform/handles.h"
#include "workerthread.h"

#include <QMutex>

#include <optional>

class BackupData;
class QEvent;

// Sizes, in the background, every source whose size is not known yet and
// tells the page that shows the sources.
class ComputeSourcesSizeThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit ComputeSourcesSizeThread(BackupData &data);
    ~ComputeSourcesSizeThread() override;

    // Events go to receiver from the next one on. Returns whether this
    // pass's done event is still to come, and so will reach receiver.
    bool setReceiver(QObject *receiver);

    // Asks a running pass to end and waits for it.
    using WorkerThread::stop;

    // Starts a pass once the previous one has ended.
    void start();

    // A folder's bytes of data, and what its copy takes on the target disk.
    struct Sums
    {
        quint64 bytes = 0;
        Rooms onDisk;
    };
    void addDirectorySize(const QString &path, Sums *sums);

protected:
    void run() override;

private:
    void postToReceiver(QEvent *event, bool isDone);
    class TreeSize;
    std::optional<Platform::FolderId> targetId; // the walk never enters the target folder
    DiskUsage disk; // the target's, for this pass

    QMutex receiverLock;         // a post and a change of receiver are one step
    bool doneStillToCome = false; // guarded by receiverLock
};
