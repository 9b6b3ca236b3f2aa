#pragma once

// What the worker tests share: a receiver that records every event, small
// tree builders, and a main() on Qt Core alone.

#include "backupdata.h"
#include "events.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"
#include "testfiles.h"
#include "testmount.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <QMap>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct RecordedEvent
{
    int type;
    int percent;
    QString fileName;
    bool operator==(const RecordedEvent &other) const
    {
        return type == other.type && percent == other.percent && fileName == other.fileName;
    }
};
Q_DECLARE_METATYPE(RecordedEvent)
using EventList = QList<RecordedEvent>;
Q_DECLARE_METATYPE(EventList)

namespace QTest {
template <>
inline char *toString(const RecordedEvent &event)
{
    return qstrdup(QStringLiteral("(%1, %2, \"%3\")")
                       .arg(event.type)
                       .arg(event.percent)
                       .arg(event.fileName)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

inline RecordedEvent copyProgress(int percent, const QString &name)
{
    return {int(BackupThreadCopyAdvanceEvent::eventType), percent, name};
}
inline RecordedEvent deleteProgress(int percent, const QString &path)
{
    return {int(DeleteAdvanceEvent::eventType), percent, path};
}
inline RecordedEvent plainEvent(QEvent::Type type)
{
    return {int(type), 0, QString()};
}

// Stores (type, percent, file name) of every worker event, in order.
// Declare it before the thread it watches, so that it outlives the thread:
// a thread ended by its destructor may still post on its way out.
class EventRecorder : public QObject
{
public:
    EventList events;
    std::function<void(const RecordedEvent &)> onEvent;

    int count(QEvent::Type type) const
    {
        int n = 0;
        for (const RecordedEvent &event : events)
            n += event.type == type;
        return n;
    }

protected:
    bool event(QEvent *e) override
    {
        const int type = e->type();
        if (type < QEvent::User + 1 || type > QEvent::User + 12)
            return QObject::event(e);
        RecordedEvent record{type, 0, QString()};
        if (e->type() == BackupThreadCopyAdvanceEvent::eventType) {
            const auto *progress = static_cast<BackupThreadCopyAdvanceEvent *>(e);
            record = {type, progress->percent, progress->fileName};
        } else if (e->type() == DeleteAdvanceEvent::eventType) {
            const auto *progress = static_cast<DeleteAdvanceEvent *>(e);
            record = {type, progress->percent, progress->fileName};
        }
        events.append(record);
        if (onEvent)
            onEvent(record);
        return true;
    }
};

inline void writeFile(const QString &path, qint64 size, char seed = 'a')
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QByteArray block(8192, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(seed + i % 23);
    for (qint64 left = size; left > 0; left -= block.size())
        QCOMPARE(file.write(block.constData(), qMin<qint64>(left, block.size())),
                 qMin<qint64>(left, block.size()));
}

inline void makeFolder(const QString &path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

inline void makeLink(const QString &text, const QString &path)
{
    QVERIFY2(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()) == 0,
             qPrintable(path));
}

// Makes the folders of a relative byte path below root and the file at its end.
inline void makeBelow(const QString &root, const QByteArray &relative, const QByteArray &data)
{
    Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(root), false);
    const QByteArrayList parts = relative.split('/');
    for (qsizetype i = 0; folder && i + 1 < parts.size(); ++i) {
        ::mkdirat(folder.get(), parts[i].constData(), 0755);
        folder = Platform::openFolder(folder.get(), parts[i], false);
    }
    QVERIFY(folder);
    const Platform::Handle file = Platform::createFile(folder.get(), parts.last());
    QVERIFY(file);
    QCOMPARE(::write(file.get(), data.constData(), size_t(data.size())), ssize_t(data.size()));
}

// A relative byte path whose whole exceeds PATH_MAX: folders of 200 bytes.
inline QByteArray pathOverPathMax(const QByteArray &first)
{
    QByteArray path = first;
    for (int level = 0; level < PATH_MAX / 200 + 2; ++level)
        path += '/' + QByteArray(200, 'd');
    return path + "/end";
}

// True when this process really is refused what the file permissions refuse
// (as root only without the override capabilities).
inline bool permissionsApply(const QString &scratch)
{
    const QString probe = scratch + QStringLiteral("/permission-probe");
    writeFile(probe, 1);
    ::chmod(QFile::encodeName(probe).constData(), 0);
    const bool applies = ::access(QFile::encodeName(probe).constData(), R_OK) != 0;
    ::unlink(QFile::encodeName(probe).constData());
    return applies;
}

// The source table becomes exactly these paths with these sizes.
inline void setSourceTable(BackupData &app, const QMap<QString, quint64> &sizes)
{
    for (const QString &path : app.sources().keys())
        app.removeSource(path);
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        app.setSourceSize(it.key(), it.value());
}

// Fork paths of files below the given roots lead to sidecar files in a store
// folder, so that the fork road runs on an ordinary file system; other files
// keep the real fork path, which does not exist there. Finder information
// goes to the "user." attribute namespace.
struct SidecarForks
{
    static QString &store()
    {
        static QString folder;
        return folder;
    }
    static QStringList &roots()
    {
        static QStringList list;
        return list;
    }
    static QString path(const QString &file)
    {
        for (const QString &root : roots()) {
            if (file.startsWith(root + QLatin1Char('/'))) {
                QString name = file;
                name.replace(QLatin1Char('/'), QLatin1Char('%'));
                return store() + QLatin1Char('/') + name;
            }
        }
        return file + QLatin1String("/rsrc");
    }
    static void install(const QString &storeFolder, const QStringList &forkRoots)
    {
        store() = storeFolder;
        roots() = forkRoots;
        Platform::setResourceForkPathFunction(&SidecarForks::path);
        Platform::setFinderInfoNamespace("user.");
    }
};

// This process's open descriptors and what each leads to, but the one that
// reads them.
using Descriptors = QMap<int, QString>;
inline Descriptors openDescriptors()
{
    Descriptors open;
    DIR *const folder = ::opendir("/proc/self/fd");
    if (!folder)
        return {{-1, QStringLiteral("/proc/self/fd cannot be listed")}};
    while (const struct dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor == ::dirfd(folder))
            continue;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(::dirfd(folder), entry->d_name, target, sizeof target);
        open.insert(descriptor, length < 0 ? QStringLiteral("?") : QFile::decodeName(QByteArray(target, qsizetype(length))));
    }
    ::closedir(folder);
    return open;
}

// A tree given as entry shapes, parents first: "name/" a folder, "name@to"
// a link holding to, "name" a file of fileSize bytes, "name%" an unreadable
// folder, "name!" a tmpfs mounted on a new folder, "name=from" a bind mount
// of the folder from, "name|" a pipe, "name+" a file with a resource fork of
// its own (SidecarForks). The mounts go into mounts.
inline void makeTree(const QString &root, const QStringList &shapes, qint64 fileSize,
                     std::vector<std::unique_ptr<TestMount>> *mounts = nullptr)
{
    for (const QString &shape : shapes) {
        const QByteArray path = QFile::encodeName(root + QLatin1Char('/') + shape.section(QLatin1Char('@'), 0, 0)
                                                          .section(QLatin1Char('='), 0, 0));
        if (shape.contains(QLatin1Char('@'))) {
            QVERIFY(::symlink(QFile::encodeName(shape.section(QLatin1Char('@'), 1)).constData(),
                              path.constData()) == 0);
        } else if (shape.contains(QLatin1Char('='))) {
            QVERIFY(mounts);
            QVERIFY(::mkdir(path.constData(), 0755) == 0);
            mounts->push_back(std::make_unique<TestMount>(root + QLatin1Char('/') + shape.section(QLatin1Char('='), 1),
                                                          QFile::decodeName(path)));
            QVERIFY2(mounts->back()->failure.isEmpty(), qPrintable(mounts->back()->failure));
        } else if (shape.endsWith(QLatin1Char('/')) || shape.endsWith(QLatin1Char('%'))
                   || shape.endsWith(QLatin1Char('!'))) {
            const QByteArray folder = path.chopped(1);
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
            if (shape.endsWith(QLatin1Char('!'))) {
                QVERIFY(mounts);
                mounts->push_back(std::make_unique<TestMount>(QString(), QFile::decodeName(folder)));
                QVERIFY2(mounts->back()->failure.isEmpty(), qPrintable(mounts->back()->failure));
                QFile inside(QFile::decodeName(folder) + QStringLiteral("/inside"));
                QVERIFY(inside.open(QIODevice::WriteOnly));
            }
            if (shape.endsWith(QLatin1Char('%')))
                QVERIFY(::chmod(folder.constData(), 0300) == 0);
        } else if (shape.endsWith(QLatin1Char('|'))) {
            QVERIFY(::mkfifo(path.chopped(1).constData(), 0644) == 0);
        } else if (shape.endsWith(QLatin1Char('+'))) {
            const QString file = QFile::decodeName(path.chopped(1));
            writeFile(file, fileSize);
            writeFile(SidecarForks::path(file), 300, 'r');
        } else {
            writeFile(QFile::decodeName(path), fileSize);
        }
    }
}

// What a disk kept of a copy that met a failing disk, item by item in the
// order the copy walks them, given whether each is kept whole under its
// name and its entry in the copy's table, if any. An item neither kept nor
// told before the last one that is either is lost untold; those after it
// the copy never reached, having stopped writing.
struct CopyLosses
{
    int kept = 0;
    int keptTold = 0; // reported although kept
    int lostInDoubt = 0; // named, reported as perhaps not on the disk
    int lostTakenBack = 0; // reported otherwise
    QStringList lostUntold;
    qsizetype notReached = 0;

