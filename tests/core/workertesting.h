#pragma once

// What the worker tests share: a receiver that records every event, small
// tree builders, and a main() that makes the application object first.

#include "backupapplication.h"
#include "events.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"

#include <QByteArray>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

#include <atomic>
#include <functional>

#include <climits>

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

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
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
inline void setSourceTable(BackupApplication &app, const QMap<QString, quint64> &sizes)
{
    for (const QString &path : app.sources().keys())
        app.removeSource(path);
    app.sourcesSizeThread().wait();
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

#define TOLVA_WORKER_TEST_MAIN(TestClass)                                                  \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        BackupApplication app(argc, argv);                                                 \
        TestClass test;                                                                    \
        return QTest::qExec(&test, argc, argv);                                            \
    }
