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
    waitedUpTo = 0;
    measured = false;
}

bool WriteBehind::stepWritten(int output, quint64 offset)
{
    ::sync_file_range(output, off_t(offset - stepBytes), off_t(stepBytes), SYNC_FILE_RANGE_WRITE);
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
    measure(end - waitedUpTo, Clock::now());
    waitedUpTo = end;
    return true;
}

// The disk's pace: the bytes each wait saw written back since the one
// before. Where the disk keeps up, that is the copy's own pace, and the
// window has nothing to make up for.
void WriteBehind::measure(quint64 bytes, Clock::time_point now)
{
    if (measured) {
        const double seconds = std::chrono::duration<double>(now - lastWait).count();
        const double pace = double(bytes) / std::max(seconds, 1e-6);
        bytesPerSecond = bytesPerSecond == 0 ? pace : bytesPerSecond + (pace - bytesPerSecond) / 4;
        const quint64 steps = quint64(bytesPerSecond * windowSeconds) / stepBytes;
        windowBytes = std::clamp(steps * stepBytes, stepBytes, mostBytes);
    }
    lastWait = now;
    measured = true;
}
