#pragma once

// umockdev's header pulls in GLib, whose field names clash with Qt's
// keywords: include this header before any of Qt's.
#include <umockdev.h>

#include <QByteArray>
#include <QtGlobal>
#include <QString>

// A umockdev testbed with one USB device; the block devices added to it are
// disks on that device, so the volumes mounted from them count as external.
// Only in a process started through umockdev-wrapper.
class UsbTestbed
{
public:
    UsbTestbed()
        : testbed(umockdev_testbed_new())
    {
        gchar *path = umockdev_testbed_add_device(testbed, "usb", "usb1", nullptr, "idVendor",
                                                  "0781", "idProduct", "5567", nullptr, "DEVTYPE",
                                                  "usb_device", nullptr);
        usb = QString::fromUtf8(path);
        g_free(path);
    }
    ~UsbTestbed() { g_object_unref(testbed); }
    UsbTestbed(const UsbTestbed &) = delete;
    UsbTestbed &operator=(const UsbTestbed &) = delete;

    // Whether the process runs under umockdev-wrapper, which a testbed needs.
    static bool underWrapper() { return qgetenv("LD_PRELOAD").contains("libumockdev-preload"); }

    // The block device with this udev sysname (a loop device a fixture
    // mounted) becomes a disk on the USB device.
    bool addDisk(const QByteArray &sysname)
    {
        gchar *path = umockdev_testbed_add_device(testbed, "block", sysname.constData(),
                                                  usb.toUtf8().constData(), "size", "16384", nullptr,
                                                  "DEVTYPE", "disk", nullptr);
        const bool added = path != nullptr;
        g_free(path);
        return added;
    }

    UMockdevTestbed *get() const { return testbed; }
    QString usbDevice() const { return usb; }

private:
    UMockdevTestbed *testbed;
    QString usb;
};