    CopyLosses(const QStringList &items, const std::function<bool(const QString &)> &isKept,
               const std::function<QString(const QString &)> &entryOf)
    {
        qsizetype lastReached = -1;
        QList<qsizetype> untold;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const bool whole = isKept(items[i]);
            const QString told = entryOf(items[i]);
            kept += whole;
            keptTold += whole && !told.isEmpty();
            if (!whole && !told.isEmpty())
                ++(told.startsWith(QLatin1String("The disk may not hold")) ? lostInDoubt : lostTakenBack);
            if (whole || !told.isEmpty())
                lastReached = i;
            else
                untold << i;
        }
        for (const qsizetype i : std::as_const(untold)) {
            if (i < lastReached)
                lostUntold << items[i];
        }
        notReached = items.size() - 1 - lastReached;
    }

    QString text() const
    {
        return QStringLiteral("%1 kept (%2 of them with an entry), %3 named and lost, %4 taken back, "
                              "%5 lost without an entry, %6 not reached")
            .arg(kept).arg(keptTold).arg(lostInDoubt).arg(lostTakenBack).arg(lostUntold.size()).arg(notReached);
    }
};

// The entry for the item at path below root in a copy's table: its own, or
// that of a folder it lies in (a folder that could not be made takes its
// items along); empty where there is none.
inline QString entryOfItemOrFolder(const QMap<QString, QString> &errors, const QString &root, QString path)
{
    for (;;) {
        const QString entry = errors.value(root + QLatin1Char('/') + path);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (!entry.isEmpty() || slash < 0)
            return entry;
        path.truncate(slash);
    }
}

