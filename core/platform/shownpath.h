#pragma once

#include "layerguard.h"

#include <QByteArray>
#include <QString>

// Paths and names of bytes as the user sees them, and back. Names on Linux
// are bytes: two files whose names differ only in bytes that are not UTF-8
// must still show as two, each as something the user can find. Valid UTF-8
// shows as its text; every byte that is not part of valid UTF-8, and every
// control character (00 to 1f, and 7f), shows as "\xhh" (two lowercase hex
// digits), so that a name is one readable line; a backslash that would read
// as the start of such a form (one followed by "x" and two hex digits) shows
// as "\x5c". Every other backslash stays as it is.
namespace Platform {

QString shownPath(const QByteArray &bytes);
QString shownPath(const char *bytes);

// The bytes of a path shown as above: "\xhh" gives the byte back where it
// stands for a byte that is not UTF-8 (hh from 80 to ff), a control
// character (00 to 1f, 7f) or a backslash (5c); everything else is the
// path's UTF-8. A path the user typed or
// chose comes back as it is, unless it holds such a form itself.
QByteArray nativePath(const QString &shown);

} // namespace Platform
