#pragma once

#include "xatoms.h"

#include <QString>

#include <sys/types.h>

// Opens the application bundle at bundlePath: a window of that application
// is brought to the front; otherwise <bundle>/AppRun (or bundlePath itself,
// when it is an executable file) is started on its own, without a shell.
// While the process this started last is alive and has no window yet,
// nothing more is started. Returns 0, or the errno of what failed.
int openApplication(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms,
                    const QString &bundlePath, xcb_timestamp_t time, pid_t *lastStarted);
