/*
 * Checks the file helpers against real temporary folders. Each test gets a fresh working folder
 * plus a second folder that mirrors it for resource forks; the fork path function is hooked in
 * once, so fork sizes can be written on an ordinary file system. directorySize and removeDirectory
 * run on trees the tests build, while space, alias flags, symlinks and default sources are
 * compared with Qt's views or fixed expectations. A test that needs root, user extended attributes
 * or a FUSE mount, or that a permission-ignoring process would defeat, skips itself. cleanup gives
 * back owner permissions so the temporary folders can be deleted.
 */
#include "filehelpers.h"
#include "gatedfolder.h"
#include "testfiles.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Resource forks live in a mirrored tree beside the test's folders, so the
// fork road runs on an ordinary file system.
static QString forkRoot;
// Appends the absolute file path to forkRoot, so "/tmp/x/tree/a" maps to forkRoot +
// "/tmp/x/tree/a". forkRoot is read at call time and changes in every init, so forks must be
// written after that test's init.
static QString forkInMirror(const QString &filePath)
{
    return forkRoot + filePath;
}

class FileHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formatSize_data();
    void formatSize();

    void directorySizeOfNothing_data();
    void directorySizeOfNothing();
    void directorySizeCountsForks();
    void directorySizeCountsLinksAsLinks();
    void directorySizeSkipsUnreadableFolder();
    void directorySizeCountsSparseFileInFull();
    void directorySizeWhereListingsGiveNoTypes();

    void removeDirectoryRemovesTree();
    void removeDirectoryNeverFollowsLinks();
    void removeDirectoryKeepsWhatFailed();
    void removeDirectoryOfMissingPath();

    void freeTotalSpace();
    void freeTotalSpaceOfMissingPath();

    void aliasFile_data();
    void aliasFile();

    void symlink();
    void symlinkOntoExistingItem();

    void defaultSourcesIsHome();

private:
    // Resolves inside the current test's folder; valid only between init and cleanup, because dir
    // is replaced in every init.
    QString path(const QString &relative) const { return dir->filePath(relative); }
    void writeFile(const QString &relative, qint64 size);
    void writeFork(const QString &relative, qint64 size);

    // Replaced in every init, so no test sees another test's files; the old folder goes when the
    // pointer is reset.
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<QTemporaryDir> forks;
};

void FileHelpersTest::initTestCase()
{
    // Set once for the whole run; because forkInMirror reads forkRoot on each call, later init
    // calls need not set it again.
    Platform::setResourceForkPathFunction(forkInMirror);
    // aliasFile writes Finder information through this namespace and skips when the file system
    // refuses user extended attributes.
    Platform::setFinderInfoNamespace("user.");
}

void FileHelpersTest::init()
{
    dir.reset(new QTemporaryDir);
    forks.reset(new QTemporaryDir);
    QVERIFY(dir->isValid() && forks->isValid());
    // Set only after both folders exist and are valid.
    forkRoot = forks->path();
}

void FileHelpersTest::cleanup()
{
    // Let QTemporaryDir remove what a test made unreadable.
    QProcess::execute(QStringLiteral("chmod"), {"-R", "u+rwx", dir->path()});
}

void FileHelpersTest::writeFile(const QString &relative, qint64 size)
{
    // Creates every missing parent, so "tree/sub/deeper/b" needs no separate mkdir.
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // int(size) limits this helper to sizes that fit an int, which is why the sparse-file test
    // grows its file with resize instead.
    QCOMPARE(file.write(QByteArray(int(size), 'd')), size);
}

void FileHelpersTest::writeFork(const QString &relative, qint64 size)
{
    // Uses the same mapping the code under test is given, so directorySize finds this fork for the
    // file at path(relative).
    const QString fork = forkInMirror(path(relative));
    QVERIFY(QDir().mkpath(QFileInfo(fork).absolutePath()));
    QFile file(fork);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(int(size), 'r')), size);
}

