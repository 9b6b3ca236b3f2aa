#pragma once

// A fresh ext4 volume on a disk that behaves like a USB one
// (tests/common/usbdiskfs.c under a loop device, set up by
// tests/common/usb-disk.sh): slow flushes, a throughput cap, and in
// power-cut mode a cut after which only what was flushed survives. Needs
// root; where it cannot be made, unavailable says why.
//
// The build names both programs: TOLVA_USBDISKFS and TOLVA_USB_DISK_SCRIPT.

#include "loopvolumes.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ModelledUsbDisk
{
public:
    struct Model
    {
        int flushMs = 0;
        double megabytesPerSecond = 0; // 0: no cap
        bool powerCut = false;
    };

    ModelledUsbDisk(const QString &dir, int mebibytes, const Model &model) : mountPoint(dir)
    {
        QStringList arguments{QStringLiteral("mount"), dir, QString::number(mebibytes),
                              QStringLiteral(TOLVA_USBDISKFS), QString::number(model.flushMs),
                              QString::number(model.megabytesPerSecond)};
        if (model.powerCut)
            arguments << QStringLiteral("power-cut");
        if (!script(arguments)) {
            unavailable = QStringLiteral("usb-disk.sh mount failed");
            return;
        }
        // The script leaves what loop-volume.sh leaves: <dir>.unavailable or <dir>.device.
        const LoopVolume volume(dir);
        device = volume.device;
        unavailable = volume.unavailable;
    }
    ~ModelledUsbDisk() { script({QStringLiteral("unmount"), mountPoint}); }
    ModelledUsbDisk(const ModelledUsbDisk &) = delete;
    ModelledUsbDisk &operator=(const ModelledUsbDisk &) = delete;

    // The disk's flushes since it was made; -1 where they cannot be read.
    qint64 flushes() const { return stat("flushes"); }

    // The power goes once this many more flushes are done.
    bool cutAfter(int more) { return control("cut " + QByteArray::number(more)); }
    bool cutNow() { return control("cut"); }
    // Once this many more flushes are done, every flush fails for ms.
    bool failFlushesAfter(int more, int ms)
    {
        return control("fail " + QByteArray::number(more) + ' ' + QByteArray::number(ms));
    }
    bool isCut() const { return stat("cut") == 1; }

    // After a cut: what the disk kept, checked by e2fsck -p and mounted
    // read-only; its mount folder, or a null string with why in *why.
    QString mountSurvivor(QString *why)
    {
        if (!script({QStringLiteral("survivor"), mountPoint})) {
            *why = QStringLiteral("usb-disk.sh survivor failed");
            return {};
        }
        // 0: clean, 1: corrected; more means the file system itself broke.
        const QString fsck = text(mountPoint + QStringLiteral(".fsck"));
        if (fsck != QLatin1String("0") && fsck != QLatin1String("1")) {
            *why = QStringLiteral("e2fsck -p said %1: %2")
                       .arg(fsck, text(mountPoint + QStringLiteral(".survivor.log")));
            return {};
        }
        return mountPoint + QStringLiteral(".survivor");
    }

    // Without a preload (umockdev's hides /sys from losetup and mount).
    static QProcessEnvironment environmentWithoutPreload() { return ::environmentWithoutPreload(); }

    const QString mountPoint;
    QByteArray device; // the loop device's udev sysname
    QString unavailable;

private:
    static bool script(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environmentWithoutPreload());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(TOLVA_USB_DISK_SCRIPT), arguments);
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    static QString text(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    qint64 stat(const char *name) const
    {
        const QString stats = text(mountPoint + QStringLiteral(".model/stats"));
        for (const QString &line : stats.split(QLatin1Char('\n'))) {
            if (line.section(QLatin1Char(' '), 0, 0) == QLatin1String(name))
                return line.section(QLatin1Char(' '), 1).toLongLong();
        }
        return -1;
    }

    bool control(const QByteArray &command)
    {
        QFile file(mountPoint + QStringLiteral(".model/control"));
        return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(command) == command.size();
    }
};
