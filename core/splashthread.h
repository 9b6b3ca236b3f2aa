#pragma once

#include "workertools.h"

#include <QDeadlineTimer>
#include <QThread>

class BackupData;

// Loads the stored settings into the data while the splash box is shown,
// and stores the keys the hot-key launcher reads.
class SplashThread : public QThread
{
    Q_OBJECT

public:
    explicit SplashThread(BackupData &data) : data(data) {}

    void startFor(QObject *receiver);
    // QThread::wait(), after which a thread checker sees the loaded settings
    // too.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

protected:
    void run() override;

private:
    BackupData &data;
    QObject *receiver = nullptr;
    RunEnd runEnd;
};
