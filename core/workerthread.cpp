/*
 * Adds runEnd's acquire to QThread's wait and stop, so a thread checker sees a finished run's
 * writes.
 */
#include "workerthread.h"

bool WorkerThread::wait(QDeadlineTimer deadline)
{
    const bool ended = QThread::wait(deadline);
    if (ended)
        runEnd.observe();
    return ended;
}

void WorkerThread::stop()
{
    if (!isRunning()) {
        runEnd.observe();
        return;
    }
    stopRequested = true;
    wait();
}
