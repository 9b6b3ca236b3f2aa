#pragma once

#include <QMutex>

// The gate a progress page closes while it asks whether to cancel. The worker
// holds it around each step that must not be cut in two (a block, a file's
// fork and catalog copy, a removal); the page holds it from pause() until
// resume() or release(). Only the page's thread calls pause(), resume() and
// release().
class PauseGate
{
public:
    PauseGate() = default;
    PauseGate(const PauseGate &) = delete;
    PauseGate &operator=(const PauseGate &) = delete;
    ~PauseGate() { release(); }

    // Returns once the worker is between steps; it then waits at its next
    // one. A second pause() before resume() changes nothing.
    void pause()
    {
        if (heldByPause)
            return;
        mutex.lock();
        heldByPause = true;
    }

    void resume() { release(); }

    // Opens the gate if pause() holds it; used before waiting for the worker.
    void release()
    {
        if (!heldByPause)
            return;
        heldByPause = false;
        mutex.unlock();
    }

    // The worker's side: one step under the gate.
    class Step
    {
    public:
        explicit Step(PauseGate &gate) : gate(gate) { gate.mutex.lock(); }
        // As above; when the gate is closed, beforeWaiting() runs first,
        // still outside the gate.
        template <typename BeforeWaiting>
        Step(PauseGate &gate, BeforeWaiting beforeWaiting) : gate(gate)
        {
            if (!gate.mutex.tryLock()) {
                beforeWaiting();
                gate.mutex.lock();
            }
        }
        ~Step() { leave(); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;
        void leave()
        {
            if (inside) {
                inside = false;
                gate.mutex.unlock();
            }
        }

    private:
        PauseGate &gate;
        bool inside = true;
    };

private:
    QMutex mutex;
    bool heldByPause = false; // the controlling thread's own record
};
