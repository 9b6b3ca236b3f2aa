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
    if (over)
        return;
    fileLabel->setText(fileName);
    // Totals measured before the run may be out of date.
    if (percent >= 0 && percent <= 100)
        bar->setValue(percent);
}

void ProgressRun::runDone()
{
    if (!over && !question.holdDone())
        handOver(exits.runDone);
}

void ProgressRun::askForCancel(const QString &text)
{
    const CancelQuestion::Answer answer = question.ask(text);
    if (answer.cancel) {
        // A done event held back meanwhile is dropped.
        worker.stop();
        handOver(exits.cancelled);
    } else if (answer.doneHeld) {
        handOver(exits.runDone);
    }
}

void ProgressRun::handOver(const std::function<void()> &call)
{
    over = true;
    // The call disposes of the page and of this object with it; the copy
    // keeps the closure alive until it returns.
    const std::function<void()> go = call;
    go();
}
