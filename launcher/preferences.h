#pragma once

#include <QString>
#include <cstdint>

// The hot key as the application stores it: an Apple virtual key code and
// Apple's modifier bits (see keymap.h).
struct HotKeySetting {
    std::uint32_t keyCode = 1;           // the S key
    std::uint32_t keyModifier = 0x1000;  // controlKey
};

// Reads the key code and the modifiers once; a missing key is logged and
// keeps its default, a value that is not a number keeps it silently.
HotKeySetting loadTolvaBackupPreferences();

// The bundle to open, read afresh at every press.
QString applicationPath();
