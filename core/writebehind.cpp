#include "writebehind.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

namespace {

constexpr double windowSeconds = 0.1;

} // namespace

void WriteBehind::reset()
{
    windowBytes = stepBytes;
    bytesPerSecond = 0;
    startFile();
}

void WriteBehind::startFile()
{
    startedUpTo = waitedUpTo = 0;
    stepsUnmeasured = 0;
    measured = false;
}

bool WriteBehind::stepWritten(int output, quint64 offset)
{
    // From the end of the step before: a step of a file with holes may
    // span more than its own length.
    ::sync_file_range(output, off_t(startedUpTo), off_t(offset - startedUpTo), SYNC_FILE_RANGE_WRITE);
    startedUpTo = offset;
    ++stepsUnmeasured;
    if (offset < windowBytes + stepBytes)
        return true;
    // A window grown since leaves nothing new to wait for.
    const quint64 end = offset - windowBytes;
    if (end <= waitedUpTo)
        return true;
    int result;
    do
        result = ::sync_file_range(output, off_t(waitedUpTo), off_t(end - waitedUpTo),
                                   SYNC_FILE_RANGE_WAIT_BEFORE);
    while (result < 0 && errno == EINTR);
    if (result != 0)
        return false;
    measure(Clock::now());
    waitedUpTo = end;
    return true;
}

// The disk's pace: the data written between two waits, over the time
// between them (the holes of a file count nothing). Where the disk keeps
// up, that is the copy's own pace, and the window has nothing to make up
// for.
void WriteBehind::measure(Clock::time_point now)
{
    if (measured) {
        const double seconds = std::chrono::duration<double>(now - lastWait).count();
        const double pace = double(stepsUnmeasured * stepBytes) / std::max(seconds, 1e-6);
        bytesPerSecond = bytesPerSecond == 0 ? pace : bytesPerSecond + (pace - bytesPerSecond) / 4;
        const quint64 steps = quint64(bytesPerSecond * windowSeconds) / stepBytes;
        windowBytes = std::clamp(steps * stepBytes, stepBytes, mostBytes);
    }
    lastWait = now;
    measured = true;
    stepsUnmeasured = 0;
}
