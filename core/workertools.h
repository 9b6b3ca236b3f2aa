#pragma once

#include <QString>


// Whole-number progress: done * 100 / total in 64-bit arithmetic, the product
// wrapping, the quotient taken on signed values and truncated, the low 32 bits
// kept. Not clamped; total must not be 0.
int progressPercent(quint64 done, quint64 total);

// The system's reason for errnum as the file error texts give it, translated.
QString systemErrorText(int errnum);

// The raw text a symbolic link holds; null when path is no link.
QString symbolicLinkText(const QString &path);
