#include "treewalks.h"
#include "gatedfolder.h"
#include "testfiles.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Resource forks live in a mirrored tree beside the test's folders, so the
// fork road runs on an ordinary file system.
static QString forkRoot;
static QString forkInMirror(const QString &filePath)
{
    return forkRoot + filePath;
}

class TreeWalksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void directorySizeOfNothing_data();
    void directorySizeOfNothing();
    void directorySizeCountsForks();
    void directorySizeCountsLinksAsLinks();
    void directorySizeSkipsUnreadableFolder();
    void directorySizeCountsSparseFileByItsBlocks();
    void directorySizeWhereListingsGiveNoTypes();

    void removeDirectoryRemovesTree();
    void removeDirectoryNeverFollowsLinks();
    void removeDirectoryKeepsWhatFailed();
    void removeDirectoryOfMissingPath();

private:
    QString path(const QString &relative) const { return dir->filePath(relative); }
    void writeFile(const QString &relative, qint64 size);
    void writeFork(const QString &relative, qint64 size);
    // What the entries take on the disk, as it tells it for each of them.
    quint64 taken(const QStringList &relatives) const;

    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<QTemporaryDir> forks;
};

void TreeWalksTest::initTestCase()
{
    Platform::setResourceForkPathFunction(forkInMirror);
}

void TreeWalksTest::init()
{
    dir.reset(new QTemporaryDir);
    forks.reset(new QTemporaryDir);
    QVERIFY(dir->isValid() && forks->isValid());
    forkRoot = forks->path();
}

void TreeWalksTest::cleanup()
{
    // Let QTemporaryDir remove what a test made unreadable.
    makeRemovable(dir->path());
}

void TreeWalksTest::writeFile(const QString &relative, qint64 size)
{
    QVERIFY(::writeFile(path(relative), size, Fill::Data));
}

void TreeWalksTest::writeFork(const QString &relative, qint64 size)
{
    QVERIFY(::writeFile(forkInMirror(path(relative)), size, Fill::Data));
}

quint64 TreeWalksTest::taken(const QStringList &relatives) const
{
    QStringList paths;
    for (const QString &relative : relatives)
        paths << path(relative);
    return blocksOf(paths);
}

void TreeWalksTest::directorySizeOfNothing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("folder");
    QTest::newRow("empty folder") << "empty" << true;
    QTest::newRow("plain file") << "file" << false;
    QTest::newRow("missing") << "missing" << false;
}

// An empty folder frees its own block; what is not a folder is no tree.
void TreeWalksTest::directorySizeOfNothing()
{
    QFETCH(QString, relative);
    QFETCH(bool, folder);
    QVERIFY(QDir(dir->path()).mkdir("empty"));
    writeFile("file", 100);
    QCOMPARE(directorySize(path(relative)), folder ? taken({relative}) : quint64(0));
}

void TreeWalksTest::directorySizeCountsForks()
{
    writeFile("tree/a", 100);
    writeFork("tree/a", 20);
    writeFile("tree/sub/.hidden", 7);
    writeFile("tree/sub/deeper/b", 1000);
    const quint64 blocks = taken({"tree", "tree/a", "tree/sub", "tree/sub/.hidden", "tree/sub/deeper", "tree/sub/deeper/b"});
    QVERIFY(blocks > 1127);
    QCOMPARE(directorySize(path("tree")), blocks + 20);
}

void TreeWalksTest::directorySizeCountsLinksAsLinks()
{
    writeFile("outside/data", 50);
    writeFile("tree/file", 100);
    writeFile("tree/sub/x", 10);
    QVERIFY(QFile::link(path("tree/file"), path("tree/link-to-file")));
    QVERIFY(QFile::link(path("outside"), path("tree/link-to-folder")));
    QVERIFY(QFile::link(path("tree"), path("tree/sub/loop")));
    QVERIFY(QFile::link(path("nowhere"), path("tree/broken")));
    // A link to a long path has a block of its own.
    const QString longText = path(QString(200, QLatin1Char('x')));
    QVERIFY(QFile::link(longText, path("tree/long-link")));
    // What deleting the tree frees: the files, and each link as a link,
    // never what it leads to.
    const quint64 blocks = taken({"tree", "tree/file", "tree/sub", "tree/sub/x", "tree/link-to-file",
                                  "tree/link-to-folder", "tree/sub/loop", "tree/broken", "tree/long-link"});
    QVERIFY(taken({"tree/long-link"}) > 0);
    QCOMPARE(directorySize(path("tree")), blocks);
}

