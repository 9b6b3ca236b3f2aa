// The walk through a source folder on its own: the order it hands entries
// over in, the folders it makes in the backup and the bits they have while
// they are filled, and what it does with links to folders and a stop.

#include "sourcereach.h"
#include "sourcewalk.h"

#include "copyerrors.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes down what the walk hands over, one line a call, source paths
// relative to the source folder. Folders are told with the bits the walk
// gave them and those of their source folder.
class Recorder final : public SourceWalk::Copier
{
public:
    Recorder(const QString &source, const QString &backup, int stopAfter)
        : source(source), backup(backup), stopAfter(stopAfter)
    {
    }

    QStringList log;

    bool stopped() const override { return stopAfter >= 0 && handed >= stopAfter; }

    void copyFile(const CopyPlace &from, const struct stat &status, bool followLink, const CopyPlace &to,
                  bool) override
    {
        ++handed;
        const char *kind = S_ISREG(status.st_mode) ? "file" : "special";
        log << QStringLiteral("%1 %2 -> %3%4").arg(QLatin1String(kind), fromSource(from.path),
                                                   inBackup(to.path), followLink ? " (followed)" : "");
        checkPlace(to);
    }

    void copyLink(const CopyPlace &from, const CopyPlace &to) override
    {
        ++handed;
        log << QStringLiteral("link %1 -> %2").arg(fromSource(from.path), inBackup(to.path));
        checkPlace(to);
    }

    void folderFilled(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                      const struct stat &status) override
    {
        struct stat made;
        QVERIFY(::fstat(folder->get(), &made) == 0);
        log << QStringLiteral("filled %1 %2 of %3")
                   .arg(fromSource(key), QString::number(made.st_mode & 07777, 8),
                        QString::number(status.st_mode & 07777, 8));
    }

    void recordError(const QString &key, const QString &message) override
    {
        log << QStringLiteral("error %1: %2").arg(fromSource(key), message);
    }

private:
    QString fromSource(const QString &path) const
    {
        return path == source ? QStringLiteral(".") : path.mid(source.size() + 1);
    }
    QString inBackup(const QString &path) const { return path.mid(backup.size() + 1); }

    // The copy's place is named in the folder the walk made for it.
    void checkPlace(const CopyPlace &to)
    {
        QVERIFY(to.holder && to.holder->get() == to.folder);
        struct stat folder, byPath;
        QVERIFY(::fstat(to.folder, &folder) == 0);
        const QByteArray parent = QFile::encodeName(QFileInfo(to.path).path());
        QVERIFY(::stat(parent.constData(), &byPath) == 0);
        QCOMPARE(folder.st_ino, byPath.st_ino);
    }

    const QString source;
    const QString backup;
    const int stopAfter;
    int handed = 0;
};

} // namespace

class SourceWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void handsOverInOrder_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("made"); // folders of the backup

        // By name ignoring case; each folder filled once its entries are
        // handed over, private meanwhile.
        QTest::newRow("whole tree")
            << -1
            << QStringList{"file a.txt -> copy/a.txt",
                           "file again/c.txt -> copy/again/c.txt",
                           "link again/l -> copy/again/l",
                           "filled again 700 of 750",
                           "file B/c.txt -> copy/B/c.txt",
                           "link B/l -> copy/B/l",
                           "filled B 700 of 750",
                           "filled d 700 of 705",
                           "special fifo -> copy/fifo",
                           "error up: " + loopError(),
                           "file z.txt -> copy/z.txt",
                           "filled . 700 of 755"}
            << QStringList{"copy", "copy/again", "copy/B", "copy/d"};
        // Nothing is filled after a stop: the folders made stay private.
        QTest::newRow("stopped after two")
            << 2 << QStringList{"file a.txt -> copy/a.txt", "file again/c.txt -> copy/again/c.txt"}
            << QStringList{"copy", "copy/again"};
    }

    void handsOverInOrder()
    {
        QFETCH(int, stopAfter);
        QFETCH(QStringList, log);
        QFETCH(QStringList, made);

        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString backup = dir.filePath(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/B")) && QDir().mkpath(source + QStringLiteral("/d"))
                && QDir().mkpath(backup));
        QVERIFY(writeFile(source + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeFile(source + QStringLiteral("/z.txt"), "z"));
        QVERIFY(writeFile(source + QStringLiteral("/B/c.txt"), "c"));
        QVERIFY(QFile::link(QStringLiteral("../a.txt"), source + QStringLiteral("/B/l")));
        QVERIFY(QFile::link(QStringLiteral("B"), source + QStringLiteral("/again")));
        QVERIFY(QFile::link(QStringLiteral(".."), source + QStringLiteral("/up")));
        QVERIFY(::mkfifo(QFile::encodeName(source + QStringLiteral("/fifo")).constData(), 0640) == 0);
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(source + QStringLiteral("/B")).constData(), 0750) == 0);
        QVERIFY(::chmod(QFile::encodeName(source + QStringLiteral("/d")).constData(), 0705) == 0);

        const Platform::Handle from = Platform::openFolder(AT_FDCWD, QFile::encodeName(source), true);
        const Platform::Handle into = Platform::openFolder(AT_FDCWD, QFile::encodeName(backup), true);
        QVERIFY(from && into);
        Recorder recorder(source, backup, stopAfter);
        const SourceReach reach(from.get(), {});
        SourceWalk(recorder, reach, {into.get(), "copy", backup + QStringLiteral("/copy")})
            .walk(from.get(), source);

        QCOMPARE(recorder.log, log);
        // The folders the walk made are there, with the owner's bits alone
        // until the flusher gives them their source's.
        QStringList found;
        QDirIterator folders(backup, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            found << folder.mid(backup.size() + 1);
            struct stat status;
            QVERIFY(::stat(QFile::encodeName(folder).constData(), &status) == 0);
            QCOMPARE(status.st_mode & 07777, mode_t(0700));
        }
        found.sort(Qt::CaseInsensitive);
        QCOMPARE(found, made);
    }
};

QTEST_GUILESS_MAIN(SourceWalkTest)
#include "tst_sourcewalk.moc"
