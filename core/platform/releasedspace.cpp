#include "releasedspace.h"

#include "filesystemkind.h"

#include <chrono>
#include <thread>

#include <sys/statvfs.h>
#include <unistd.h>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds readEvery{50};
// XFS gives back a steady stream while it frees a file's extents; half a
// second without any rise means nothing more is on its way.
constexpr std::chrono::milliseconds stillFor{500};
constexpr std::chrono::seconds atMost{5};

bool givesBackLate(int descriptor)
{
    FileSystemKind kind;
    quint64 unit;
    return fileSystemKindOf(descriptor, &kind, &unit)
        && (kind == FileSystemKind::Xfs || kind == FileSystemKind::Btrfs);
}

} // namespace

bool availableSpace(int descriptor, quint64 *available)
{
    struct statvfs space;
    if (::fstatvfs(descriptor, &space) != 0)
        return false;
    *available = quint64(space.f_bavail) * space.f_frsize;
    return true;
}

void awaitReleasedSpace(int descriptor, const std::function<bool(quint64 available)> &given,
                        const std::function<bool()> &stopped)
{
    if (!givesBackLate(descriptor))
        return;
    const Clock::time_point start = Clock::now();
    Clock::time_point risen = start;
    quint64 highest = 0;
    for (;;) {
        // A failed sync leaves the accounting as it is; the reading still
        // tells what has come back.
        ::syncfs(descriptor);
        quint64 now = 0;
        if (!availableSpace(descriptor, &now) || given(now) || stopped())
            return;
        const Clock::time_point at = Clock::now();
        if (now > highest) {
            highest = now;
            risen = at;
        }
        if (at - risen >= stillFor || at - start >= atMost)
            return;
        std::this_thread::sleep_for(readEvery);
    }
}

} // namespace Platform
