#pragma once

#include <QString>

#include <atomic>


// Whole-number progress: done * 100 / total in 64-bit arithmetic, the product
// wrapping, the quotient taken on signed values and truncated, the low 32 bits
// kept. Not clamped; total must not be 0.
int progressPercent(quint64 done, quint64 total);

// The system's reason for errnum as the file error texts give it, translated.
QString systemErrorText(int errnum);

// The end of a worker's run as a release and acquire of its own. The
// toolkit's wait() orders the same things, but inside the toolkit, where a
// thread checker cannot see it unless the toolkit was built for one.
class RunEnd
{
public:
    void mark() { ends.fetch_add(1, std::memory_order_release); }
    void observe() const { (void)ends.load(std::memory_order_acquire); }

    // Marks the end when the run leaves its scope, on every way out.
    class Scope
    {
    public:
        explicit Scope(RunEnd &end) : end(end) {}
        ~Scope() { end.mark(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunEnd &end;
    };

private:
    std::atomic<unsigned> ends{0};
};
