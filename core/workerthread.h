#pragma once

#include "workertools.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

class BackupData;

// What the worker threads and the settings loader share: the data whose
// tables they read and fill, the receiver of their events, the stop flag
// and the stop, and a wait() after which everything a run wrote is seen.
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    // QThread::wait(), made visible to a thread checker through runEnd.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

protected:
    explicit WorkerThread(BackupData &data) : data(data) {}

    // Asks a running thread to end and waits for it. A worker that can be
    // paused has a stop of its own, which wakes the run as well.
    void stop();

    BackupData &data;
    std::atomic<QObject *> receiver{nullptr};
    std::atomic<bool> stopRequested{false};
    RunEnd runEnd;
};
