/*
 * Installs a SIGCHLD reaper before the launcher starts, then runs the launcher only when start()
 * returned 0.
 */
#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace {

// The programs the launcher starts are its children until they end.
void reapChildren(int)
{
    // waitpid inside the handler may change errno under the code it interrupted.
    const int savedErrno = errno;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = savedErrno;
}

void installReaper()
{
    struct sigaction action = {};
    action.sa_handler = reapChildren;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
}

} // namespace

int main()
{
    installReaper();
    Launcher launcher;
    const int status = launcher.start();
    if (status != 0)
        return status;
    return launcher.run();
}
