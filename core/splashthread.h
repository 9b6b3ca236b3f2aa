#pragma once

#include "workerthread.h"

#include <QStringList>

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

// The sources of a first start, and of a stored list left empty: the
// user's home folder alone.
QStringList defaultSources();
