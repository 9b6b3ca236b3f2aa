// umockdev's header pulls in GLib, whose field names clash with Qt's keywords.
#include <umockdev.h>

#include "loopvolumes.h"
#include "testmount.h"
#include "platform/volumes.h"
#include "volumes.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

// The volume queries. A testbed puts the block device of a mounted loop image
// on a fake USB or FireWire bus; the helpers must find the mount through
// libudev.
class VolumesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void externalBus_data();
    void externalBus();
    void partitionCountsThroughItsDisk();
    void deviceMapperCountsThroughItsDisk_data();
    void deviceMapperCountsThroughItsDisk();
    void internalDevicesGiveNullPath();
    void firstOfTwoExternalVolumes();

    void freeTotalSpace();
    void freeTotalSpaceOfMissingPath();

    void pathInsideBtrfs_data();
    void pathInsideBtrfs();

private:
    QString addBus(const QString &bus);
    void addBlockDevice(const QByteArray &sysname, const QString &parent, const char *devtype);

    // A fresh testbed is made in init() and released in cleanup() for every test function, so fake
    // devices added by one test never carry over into the next.
    UMockdevTestbed *testbed = nullptr;
    // Each loop volume is named by an environment variable; the test functions that use one first
    // check it with REQUIRE_LOOP_VOLUME.
    LoopVolume first{QString::fromUtf8(qgetenv("TOLVA_USB_VOLUME"))};
    LoopVolume second{QString::fromUtf8(qgetenv("TOLVA_USB_VOLUME_2"))};
    LoopVolume btrfs{QString::fromUtf8(qgetenv("TOLVA_BTRFS_VOLUME"))};
};

void VolumesTest::initTestCase()
{
    // The testbed only takes effect when the umockdev preload library is in the process, which the
    // wrapper arranges.
    QVERIFY2(qgetenv("LD_PRELOAD").contains("libumockdev-preload"),
             "run this test through umockdev-wrapper");
}

void VolumesTest::init()
{
    testbed = umockdev_testbed_new();
    // This fails if the preload is not active, and in that case the devices added below would
    // never be seen through libudev.
    QVERIFY(umockdev_in_mock_environment());
}

void VolumesTest::cleanup()
{
    // The pointer is cleared so that no later test function can use a released testbed.
    g_object_unref(testbed);
    testbed = nullptr;
}

// Adds a parent device on the named subsystem and returns its sysfs path. Any bus name other than
// usb or firewire gets a PCI device, which the tests treat as an internal disk.
QString VolumesTest::addBus(const QString &bus)
{
    gchar *path = nullptr;
    if (bus == QLatin1String("usb")) {
        // The variadic lists are sysfs attributes as name and value pairs ending in nullptr, then
        // udev properties ending in nullptr. The FireWire and PCI devices get attributes only.
        path = umockdev_testbed_add_device(testbed, "usb", "usb1", nullptr, "idVendor", "0781",
                                           "idProduct", "5567", nullptr, "DEVTYPE", "usb_device",
                                           nullptr);
    } else if (bus == QLatin1String("firewire")) {
        path = umockdev_testbed_add_device(testbed, "firewire", "fw1", nullptr, "vendor", "0x00d04b",
                                           nullptr, nullptr);
    } else {
        path = umockdev_testbed_add_device(testbed, "pci", "0000:00:1f.2", nullptr, "vendor",
                                           "0x8086", nullptr, nullptr);
    }
    // The returned string belongs to the caller, so it is copied into a QString before g_free.
    const QString result = QString::fromUtf8(path);
    g_free(path);
    return result;
}

// The sysname is usually the name of the mounted loop device, so its mount table entry and this
// fake block device share a name. The devtype tells a whole disk from a partition.
void VolumesTest::addBlockDevice(const QByteArray &sysname, const QString &parent,
                                        const char *devtype)
{
    gchar *path = umockdev_testbed_add_device(testbed, "block", sysname.constData(),
                                              parent.toUtf8().constData(), "size", "16384",
                                              nullptr, "DEVTYPE", devtype, nullptr);
    QVERIFY(path);
    g_free(path);
}

void VolumesTest::externalBus_data()
{
    QTest::addColumn<QString>("bus");
    QTest::newRow("usb") << QStringLiteral("usb");
    QTest::newRow("firewire") << QStringLiteral("firewire");
}

void VolumesTest::externalBus()
{
    REQUIRE_LOOP_VOLUME(first);
    QFETCH(QString, bus);
    // The loop device is added directly under the bus device as a whole disk.
    addBlockDevice(first.device, addBus(bus), "disk");

    QVERIFY(Platform::isExternalBlockDevice(first.device));
    const QString path = firstExternalVolumePath();
    // The mount point holds a blank and letters outside ASCII.
    QCOMPARE(path, first.mountPoint);
    QVERIFY(QFileInfo(path).isDir());
}