// Whether some descriptor of this process is open on path: a worker has
// reached that folder or file.
inline bool holdsOpen(const QString &path)
{
    return openDescriptors().values().contains(QDir::cleanPath(path));
}

// Holds a walk at the first file whose path holds a marker, in the look-up
// of its resource fork that every walk makes beside each file, until the
// test lets it go on; the folders above that file are open meanwhile. Fork
// paths are formed as SidecarForks says.
struct HoldAtFile
{
    static QSemaphore &reached()
    {
        static QSemaphore semaphore;
        return semaphore;
    }
    static QSemaphore &goOn()
    {
        static QSemaphore semaphore;
        return semaphore;
    }
    static void arm(const QString &marker)
    {
        markerText() = marker;
        held() = false;
        looksAfter() = 0;
        armed() = true;
        Platform::setResourceForkPathFunction(&forkPath);
    }
    static void disarm() { armed() = false; }
    // The fork look-ups after the held one: the files the walk went on to.
    static int looksAfterHold() { return looksAfter(); }

private:
    static std::atomic<bool> &armed()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<bool> &held()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<int> &looksAfter()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static QString &markerText()
    {
        static QString text;
        return text;
    }
    static QString forkPath(const QString &file)
    {
        bool expected = true;
        if (armed() && file.contains(markerText()) && armed().compare_exchange_strong(expected, false)) {
            reached().release();
            goOn().acquire();
            held() = true;
        } else if (held()) {
            ++looksAfter();
        }
        return SidecarForks::path(file);
    }
};

// A worker whose stop request the test can see.
template <typename Thread>
class Observed : public Thread
{
public:
    using Thread::Thread;
    bool stopAsked() const { return this->stopRequested; }
};

// Stops a worker that HoldAtFile holds: the walk goes on only once the stop
// has been asked for, and from another thread, since stop itself waits for
// the walk's end.
template <typename Thread, typename Stop>
void stopHeldWalk(Observed<Thread> &worker, Stop stop)
{
    std::atomic<bool> asked{false};
    std::thread releaser([&worker, &asked] {
        asked = QTest::qWaitFor([&] { return worker.stopAsked(); }, 10000);
        HoldAtFile::goOn().release();
    });
    stop();
    releaser.join();
    QVERIFY2(asked, "the stop was never asked for");
}

// Every event it delivers may come from a worker, as in the program.
class WorkerTestApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *e) override
    {
        acceptWorkerEvent(e);
        return QCoreApplication::notify(receiver, e);
    }
};

#define TOLVA_WORKER_TEST_MAIN(TestClass)                                                  \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        WorkerTestApplication app(argc, argv);                                             \
        TestClass test;                                                                    \
        return QTest::qExec(&test, argc, argv);                                            \
    }