void FileHelpersTest::formatSize_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << "0.0 B";
    QTest::newRow("512") << quint64(512) << "512.0 B";
    QTest::newRow("1023") << quint64(1023) << "1023.0 B";
    // The expectations show the unit stepping by 1024 and the count shown with one decimal: 1536 /
    // 1024 = 1.5, giving "1.5 KB".
    QTest::newRow("1024") << quint64(1024) << "1.0 KB";
    QTest::newRow("1536") << quint64(1536) << "1.5 KB";
    // 1048575 / 1024 = 1023.999..., which is still below 1024 and so stays in KB; with one decimal
    // it rounds to "1024.0 KB".
    QTest::newRow("just below a megabyte") << quint64(1048575) << "1024.0 KB";
    QTest::newRow("a megabyte") << quint64(1048576) << "1.0 MB";
    QTest::newRow("just below a gigabyte") << (quint64(1) << 30) - 1 << "1024.0 MB";
    QTest::newRow("a terabyte") << (quint64(1) << 40) << "1.0 TB";
    // Terabytes are the largest unit: 2^50 / 2^40 = 1024, giving "1024.0 TB" rather than a larger
    // unit.
    QTest::newRow("2^50 stays in terabytes") << (quint64(1) << 50) << "1024.0 TB";
    // 2^63 - 1 divided by 2^40 is just under 8388608, and it rounds up with one decimal.
    QTest::newRow("largest count") << quint64(0x7fffffffffffffffULL) << "8388608.0 TB";
    // Any count with the top bit set, which is beyond the signed 64-bit range, is expected to
    // print as "...".
    QTest::newRow("top bit set") << (quint64(1) << 63) << "...";
    QTest::newRow("all bits set") << ~quint64(0) << "...";
}

void FileHelpersTest::formatSize()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatSize(bytes), text);
}

void FileHelpersTest::directorySizeOfNothing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("empty folder") << "empty";
    QTest::newRow("plain file") << "file";
    QTest::newRow("missing") << "missing";
}

void FileHelpersTest::directorySizeOfNothing()
{
    QFETCH(QString, relative);
    QVERIFY(QDir(dir->path()).mkdir("empty"));
    writeFile("file", 100);
    // All three paths exist in every row, yet each one measures 0: an empty folder, a plain file
    // (its 100 bytes are not counted) and a missing path.
    QCOMPARE(directorySize(path(relative)), quint64(0));
}

void FileHelpersTest::directorySizeCountsForks()
{
    writeFile("tree/a", 100);
    writeFork("tree/a", 20);
    writeFile("tree/sub/.hidden", 7);
    writeFile("tree/sub/deeper/b", 1000);
    // 100 + 20 (the fork of a) + 7 (a hidden name) + 1000 (two levels down) = 1127, so forks,
    // dot-names and nested folders all count.
    QCOMPARE(directorySize(path("tree")), quint64(1127));
}

void FileHelpersTest::directorySizeCountsLinksAsLinks()
{
    writeFile("outside/data", 50);
    writeFile("tree/file", 100);
    writeFile("tree/sub/x", 10);
    QVERIFY(QFile::link(path("tree/file"), path("tree/link-to-file")));
    QVERIFY(QFile::link(path("outside"), path("tree/link-to-folder")));
    // A link back to the tree itself; the expected total holds only if the walk never enters
    // through it.
    QVERIFY(QFile::link(path("tree"), path("tree/sub/loop")));
    // The target does not exist, yet the link's own size is still counted.
    QVERIFY(QFile::link(path("nowhere"), path("tree/broken")));
    // What deleting the tree frees: the files, and each link as a link
    // (its size is the length of its text), never what it leads to.
    quint64 links = 0;
    for (const char *target : {"tree/file", "outside", "tree", "nowhere"})
        links += quint64(QFile::encodeName(path(target)).size());
    // The 50 bytes under outside and a second pass through the loop link must not appear in the
    // total.
    QCOMPARE(directorySize(path("tree")), quint64(100 + 10) + links);
}

