#include "cancelquestion.h"

#include "alertform.h"

#include <utility>

CancelQuestion::CancelQuestion(std::function<void()> pauseWorker,
                               std::function<void()> resumeWorker)
    : pauseWorker(std::move(pauseWorker)), resumeWorker(std::move(resumeWorker))
{
}

CancelQuestion::Answer CancelQuestion::ask(const QString &question)
{
    // The box is modal, so a second question cannot come from the user; one
    // asked by code would pause a paused worker.
    if (open)
        return {};

    pauseWorker();
    open = true;
    doneHeld = false;
    int result;
    {
        alertForm box;
        box.setAlert(question, AlertMode::YesNo);
        result = box.exec();
    }
    open = false;

    Answer answer;
    answer.cancel = result == 1;
    answer.doneHeld = std::exchange(doneHeld, false);
    if (!answer.cancel)
        resumeWorker();
    return answer;
}

bool CancelQuestion::holdDone()
{
    if (!open)
        return false;
    doneHeld = true;
    return true;
}
