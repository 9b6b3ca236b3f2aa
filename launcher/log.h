#pragma once

#include <QByteArray>

// Every message of the launcher goes through logAlert(): to the system log at
// LOG_ALERT, or to an observer that replaces it (tests watch the texts so).
namespace LauncherLog {

using Observer = void (*)(const QByteArray &text);

void logAlert(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Returns the previous observer; nullptr sends the texts to syslog again.
Observer setObserver(Observer observer);

} // namespace LauncherLog