void FileHelpersTest::directorySizeSkipsUnreadableFolder()
{
    writeFile("tree/readable", 30);
    writeFile("tree/locked/secret", 500);
    writeFile("tree/unreadable-file", 40);
    // Owner write only: locked cannot be listed and unreadable-file cannot be read.
    QVERIFY(QFile::setPermissions(path("tree/locked"), QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(path("tree/unreadable-file"), QFileDevice::WriteOwner));
    // A process that can still list the locked folder would measure 570, so the test skips.
    if (QDir(path("tree/locked")).entryList(QDir::Files).contains("secret"))
        QSKIP("this process reads past file permissions");
    // 30 + 40 = 70: the unreadable file counts in full, while the 500 bytes in the unlistable
    // folder are left out.
    QCOMPARE(directorySize(path("tree")), quint64(70));
}

void FileHelpersTest::directorySizeCountsSparseFileInFull()
{
    QVERIFY(QDir(dir->path()).mkdir("tree"));
    QFile big(path("tree/big"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 4 GiB + 3 is past the 32-bit range. resize leaves a hole that takes few blocks on disk, yet
    // the expected total is the full logical size.
    const qint64 size = (qint64(4) << 30) + 3;
    QVERIFY(big.resize(size));
    big.close();
    writeFile("tree/small", 5);
    QCOMPARE(directorySize(path("tree")), quint64(size) + 5);
}

void FileHelpersTest::directorySizeWhereListingsGiveNoTypes()
{
    // The FUSE folder lists its file without a type: only a look tells. The
    // folder measured lies on the FUSE mount, not at its mount point.
    GatedFolder gated(4096 + 3, QString(), QStringLiteral("inner"));
    REQUIRE_GATED_FOLDER(gated);
    gated.open();
    // Lists the held folder directly first, to show the precondition holds: a single entry whose
    // type is DT_UNKNOWN.
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(gated.heldFolder()), false);
    Platform::FolderListing listing;
    QVERIFY(folder && listing.read(folder.get()));
    QCOMPARE(listing.size(), qsizetype(1));
    QCOMPARE(int(listing.begin()->type), int(DT_UNKNOWN));
    // directorySize therefore has to look up an entry with no listed type itself, to count its
    // 4099 bytes as a file.
    QCOMPARE(directorySize(gated.heldFolder()), quint64(4096 + 3));
}

void FileHelpersTest::removeDirectoryRemovesTree()
{
    // Non-ASCII names in several scripts, a hidden folder and a link nested inside a subfolder
    // must all go.
    writeFile("tree/Grüße/ファイル", 10);
    writeFile("tree/.hidden/€", 10);
    writeFile("tree/top", 1);
    QVERIFY(QFile::link(path("tree/top"), path("tree/Grüße/link")));
    removeDirectory(path("tree"));
    QVERIFY(!QFileInfo::exists(path("tree")));
}

void FileHelpersTest::removeDirectoryNeverFollowsLinks()
{
    writeFile("outside/keep/data", 10);
    writeFile("outside-file", 10);
    writeFile("tree/inner", 1);
    QVERIFY(QFile::link(path("outside"), path("tree/to-folder")));
    QVERIFY(QFile::link(path("outside-file"), path("tree/to-file")));
    // A link to the tree itself; the test expects the tree gone and both outside items still
    // present, so each link is removed as a link.
    QVERIFY(QFile::link(path("tree"), path("tree/loop")));
    removeDirectory(path("tree"));
    QVERIFY(!QFileInfo::exists(path("tree")));
    QVERIFY(QFileInfo::exists(path("outside/keep/data")));
    QVERIFY(QFileInfo::exists(path("outside-file")));
}

void FileHelpersTest::removeDirectoryKeepsWhatFailed()
{
    writeFile("tree/locked/stuck", 1);
    writeFile("tree/free/gone", 1);
    writeFile("tree/loose", 1);
    // A folder of the user's own would be made writable first.
    const OtherUsersFolder locked(path("tree/locked"), 0555);
    if (!locked.given)
        QSKIP("only root gives a folder to another user");
    if (QFile::remove(path("tree/locked/stuck")))
        QSKIP("this process writes past file permissions");
    // removeDirectory returns nothing, so only what stays on disk shows the outcome: the stuck
    // file remains, its siblings are gone.
    removeDirectory(path("tree"));
    QVERIFY(QFileInfo::exists(path("tree/locked/stuck")));
    QVERIFY(!QFileInfo::exists(path("tree/free")));
    QVERIFY(!QFileInfo::exists(path("tree/loose")));
}

void FileHelpersTest::removeDirectoryOfMissingPath()
{
    writeFile("bystander", 1);
    // A missing path must leave its siblings untouched.
    removeDirectory(path("missing"));
    QVERIFY(QFileInfo::exists(path("bystander")));
}

void FileHelpersTest::freeTotalSpace()
{
    // The space and the non-ASCII letter check that the path is encoded correctly on its way to
    // the volume query.
    QVERIFY(QDir(dir->path()).mkdir("Sicherung Ü"));
    const QString folder = path("Sicherung Ü");
    quint64 total = 0;
    quint64 free = 0;
    QVERIFY(getFreeTotalSpace(folder, &total, &free));
    const QStorageInfo volume(folder);
    QCOMPARE(qint64(total), volume.bytesTotal());
    // Other programs write meanwhile; a few megabytes of drift is fine.
    QVERIFY(qAbs(qint64(free) - volume.bytesAvailable()) < (qint64(64) << 20));
    QVERIFY(free <= total);
}

void FileHelpersTest::freeTotalSpaceOfMissingPath()
{
    // Sentinel values show that a failed call leaves both outputs unchanged.
    quint64 total = 17;
    quint64 free = 23;
    QVERIFY(!getFreeTotalSpace(path("missing"), &total, &free));
    QCOMPARE(total, quint64(17));
    QCOMPARE(free, quint64(23));
}

void FileHelpersTest::aliasFile_data()
{
    QTest::addColumn<bool>("hasInfo");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("alias");
    QTest::newRow("no Finder information") << false << 0 << false;
    QTest::newRow("alias bit") << true << 0x8000 << true;
    QTest::newRow("alias among other bits") << true << 0x8401 << true;
    QTest::newRow("other bits only") << true << 0x4400 << false;
}

void FileHelpersTest::aliasFile()
{
    QFETCH(bool, hasInfo);
    QFETCH(int, flags);
    QFETCH(bool, alias);
    writeFile("file", 3);
    if (hasInfo) {
        // The flags are written big-endian at bytes 8 and 9 of the 32-byte block. For example,
        // 0x8401 gives byte 8 = 0x84 and byte 9 = 0x01. The rows show that only 0x8000 decides:
        // 0x4400 lacks it.
        QByteArray info(32, '\0');
        info[8] = char(flags >> 8);
        info[9] = char(flags & 0xff);
        if (!Platform::writeFinderInfo(path("file"), info))
            QSKIP("the temporary folder's file system has no user extended attributes");
    }
    QCOMPARE(isAliasFile(path("file")), alias);
    // A missing file never counts as an alias.
    QVERIFY(!isAliasFile(path("missing")));
}

void FileHelpersTest::symlink()
{
    // The relative target is stored as given. symLinkTarget resolves it against the link's folder,
    // hence the expected cleanPath of dir + "/../somewhere/ü".
    makeSymlink(QStringLiteral("../somewhere/ü"), path("link"));
    QCOMPARE(QFile::symLinkTarget(path("link")), QDir::cleanPath(dir->path() + "/../somewhere/ü"));
    QCOMPARE(QFileInfo(path("link")).isSymLink(), true);
}

void FileHelpersTest::symlinkOntoExistingItem()
{
    writeFile("existing", 12);
    // The failure shows only as a debug message. ignoreMessage silences that message, and the test
    // fails if it never comes.
    QTest::ignoreMessage(QtDebugMsg, "symlink failed");
    makeSymlink(QStringLiteral("/etc"), path("existing"));
    QVERIFY(!QFileInfo(path("existing")).isSymLink());
    // The existing file keeps its 12 bytes and is not replaced by a link.
    QCOMPARE(QFileInfo(path("existing")).size(), qint64(12));
}

void FileHelpersTest::defaultSourcesIsHome()
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", path("someone").toUtf8());
    const QStringList sources = defaultSources();
    // HOME is restored before the comparison, because a failing QCOMPARE returns at once and would
    // leave it changed for later tests.
    qputenv("HOME", saved);
    QCOMPARE(sources, QStringList{path("someone")});
}

QTEST_GUILESS_MAIN(FileHelpersTest)
#include "tst_filehelpers.moc"
