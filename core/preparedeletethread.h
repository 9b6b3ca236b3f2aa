#pragma once

#include "workertools.h"

#include <QThread>

#include <atomic>

class BackupApplication;

// Measures the earlier backup folders of the current name pattern in the
// target folder and proposes the oldest for deletion until they cover what
// the next backup lacks. Fills the application's candidate table.
class PrepareDeleteThread : public QThread
{
    Q_OBJECT

public:
    explicit PrepareDeleteThread(BackupApplication &application);
    PrepareDeleteThread();
    ~PrepareDeleteThread() override;

    // Empties the candidate table and starts a run that reports to receiver.
    void startFor(QObject *receiver);

    // Asks a running measurement to end and waits for it; nothing is posted
    // after a stop.
    void stop();

    // QThread::wait(), after which everything the run wrote is seen.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

protected:
    void run() override;

private:
    BackupApplication &application;
    std::atomic<QObject *> receiver{nullptr};
    std::atomic<bool> stopRequested{false};
    RunEnd runEnd;
};
