#include "splashthread.h"

#include "backupdata.h"
#include "settingsdomain.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

void SplashThread::startFor(QObject *newReceiver)
{
    receiver = newReceiver;
    start();
}

void SplashThread::run()
{
    const RunEnd::Scope ending(runEnd);
    using namespace TolvaSettings;
    QSettings settings{QLatin1String(organisation), QLatin1String(product)};

    // An empty stored target is what a start cancelled before any target was
    // known writes back; it means "none", not the root folder.
    const QString target = settings.value(QLatin1String(targetPathKey)).toString();
    data.setTargetPath(target.isEmpty() ? QString() : target);

    data.setBackupFolderName(
        settings
            .value(QLatin1String(backupFolderNameKey),
                   QObject::tr("-MyBackup-", "This is the default backup folder name. Keep the '-'."))
            .toString());

    QStringList paths = settings.value(QLatin1String(sourcePathsKey)).toStringList();
    if (paths.isEmpty())
        paths = defaultSources();
    for (const QString &path : std::as_const(paths))
        data.setSourceSize(path, SourceSize::notComputed);

    if (!settings.contains(QLatin1String(hotKeyCodeKey)))
        settings.setValue(QLatin1String(hotKeyCodeKey), defaultHotKeyCode);
    if (!settings.contains(QLatin1String(hotKeyModifierKey)))
        settings.setValue(QLatin1String(hotKeyModifierKey), defaultHotKeyModifier);

    // The executable lies two levels below the bundle (usr/bin).
    QDir bundle(QCoreApplication::applicationDirPath());
    bundle.cdUp();
    bundle.cdUp();
    settings.setValue(QLatin1String(applicationPathKey), bundle.absolutePath());
}

QStringList defaultSources()
{
    return QStringList(QDir::homePath());
}
