#pragma once

#include <QString>

// Text for a byte count: one decimal, a blank and a unit; "..." when the
// count has its top bit set (not computed yet).
QString formatSize(quint64 bytes);
