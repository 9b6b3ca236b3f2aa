#pragma once

// Mounts that a test makes and undoes itself.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

// A mount made for a test and undone when it goes: a folder or file
// bind-mounted elsewhere, or a fresh tmpfs. Made with mount(2) itself, so no
// preload of the test process stands in the way; it needs root. Keep the
// mount point inside the test's scratch folder and end the mount before the
// scratch folder is removed.
class TestMount
{
public:
    static bool possible(QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("mounting needs root");
            return false;
        }
        return true;
    }
    // from onto point; from empty: a tmpfs.
    TestMount(const QString &from, const QString &point) : point(QFile::encodeName(point))
    {
        const int result = from.isEmpty()
            ? ::mount("tolva-test", this->point.constData(), "tmpfs", 0, "size=4m")
            : ::mount(QFile::encodeName(from).constData(), this->point.constData(), nullptr, MS_BIND, nullptr);
        if (result != 0) {
            failure = QStringLiteral("cannot mount on %1: %2")
                          .arg(point, QString::fromLocal8Bit(std::strerror(errno)));
            this->point.clear();
        }
    }
    ~TestMount() { unmount(); }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    void unmount()
    {
        if (point.isEmpty())
            return;
        if (::umount2(point.constData(), 0) != 0)
            ::umount2(point.constData(), MNT_DETACH);
        point.clear();
    }

    QString failure;

private:
    QByteArray point;
};