void VolumesTest::partitionCountsThroughItsDisk()
{
    // The mounted device is taken as a partition of a disk on the bus.
    REQUIRE_LOOP_VOLUME(first);
    const QString usb = addBus(QStringLiteral("usb"));
    // The disk named sdz exists only in the testbed. Its sysfs path is the bus path plus /sdz,
    // which becomes the partition's parent.
    addBlockDevice("sdz", usb, "disk");
    addBlockDevice(first.device, usb + QLatin1String("/sdz"), "partition");
    QVERIFY(Platform::isExternalBlockDevice(first.device));
    QCOMPARE(firstExternalVolumePath(), first.mountPoint);
}

void VolumesTest::deviceMapperCountsThroughItsDisk_data()
{
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("external");
    QTest::newRow("on a USB disk") << QStringLiteral("usb") << true;
    QTest::newRow("on an internal disk") << QStringLiteral("pci") << false;
}

void VolumesTest::deviceMapperCountsThroughItsDisk()
{
    // The mounted device is taken as an encrypted or LVM volume, with no bus
    // of its own, whose slave is a disk on the bus.
    REQUIRE_LOOP_VOLUME(first);
    QFETCH(QString, bus);
    QFETCH(bool, external);
    addBlockDevice("sdz", addBus(bus), "disk");
    // With no parent, the mapped device has no bus of its own. Only the slaves link below ties it
    // to a disk.
    gchar *mapped = umockdev_testbed_add_device(testbed, "block", first.device.constData(), nullptr,
                                                "size", "16384", nullptr, "DEVTYPE", "disk", nullptr);
    QVERIFY(mapped);
    gchar *sysDir = umockdev_testbed_get_sys_dir(testbed);
    // The returned path starts with /sys. mid(4) drops that prefix and the testbed's own sys
    // folder is put in its place, giving the real folder where slaves is made.
    const QString slaves = QString::fromUtf8(sysDir) + QString::fromUtf8(mapped).mid(4)
        + QLatin1String("/slaves");
    g_free(sysDir);
    g_free(mapped);
    QVERIFY(QDir().mkpath(slaves));
    // The link makes sdz the only slave of the mapped device. The expected result then follows the
    // bus of sdz alone.
    QVERIFY(QFile::link(QStringLiteral("../../sdz"), slaves + QLatin1String("/sdz")));

    // An internal parent disk must make the mapped volume internal too, and then no external path
    // is found.
    QCOMPARE(Platform::isExternalBlockDevice(first.device), external);
    QCOMPARE(firstExternalVolumePath(), external ? first.mountPoint : QString());
}

void VolumesTest::internalDevicesGiveNullPath()
{
    REQUIRE_LOOP_VOLUME(first);
    addBlockDevice(first.device, addBus(QStringLiteral("pci")), "disk");
    QVERIFY(!Platform::isExternalBlockDevice(first.device));
    const QString path = firstExternalVolumePath();
    // An internal device gives a null string, not just an empty one.
    QVERIFY(path.isNull());
}

void VolumesTest::firstOfTwoExternalVolumes()
{
    REQUIRE_LOOP_VOLUME(first);
    REQUIRE_LOOP_VOLUME(second);
    const QString usb = addBus(QStringLiteral("usb"));
    addBlockDevice(first.device, usb, "disk");
    addBlockDevice(second.device, usb, "disk");

    // Whichever the mount table lists first wins.
    QString expected;
    // The expected path is read from the order of mountedBlockVolumes(), so the check holds
    // whichever image happens to be mounted first.
    for (const Platform::MountedVolume &volume : Platform::mountedBlockVolumes()) {
        if (volume.device == first.device || volume.device == second.device) {
            expected = volume.mountPoint;
            break;
        }
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(firstExternalVolumePath(), expected);
}

void VolumesTest::freeTotalSpace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder name holds a blank and a letter outside ASCII, so the path must survive encoding.
    QVERIFY(QDir(dir.path()).mkdir("Sicherung Ü"));
    const QString folder = dir.filePath("Sicherung Ü");
    quint64 total = 0;
    quint64 free = 0;
    QVERIFY(getFreeTotalSpace(folder, &total, &free));
    const QStorageInfo volume(folder);
    QCOMPARE(qint64(total), volume.bytesTotal());
    // Other programs write meanwhile; a few megabytes of drift is fine.
    QVERIFY(qAbs(qint64(free) - volume.bytesAvailable()) < (qint64(64) << 20));
    QVERIFY(free <= total);
}

