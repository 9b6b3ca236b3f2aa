#pragma once

#include <QString>

// Asks the desktop's file manager to show the folder at path in a window.
// The path goes over as one argument, never through a shell; the call does
// not wait for the file manager and its outcome is not reported.
void showFolderWindow(const QString &path);
