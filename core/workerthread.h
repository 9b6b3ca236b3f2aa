#pragma once

#include "workertools.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

class BackupApplication;

// What the four worker threads share: the application whose tables they
// read and fill, the receiver of their events, the stop flag, and a wait()
// after which everything a run wrote is seen.
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    // QThread::wait(), made visible to a thread checker through runEnd.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

protected:
    explicit WorkerThread(BackupApplication &application) : application(application) {}

    BackupApplication &application;
    std::atomic<QObject *> receiver{nullptr};
    std::atomic<bool> stopRequested{false};
    RunEnd runEnd;
};
