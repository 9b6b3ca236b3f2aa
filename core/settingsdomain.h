#pragma once

// One settings file for the application and the hot-key launcher: both open
// QSettings(organisation, product), and both spell the keys exactly so.
namespace TolvaSettings {

inline constexpr char organisation[] = "Tolva";
inline constexpr char product[] = "TolvaBackup";

inline constexpr char targetPathKey[] = "/tolvabackup/targetPath";
inline constexpr char backupFolderNameKey[] = "/tolvabackup/backupFolderName";
inline constexpr char sourcePathsKey[] = "/tolvabackup/sourcePaths";

inline constexpr char hotKeyCodeKey[] = "/tolvabackup/daemon/hotkeycode";
inline constexpr char hotKeyModifierKey[] = "/tolvabackup/daemon/hotkeymodifier";
inline constexpr char applicationPathKey[] = "/tolvabackup/daemon/applicationpath";

inline constexpr int defaultHotKeyCode = 1;         // the S key
inline constexpr int defaultHotKeyModifier = 4096;  // the Control key

// Where `cmake --install` puts the bundle; the launcher's fallback.
inline constexpr char defaultBundlePath[] = "/opt/Tolva Backup";

} // namespace TolvaSettings