void TreeWalksTest::directorySizeSkipsUnreadableFolder()
{
    writeFile("tree/readable", 30);
    writeFile("tree/locked/secret", 500);
    writeFile("tree/unreadable-file", 40);
    QVERIFY(QFile::setPermissions(path("tree/locked"), QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(path("tree/unreadable-file"), QFileDevice::WriteOwner));
    if (QDir(path("tree/locked")).entryList(QDir::Files).contains("secret"))
        QSKIP("this process reads past file permissions");
    // The folder that cannot be listed cannot be emptied: it frees nothing.
    QCOMPARE(directorySize(path("tree")), taken({"tree", "tree/readable", "tree/unreadable-file"}));
}

// A sparse file frees the blocks of its data, not the size it says it has.
void TreeWalksTest::directorySizeCountsSparseFileByItsBlocks()
{
    QVERIFY(QDir(dir->path()).mkdir("tree"));
    QVERIFY(writeSparseFile(path("tree/big"), (qint64(4) << 30) + 3, qint64(1) << 30, 5000));
    writeFile("tree/small", 5);
    const quint64 measured = directorySize(path("tree"));
    QCOMPARE(measured, taken({"tree", "tree/big", "tree/small"}));
    QVERIFY(measured >= 5005 && measured < (quint64(1) << 20));
}

void TreeWalksTest::directorySizeWhereListingsGiveNoTypes()
{
    // The FUSE folder lists its file without a type: only a look tells. The
    // folder measured lies on the FUSE mount, not at its mount point.
    GatedFolder gated(4096 + 3, QString(), QStringLiteral("inner"));
    REQUIRE_GATED_FOLDER(gated);
    gated.open();
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(gated.heldFolder()), false);
    Platform::FolderListing listing;
    QVERIFY(folder && listing.read(folder.get()));
    QCOMPARE(listing.size(), qsizetype(1));
    QCOMPARE(int(listing.begin()->type), int(DT_UNKNOWN));
    struct stat folderStatus, held;
    QVERIFY(::stat(QFile::encodeName(gated.heldFolder()).constData(), &folderStatus) == 0);
    QVERIFY(::stat(QFile::encodeName(gated.heldFile()).constData(), &held) == 0);
    QCOMPARE(quint64(held.st_blocks) * 512, quint64(4096 + 512));
    QCOMPARE(directorySize(gated.heldFolder()), quint64(folderStatus.st_blocks + held.st_blocks) * 512);
}

void TreeWalksTest::removeDirectoryRemovesTree()
{
    writeFile("tree/Grüße/ファイル", 10);
    writeFile("tree/.hidden/€", 10);
    writeFile("tree/top", 1);
    QVERIFY(QFile::link(path("tree/top"), path("tree/Grüße/link")));
    removeDirectory(path("tree"));
    QVERIFY(!QFileInfo::exists(path("tree")));
}

void TreeWalksTest::removeDirectoryNeverFollowsLinks()
{
    writeFile("outside/keep/data", 10);
    writeFile("outside-file", 10);
    writeFile("tree/inner", 1);
    QVERIFY(QFile::link(path("outside"), path("tree/to-folder")));
    QVERIFY(QFile::link(path("outside-file"), path("tree/to-file")));
    QVERIFY(QFile::link(path("tree"), path("tree/loop")));
    removeDirectory(path("tree"));
    QVERIFY(!QFileInfo::exists(path("tree")));
    QVERIFY(QFileInfo::exists(path("outside/keep/data")));
    QVERIFY(QFileInfo::exists(path("outside-file")));
}

void TreeWalksTest::removeDirectoryKeepsWhatFailed()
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
    removeDirectory(path("tree"));
    QVERIFY(QFileInfo::exists(path("tree/locked/stuck")));
    QVERIFY(!QFileInfo::exists(path("tree/free")));
    QVERIFY(!QFileInfo::exists(path("tree/loose")));
}

void TreeWalksTest::removeDirectoryOfMissingPath()
{
    writeFile("bystander", 1);
    removeDirectory(path("missing"));
    QVERIFY(QFileInfo::exists(path("bystander")));
}

QTEST_GUILESS_MAIN(TreeWalksTest)
#include "tst_treewalks.moc"
