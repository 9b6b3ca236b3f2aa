#pragma once

#include <QtGlobal>

#include <chrono>

// Keeps the disk writing a file back while the copy goes on writing it.
// Every step the copy asks for the step just written to be written back,
// and waits for the data written more than a window before it. The window
// is what the disk wrote in a tenth of a second over the steps before,
// within one step and writeBehindBytes: deep enough to keep a fast disk
// busy, and never more than a stop, which waits for what is in flight, or
// the flush at the end of the file waits for.
//
// One serves a run's files in turn: their disk is the same.
class WriteBehind
{
public:
    static constexpr quint64 stepBytes = quint64(1) << 19;
    // The most a file's copy leaves in flight.
    static constexpr quint64 mostBytes = quint64(64) << 20;

    // Back to the smallest window: the next file may go to another disk.
    void reset();
    // A new file; the first wait in it is not a measure of the disk.
    void startFile();
    // After each step of data the copy wrote, the last of it ending at
    // offset. False with errno set when a wait tells of a write error: the
    // write-back reports it only once, so it fails the copy.
    bool stepWritten(int output, quint64 offset);
    quint64 window() const { return windowBytes; }

private:
    using Clock = std::chrono::steady_clock;

    void measure(Clock::time_point now);

    quint64 windowBytes = stepBytes;
    double bytesPerSecond = 0;
    quint64 startedUpTo = 0; // in the current file
    quint64 waitedUpTo = 0;
    quint64 stepsUnmeasured = 0; // since the last wait
    Clock::time_point lastWait;
    bool measured = false; // in the current file: lastWait holds
};
