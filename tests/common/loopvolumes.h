#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The volume a CTest loop-volume fixture mounted at dir: its loop device
// sysname, or why there is none.
struct LoopVolume
{
    QString mountPoint;
    QByteArray device;
    QString unavailable;

    explicit LoopVolume(const QString &dir)
        : mountPoint(dir)
    {
        QFile reason(dir + QLatin1String(".unavailable"));
        if (reason.open(QIODevice::ReadOnly)) {
            unavailable = QString::fromUtf8(reason.readAll()).trimmed();
            return;
        }
        QFile name(dir + QLatin1String(".device"));
        if (name.open(QIODevice::ReadOnly))
            device = name.readAll().trimmed();
        else
            unavailable = QStringLiteral("no loop volume was mounted at ") + dir;
    }
};

// For mount, losetup and the like: the environment without a preload
// (umockdev's hides /sys from losetup and mount).
inline QProcessEnvironment environmentWithoutPreload()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name == QLatin1String("LD_PRELOAD") || name.startsWith(QLatin1String("UMOCKDEV")))
            environment.remove(name);
    }
    return environment;
}

// A loop volume that a test mounts itself at dir, as a disk plugged in
// while it runs, through loop-volume.sh (named by TOLVA_LOOP_VOLUME); it is
// unmounted when it goes.
class PluggedLoopVolume
{
public:
    PluggedLoopVolume(const QString &dir, int mebibytes, const QString &type)
        : volume(dir)
    {
        if (!run({QStringLiteral("mount"), dir, QString::number(mebibytes), type}))
            volume.unavailable = QStringLiteral("loop-volume.sh cannot be run (TOLVA_LOOP_VOLUME)");
        else
            volume = LoopVolume(dir);
    }
    ~PluggedLoopVolume() { run({QStringLiteral("unmount"), volume.mountPoint}); }
    PluggedLoopVolume(const PluggedLoopVolume &) = delete;
    PluggedLoopVolume &operator=(const PluggedLoopVolume &) = delete;

    LoopVolume volume;

private:
    static bool run(const QStringList &arguments)
    {
        const QString script = qEnvironmentVariable("TOLVA_LOOP_VOLUME");
        if (script.isEmpty())
            return false;
        QProcess process;
        process.setProcessEnvironment(environmentWithoutPreload());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(script, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
};

#define REQUIRE_LOOP_VOLUME(volume)                                                             \
    do {                                                                                        \
        if (!(volume).unavailable.isEmpty())                                                    \
            QSKIP(qPrintable(QStringLiteral("needs a mounted loop volume: ") + (volume).unavailable)); \
    } while (false)

// A new Btrfs subvolume at path, inside a mounted Btrfs volume: a folder of
// the same mount with a device number of its own.
inline bool createSubvolume(const QString &path)
{
    QProcess btrfs;
    btrfs.start(QStringLiteral("btrfs"), {QStringLiteral("subvolume"), QStringLiteral("create"), path});
    return btrfs.waitForFinished() && btrfs.exitStatus() == QProcess::NormalExit && btrfs.exitCode() == 0;
}

// Runs one of those tools to its end; whether it succeeded.
inline bool runVolumeTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(environmentWithoutPreload());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
