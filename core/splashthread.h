#pragma once

#include "workerthread.h"

// Loads the stored settings into the data while the splash box is shown,
// and stores the keys the hot-key launcher reads.
class SplashThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit SplashThread(BackupData &data) : WorkerThread(data) {}

    void startFor(QObject *receiver);

protected:
    void run() override;
};
