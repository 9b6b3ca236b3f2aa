#pragma once

#include <QString>

#include <functional>

// The question a progress page asks before it gives up its run, in a Yes/No
// box with No the default. The worker waits at its pause gate while the box
// is open. Its progress events still reach the page, but a done event that
// comes meanwhile must wait for the answer: acting on it would replace the
// page while its box is still on screen.
class CancelQuestion
{
public:
    CancelQuestion(std::function<void()> pauseWorker, std::function<void()> resumeWorker);

    struct Answer
    {
        // Yes: the worker is left paused; the page's stop opens the gate.
        bool cancel = false;
        // The worker's done event came while the box was open; the page
        // handles it after No and drops it after Yes.
        bool doneHeld = false;
    };

    // Pauses the worker and asks question, translated in the page's context.
    // After No (or Escape) the worker is resumed before this returns.
    Answer ask(const QString &question);

    // For the page's done event: true while the box is open, in which case
    // the event is kept for the answer and the page must not act on it now.
    bool holdDone();

private:
    std::function<void()> pauseWorker;
    std::function<void()> resumeWorker;
    bool open = false;
    bool doneHeld = false;
};
