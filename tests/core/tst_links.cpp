/*
 * Tests alias detection and link creation in a fresh temporary folder for each test: aliasFile
 * writes a file's Finder information into an extended attribute and checks isAliasFile against its
 * flag bits, and the symlink tests check makeSymlink's target and that it leaves an existing item
 * alone.
 */
#include "links.h"
#include "testfiles.h"
#include "platform/finderinfo.h"

#include <QTemporaryDir>
#include <QtTest>

class LinksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void aliasFile_data();
    void aliasFile();

    void symlink();
    void symlinkOntoExistingItem();

private:
    QString path(const QString &relative) const { return dir->filePath(relative); }

    QScopedPointer<QTemporaryDir> dir;
};

void LinksTest::initTestCase()
{
    // Finder information is read and written under the user extended-attribute prefix.
    Platform::setFinderInfoNamespace("user.");
}

void LinksTest::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void LinksTest::aliasFile_data()
{
    QTest::addColumn<bool>("hasInfo");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("alias");
    QTest::newRow("no Finder information") << false << 0 << false;
    QTest::newRow("alias bit") << true << 0x8000 << true;
    QTest::newRow("alias among other bits") << true << 0x8401 << true;
    QTest::newRow("other bits only") << true << 0x4400 << false;
}

void LinksTest::aliasFile()
{
    QFETCH(bool, hasInfo);
    QFETCH(int, flags);
    QFETCH(bool, alias);
    QVERIFY(writeFile(path("file"), 3, Fill::Data));
    if (hasInfo) {
        QByteArray info(32, '\0');
        // The flags go big-endian into bytes 8 and 9 of the 32-byte record, so 0x8401 gives 0x84
        // and 0x01; only rows with 0x8000 set expect an alias.
        info[8] = char(flags >> 8);
        info[9] = char(flags & 0xff);
        if (!Platform::writeFinderInfo(path("file"), info))
            QSKIP("the temporary folder's file system has no user extended attributes");
    }
    QCOMPARE(isAliasFile(path("file")), alias);
    QVERIFY(!isAliasFile(path("missing")));
}

void LinksTest::symlink()
{
    makeSymlink(QStringLiteral("../somewhere/ü"), path("link"));
    // The relative target resolves against the link's own folder, with the ".." cleaned away.
    QCOMPARE(QFile::symLinkTarget(path("link")), QDir::cleanPath(dir->path() + "/../somewhere/ü"));
    QCOMPARE(QFileInfo(path("link")).isSymLink(), true);
}

void LinksTest::symlinkOntoExistingItem()
{
    QVERIFY(writeFile(path("existing"), 12, Fill::Data));
    // A failed link only logs this message, and the existing 12-byte file must stay as it was.
    QTest::ignoreMessage(QtDebugMsg, "symlink failed");
    makeSymlink(QStringLiteral("/etc"), path("existing"));
    QVERIFY(!QFileInfo(path("existing")).isSymLink());
    QCOMPARE(QFileInfo(path("existing")).size(), qint64(12));
}

QTEST_GUILESS_MAIN(LinksTest)
#include "tst_links.moc"
