#include "progressrun.h"

#include <utility>

ProgressRun::ProgressRun(Worker worker, HandOver handOver)
    : worker(std::move(worker)),
      exits(std::move(handOver)),
      question([this] { this->worker.pause(); }, [this] { this->worker.resume(); })
{
}

void ProgressRun::showProgress(int percent, const QString &fileName, QLabel *fileLabel,
                               QProgressBar *bar)
{
    if (state != State::Running)
        return;
    fileLabel->setText(fileName);
    // A total measured before the run may be out of date; the bar keeps its
    // value when given one outside 0 to 100.
    bar->setValue(percent);
}

void ProgressRun::runDone()
{
    if (state == State::Running && !question.holdDone())
        handOver(exits.runDone);
}

void ProgressRun::askForCancel(const QString &text)
{
    if (state != State::Running)
        return;
    const CancelQuestion::Answer answer = question.ask(text);
    if (answer.cancel) {
        // A done event held back meanwhile is dropped.
        state = State::Stopping;
        worker.stop();
    } else if (answer.doneHeld) {
        handOver(exits.runDone);
    }
}

void ProgressRun::stopped()
{
    if (state == State::Stopping)
        handOver(exits.cancelled);
}

void ProgressRun::handOver(const std::function<void()> &call)
{
    state = State::HandedOver;
    // The call replaces the page, which is deleted later with this object;
    // the copy keeps the closure alive whatever the call does meanwhile.
    const std::function<void()> go = call;
    go();
}
