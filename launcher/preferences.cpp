/*
 * Reads the launcher's values from the settings store named by the organisation and product. The
 * hot key is read once through loadTolvaBackupPreferences, and the bundle path afresh on each
 * applicationPath call. A value of the wrong kind leaves the default in place.
 */
#include "preferences.h"

#include "log.h"
#include "settingsdomain.h"

#include <QSettings>
#include <limits>

namespace {

QSettings openSettings()
{
    return QSettings(QLatin1String(TolvaSettings::organisation),
                     QLatin1String(TolvaSettings::product));
}

// The settings file is text, so a number written by the application reads
// back as its digits; anything that is not a whole 32-bit number is not one.
bool readNumber(const QVariant &value, std::uint32_t &number)
{
    bool ok = false;
    const qlonglong parsed = value.toLongLong(&ok);
    // The range admits negative 32-bit values as well, which the cast below wraps: -1 becomes
    // 4294967295.
    if (!ok || parsed < std::numeric_limits<std::int32_t>::min()
        || parsed > std::numeric_limits<std::uint32_t>::max())
        return false;
    // A double or a bool converts to a number too; only strings and integer types are taken.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = std::uint32_t(parsed);
        return true;
    default:
        return false;
    }
}

void loadNumber(const QSettings &settings, const char *key, std::uint32_t &number,
                const char *missingMessage)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid()) {
        LauncherLog::logAlert("%s", missingMessage);
        return;
    }
    // A present value that fails readNumber leaves number unchanged and logs nothing.
    readNumber(value, number);
}

} // namespace

HotKeySetting loadTolvaBackupPreferences()
{
    HotKeySetting setting;
    const QSettings settings = openSettings();
    loadNumber(settings, TolvaSettings::hotKeyCodeKey, setting.keyCode,
               "tolvabackupd could not load preferences for hotkeycode. Default : \"s\"");
    loadNumber(settings, TolvaSettings::hotKeyModifierKey, setting.keyModifier,
               "tolvabackupd could not load preferences for hotkeymodifier. Default : \"controlKey\"");
    return setting;
}

QString applicationPath()
{
    QSettings settings = openSettings();
    // Picks up what the application wrote since the last press.
    settings.sync();
    // On an access or format error the stored path is not used and the default bundle path is
    // returned.
    if (settings.status() == QSettings::NoError) {
        const QVariant value = settings.value(QLatin1String(TolvaSettings::applicationPathKey));
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return QString::fromLatin1(TolvaSettings::defaultBundlePath);
}