void VolumesTest::freeTotalSpaceOfMissingPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The odd starting values show that a failed query leaves both outputs untouched.
    quint64 total = 17;
    quint64 free = 23;
    QVERIFY(!getFreeTotalSpace(dir.filePath("missing"), &total, &free));
    QCOMPARE(total, quint64(17));
    QCOMPARE(free, quint64(23));
}

void VolumesTest::pathInsideBtrfs_data()
{
    QTest::addColumn<QStringList>("subvolumes"); // made in turn, each inside the one before
    QTest::addColumn<bool>("tmpfsInside");       // a tmpfs mounted on the innermost folder
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("external");
    const QStringList none;
    const QStringList one{QStringLiteral("subvolume")};
    QTest::newRow("top level") << none << false << QStringLiteral("usb") << true;
    QTest::newRow("subvolume") << one << false << QStringLiteral("usb") << true;
    QTest::newRow("subvolume in a subvolume")
        << QStringList{QStringLiteral("outer"), QStringLiteral("inner")} << false << QStringLiteral("usb") << true;
    QTest::newRow("subvolume, internal disk") << one << false << QStringLiteral("pci") << false;
    // On a USB disk the path still counts as internal, because the mount holding it is the tmpfs
    // and not the Btrfs volume.
    QTest::newRow("tmpfs inside a subvolume") << one << true << QStringLiteral("usb") << false;
}

// A Btrfs subvolume has a device number of its own, which the mount table
// does not list: the volume holding a path is found by its mount, and by
// the longest mount point where the kernel does not tell the mount.
void VolumesTest::pathInsideBtrfs()
{
    QFETCH(QStringList, subvolumes);
    QFETCH(bool, tmpfsInside);
    QFETCH(QString, bus);
    QFETCH(bool, external);
    REQUIRE_LOOP_VOLUME(btrfs);
    QString why;
    if (tmpfsInside && !TestMount::possible(&why))
        QSKIP(qPrintable(why));
    addBlockDevice(btrfs.device, addBus(bus), "disk");

    // The scratch folder lies on the Btrfs mount, so the subvolumes made in it belong to that file
    // system.
    QTemporaryDir scratch(btrfs.mountPoint + QStringLiteral("/run-XXXXXX"));
    QVERIFY(scratch.isValid());
    QString folder = scratch.path();
    // Each name is appended before its subvolume is made. For example, outer then inner gives
    // scratch/outer and then scratch/outer/inner.
    for (const QString &name : std::as_const(subvolumes)) {
        folder += QLatin1Char('/') + name;
        QVERIFY(createSubvolume(folder));
    }
    std::unique_ptr<TestMount> tmpfs;
    if (tmpfsInside) {
        tmpfs = std::make_unique<TestMount>(QString(), folder);
        QVERIFY2(tmpfs->failure.isEmpty(), qPrintable(tmpfs->failure));
    }
    const QString path = folder + QStringLiteral("/Sicherung Ü");
    QVERIFY(QDir().mkdir(path));
    struct stat status, mounted;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(::stat(QFile::encodeName(btrfs.mountPoint).constData(), &mounted), 0);
    // This checks the premise of the test: inside any subvolume the path's device number differs
    // from that of the mount point.
    if (!subvolumes.isEmpty())
        QVERIFY(status.st_dev != mounted.st_dev);

    QCOMPARE(isOnExternalDrive(path), external);
    QCOMPARE(liesOnOneOf(path, externalDiskVolumes()), external);
    const QList<Platform::MountedVolume> table = Platform::mountTable();
    // The result is an index into the table passed in. A negative value means no mount was found.
    const qsizetype holder = Platform::mountHolding(path, table);
    QVERIFY(holder >= 0);
    // The holder is the tmpfs when one is mounted on the folder. Otherwise it is the Btrfs mount
    // point itself, never a subvolume.
    QCOMPARE(table[holder].mountPoint, tmpfsInside ? folder : btrfs.mountPoint);
    // The lookup by mount point length must pick the same entry as the lookup by mount.
    QCOMPARE(Platform::mountHoldingByPath(path, table), holder);
    // With the tmpfs in place, the path's space would be that of the tmpfs, so the Btrfs totals
    // are compared only without it.
    if (!tmpfsInside) {
        quint64 total = 0;
        quint64 free = 0;
        QVERIFY(getFreeTotalSpace(path, &total, &free));
        const QStorageInfo volume(btrfs.mountPoint);
        QCOMPARE(qint64(total), volume.bytesTotal());
        QVERIFY(free > 0 && free <= total);
    }
    // The tmpfs is unmounted first so that removeRecursively reaches the Btrfs folders underneath.
    if (tmpfs)
        tmpfs->unmount();
    QVERIFY(QDir(scratch.path()).removeRecursively()); // empty subvolumes go as folders do
}

QTEST_GUILESS_MAIN(VolumesTest)
#include "tst_volumes.moc"
