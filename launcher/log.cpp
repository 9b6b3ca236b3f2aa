/*
 * Formats each message into a QByteArray and passes it to the observer set through setObserver(),
 * or, with none, to syslog at LOG_ALERT.
 */
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <syslog.h>

namespace LauncherLog {

namespace {
Observer currentObserver = nullptr;
}

void logAlert(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    // The first pass only measures the text and uses up its arguments, so the copy feeds the
    // second pass.
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    QByteArray text(qMax(length, 0), '\0');
    std::vsnprintf(text.data(), size_t(text.size()) + 1, format, again);
    va_end(again);

    if (currentObserver)
        currentObserver(text);
    else
        syslog(LOG_ALERT, "%s", text.constData());
}

Observer setObserver(Observer observer)
{
    const Observer previous = currentObserver;
    currentObserver = observer;
    return previous;
}

} // namespace LauncherLog
