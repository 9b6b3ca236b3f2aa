#pragma once

// umockdev's header pulls in GLib, whose field names clash with Qt's keywords:
// include this before any Qt header.
#include <umockdev.h>

#include <QByteArray>
#include <QtTest>

// Puts a block device (a loop device's sysname) on a fake USB bus for as
// long as it lives, so that the program takes its volume for an external
// disk. Needs the test to run under umockdev-wrapper.
class ExternalDisk
{
public:
    explicit ExternalDisk(const QByteArray &sysname)
        : testbed(umockdev_testbed_new())
    {
        gchar *usb = umockdev_testbed_add_device(testbed, "usb", "usb1", nullptr, "idVendor",
                                                 "0781", "idProduct", "5567", nullptr, "DEVTYPE",
                                                 "usb_device", nullptr);
        gchar *block = umockdev_testbed_add_device(testbed, "block", sysname.constData(), usb,
                                                   "size", "16384", nullptr, "DEVTYPE", "disk",
                                                   nullptr);
        blockPath = block;
        g_free(usb);
        g_free(block);
    }
    ~ExternalDisk() { g_object_unref(testbed); }
    ExternalDisk(const ExternalDisk &) = delete;
    ExternalDisk &operator=(const ExternalDisk &) = delete;

    bool plugged() const { return !blockPath.isEmpty(); }

    // The disk is gone from the bus; its mount stays, as a stale mount would.
    void unplug()
    {
        if (!blockPath.isEmpty())
            umockdev_testbed_remove_device(testbed, blockPath.constData());
        blockPath.clear();
    }

    static bool inWrapper() { return qgetenv("LD_PRELOAD").contains("libumockdev-preload"); }

private:
    UMockdevTestbed *testbed;
    QByteArray blockPath;
};
