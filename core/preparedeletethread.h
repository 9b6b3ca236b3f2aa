#pragma once

#include "workerthread.h"

class BackupData;

// Measures the earlier backup folders of the current name pattern in the
// target folder and proposes the oldest for deletion until they cover what
// the next backup lacks. Fills the data's candidate table.
class PrepareDeleteThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit PrepareDeleteThread(BackupData &data);
    ~PrepareDeleteThread() override;

    // Empties the candidate table and starts a run that reports to receiver.
    void startFor(QObject *receiver);

    // Asks a running measurement to end and waits for it; nothing is posted
    // after a stop.
    using WorkerThread::stop;

protected:
    void run() override;
};
