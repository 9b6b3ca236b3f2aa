#pragma once

#include "workertools.h"

#include <QDeadlineTimer>
#include <QThread>

// Loads the stored settings into the application while the splash box is
// shown, and stores the keys the hot-key launcher reads.
class SplashThread : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;

    void startFor(QObject *receiver);
    // QThread::wait(), after which a thread checker sees the loaded settings
    // too.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

protected:
    void run() override;

private:
    QObject *receiver = nullptr;
    RunEnd runEnd;
};
