#pragma once

#include "cancelquestion.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QString>

#include <functional>

// What the copy and the deletion progress pages do alike with their worker:
// its progress on the page's file label and bar, the cancel question, and
// the single hand-over to the application, after which the worker's events
// change nothing. Each page keeps its own event() and passes its two types.
class ProgressRun
{
public:
    struct Worker
    {
        std::function<void()> pause;
        std::function<void()> resume;
        // After Yes; also when the run had already ended, so that the gate
        // the question locked is opened again. It returns without waiting
        // for what may take long; the page calls stopped() once the run has
        // ended and what it leaves behind is dealt with.
        std::function<void()> stop;
    };

    // Each call makes the application replace the page, which disposes of
    // this object with it.
    struct HandOver
    {
        std::function<void()> runDone;
        std::function<void()> cancelled;
    };

    ProgressRun(Worker worker, HandOver handOver);

    // For the page's event(): true for the two worker types, which are taken
    // whether or not they still change anything.
    template <class AdvanceEvent, class DoneEvent>
    bool handle(QEvent *e, QLabel *fileLabel, QProgressBar *bar);

    // text comes translated in the page's context. Does nothing once Yes
    // was answered.
    void askForCancel(const QString &text);

    // The worker's stop after Yes is over: the page hands over.
    void stopped();

    bool handedOver() const { return state == State::HandedOver; }

private:
    // Stopping: from Yes until stopped(). The page stays, painted, and its
    // worker's events and Cancel button change nothing.
    enum class State { Running, Stopping, HandedOver };

    void showProgress(int percent, const QString &fileName, QLabel *fileLabel,
                      QProgressBar *bar);
    void runDone();
    void handOver(const std::function<void()> &call);

    Worker worker;
    HandOver exits;
    CancelQuestion question;
    State state = State::Running;
};

template <class AdvanceEvent, class DoneEvent>
bool ProgressRun::handle(QEvent *e, QLabel *fileLabel, QProgressBar *bar)
{
    if (e->type() == AdvanceEvent::eventType) {
        const auto &progress = *static_cast<AdvanceEvent *>(e);
        showProgress(progress.percent, progress.fileName, fileLabel, bar);
        return true;
    }
    if (e->type() == DoneEvent::eventType) {
        runDone();
        return true;
    }
    return false;
}
