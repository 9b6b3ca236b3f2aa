// Folder listings read straight from the system: every entry once, with
// its type where the file system gives one, and the walks' order on demand.

#include "platform/handles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a name in a test row makes: a trailing "/" a folder, "@" a link,
// "|" a pipe, anything else a file.
unsigned char makeEntry(int folder, const QByteArray &spec)
{
    // Strips one trailing marker, so "folder/" becomes "folder", while "..." is kept whole.
    const QByteArray name = spec.chopped(spec.endsWith('/') || spec.endsWith('@') || spec.endsWith('|') ? 1 : 0);
    if (spec.endsWith('/'))
        return ::mkdirat(folder, name.constData(), 0755) == 0 ? DT_DIR : 0;
    if (spec.endsWith('@'))
        return ::symlinkat("somewhere", folder, name.constData()) == 0 ? DT_LNK : 0;
    if (spec.endsWith('|'))
        return ::mkfifoat(folder, name.constData(), 0644) == 0 ? DT_FIFO : 0;
    // A file counts as made when createFile returns a non-empty handle.
    const Platform::Handle file = Platform::createFile(folder, name);
    return file ? DT_REG : 0;
}

QByteArray bare(const QByteArray &spec)
{
    // The same stripping as makeEntry, to key the expected entries.
    return spec.endsWith('/') || spec.endsWith('@') || spec.endsWith('|') ? spec.chopped(1) : spec;
}

QByteArrayList namesOf(const Platform::FolderListing &listing)
{
    QByteArrayList names;
    for (const Platform::FolderEntry &entry : listing)
        names << QByteArray(entry.name);
    return names;
}

} // namespace

class FolderListingTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(dir->path()), false);
        QVERIFY(folder);
    }

    void cleanup()
    {
        // Drops the open handle, then gives back read rights that unreadableFolder removed, so
        // QTemporaryDir can delete the folder.
        folder.reset();
        ::chmod(QFile::encodeName(dir->path()).constData(), 0700);
        dir.reset();
    }

    void listsEveryEntryOnce_data()
    {
        QTest::addColumn<QByteArrayList>("specs");
        QTest::newRow("empty folder") << QByteArrayList{};
        // "..." is an ordinary name, unlike "." and "..", which must not appear: the count check
        // below allows only made entries.
        QTest::newRow("every kind") << QByteArrayList{"file", "folder/", "link@", "pipe|", ".hidden", "..."};
        // Raw bytes that are not UTF-8 must come back unchanged, since names are compared as byte
        // arrays.
        QTest::newRow("names that are not UTF-8")
            << QByteArrayList{"bad\xff\xfe", "caf\xe9", "Zebra", "apple", "Apple", "APPLE"};
        // Far more than one read step of records.
        QByteArrayList long_;
        for (int i = 0; i < 3000; ++i)
            long_ << QByteArray::number(i).rightJustified(5, '0') + QByteArray(200, i % 2 ? 'X' : 'x');
        QTest::newRow("3000 names of 205 bytes") << long_;
    }

    void listsEveryEntryOnce()
    {
        QFETCH(QByteArrayList, specs);
        QMap<QByteArray, unsigned char> made;
        for (const QByteArray &spec : std::as_const(specs)) {
            const unsigned char type = makeEntry(folder.get(), spec);
            QVERIFY2(type != 0, spec.constData());
            made.insert(bare(spec), type);
        }

        Platform::FolderListing listing;
        QVERIFY(listing.read(folder.get()));
        // An equal count means no dot entries, no duplicates and nothing lost.
        QCOMPARE(listing.size(), qsizetype(made.size()));
        for (const Platform::FolderEntry &entry : listing) {
            QVERIFY2(made.contains(entry.name), entry.name);
            // A type where the file system tells one, and then the right one.
            if (entry.type != DT_UNKNOWN)
                QCOMPARE(int(entry.type), int(made.value(entry.name)));
        }
        QByteArrayList names = namesOf(listing);
        std::sort(names.begin(), names.end());
        // QMap keys are already in byte order, so sorting the listed names makes the two lists
        // directly comparable.
        QCOMPARE(names, QByteArrayList(made.keys()));

        // The folder's own descriptor is left where it was: a second listing
        // through it finds the same.
        Platform::FolderListing again;
        QVERIFY(again.read(folder.get()));
        QCOMPARE(again.size(), listing.size());
    }

    void sortsAsTheWalks_data()
    {
        QTest::addColumn<QByteArrayList>("specs");
        QTest::addColumn<QByteArrayList>("order");
        QTest::newRow("case ignored")
            << QByteArrayList{"b", "C", "a", "B/"} << QByteArrayList{"a", "B", "b", "C"};
        QTest::newRow("same but for case: by bytes")
            << QByteArrayList{"apple", "APPLE", "Apple"} << QByteArrayList{"APPLE", "Apple", "apple"};
        QTest::newRow("punctuation and digits")
            << QByteArrayList{"d.bin", "deeper/", "d-1", "d10", "d2"}
            << QByteArrayList{"d-1", "d.bin", "d10", "d2", "deeper"};
        QTest::newRow("names that are not UTF-8")
            << QByteArrayList{"z", "\xe9t\xe9", "a"} << QByteArrayList{"a", "z", "\xe9t\xe9"};
    }

    void sortsAsTheWalks()
    {
        QFETCH(QByteArrayList, specs);
        QFETCH(QByteArrayList, order);
        for (const QByteArray &spec : std::as_const(specs))
            QVERIFY(makeEntry(folder.get(), spec) != 0);
        Platform::FolderListing listing;
        QVERIFY(listing.read(folder.get()));
        listing.sortByName();
        QCOMPARE(namesOf(listing), order);
    }

    void unreadableFolder()
    {
        QVERIFY(makeEntry(folder.get(), "inside") != 0);
        const QByteArray path = QFile::encodeName(dir->path());
        // 0300 is owner write and search without read.
        QCOMPARE(::chmod(path.constData(), 0300), 0);
        if (::access(path.constData(), R_OK) == 0)
            QSKIP("this process reads past file permissions");
        Platform::FolderListing listing;
        errno = 0;
        QVERIFY(!listing.read(folder.get()));
        // The failed read keeps EACCES in errno and leaves the listing empty.
        QCOMPARE(errno, EACCES);
        QCOMPARE(listing.size(), qsizetype(0));
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    Platform::Handle folder;
};

QTEST_GUILESS_MAIN(FolderListingTest)
#include "tst_folderlisting.moc"
