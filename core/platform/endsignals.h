#pragma once

#include "layerguard.h"

#include <QObject>

#include <functional>

// From this call on, SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C,
// a closed terminal) no longer end the process at once: they call onSignal
// from the event loop of the calling thread, nested loops included, once
// for the signals that came since the last call, so that the program can
// end in order. Whichever thread the kernel picks for a signal, only a byte
// is written there. Call it once, in the GUI thread, before any work starts
// that a signal must not cut short; the calls stop with context.
void onEndSignals(QObject *context, std::function<void()> onSignal);
