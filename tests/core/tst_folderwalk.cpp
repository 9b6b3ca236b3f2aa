// The one walk under every tree walk of the program: the order it hands
// entries over in, the folders its policy keeps it out of, and that every
// folder it enters is left again, whatever ended the walk.

#include "workertesting.h"

#include "folderwalk.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Writes down everything the walk tells, one line per call, paths relative
// to the first folder. It enters every folder, and a link to one only
// through the link when followLinks. A folder named "locked" it makes
// unreadable as it enters it.
class Recorder : public FolderWalk::Visitor
{
public:
    // A negative stopAfter never stops; otherwise the walk stops once that many visits have
    // happened.
    Recorder(const QString &root, bool followLinks, int stopAfter)
        : root(root), followLinks(followLinks), stopAfter(stopAfter)
    {
    }

    QStringList log;

    // In the "stopped deep down" row, the fourth visit is a/b/d; after it only leave lines follow.
    bool stopped() const override { return stopAfter >= 0 && visits >= stopAfter; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        log << QStringLiteral("enter ") + shown(folder.path);
        // Made unreadable once open, before its entries are read: the
        // listing is refused on its own.
        if (folder.path.endsWith(QStringLiteral("/locked")))
            ::fchmod(folder.descriptor, 0300);
        return true;
    }

    void ahead(const FolderWalk::Entry &entry) override
    {
        log << QStringLiteral("ahead ") + shown(entry.path());
    }

    // statAt follows links here, so a link to a folder also counts as a folder; anything that is
    // not a folder returns Done.
    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        ++visits;
        log << QStringLiteral("visit ") + shown(entry.path());
        struct stat status;
        if (!Platform::statAt(entry.folder, entry.name, &status, true) || !S_ISDIR(status.st_mode))
            return FolderWalk::Next::Done;
        const bool link = entry.type == DT_LNK;
        // Without followLinks a link is answered with Enter, which the "not followed" row shows
        // refused as not opened with ENOTDIR.
        return link && followLinks ? FolderWalk::Next::EnterThroughLink : FolderWalk::Next::Enter;
    }

    void leave(const FolderWalk::Folder &folder, bool listed) override
    {
        log << (listed ? QStringLiteral("leave ") : QStringLiteral("leave unlisted "))
                + shown(folder.path);
    }

    void refused(const FolderWalk::Folder &folder, FolderWalk::Refusal why, int errnum) override
    {
        // int(why) indexes this table, so the order must match FolderWalk::Refusal.
        static const char *const reasons[] = {"not opened", "skipped", "on the way", "other mount",
                                              "not listed"};
        QString line = QStringLiteral("refused ") + shown(folder.path) + QLatin1Char(' ')
            + QLatin1String(reasons[int(why)]);
        if (errnum != 0)
            line += QLatin1Char(' ') + QString::fromLatin1(strerrorname_np(errnum));
        log << line;
    }

private:
    QString shown(const QString &path) const
    {
        // The walk's first folder shows as "."; anything below it drops the root and its slash.
        return path == root ? QStringLiteral(".") : path.mid(root.size() + 1);
    }

    const QString root;
    const bool followLinks;
    const int stopAfter;
    int visits = 0;
};

// Bits combined per row; each sets one policy field or one test arrangement in walks().
enum Flag {
    Sorted = 1,
    LookAhead = 2,
    GuardLoops = 4,
    KeepToMount = 8,
    FollowLinks = 16,
    SkipTarget = 32, // the folder "target" is skipped
    SkipFirst = 64, // the first folder is skipped
    FromHolder = 128, // the walk starts at "top", keeping to the mount of the folder that holds it
};

} // namespace

class FolderWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void walks_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QStringList>("log");

        // Sorting ignores case first, so A, a, b, C; each folder is left only after all its
        // entries.
        QTest::newRow("by name, each folder entered and left")
            << QStringList{"b", "C/", "C/z", "a/", "A"} << int(Sorted) << -1
            << QStringList{"enter .", "visit A", "visit a", "enter a", "leave a", "visit b",
                           "visit C", "enter C", "visit C/z", "leave C", "leave ."};
        // With look-ahead the next entry is announced before the current one is visited: "ahead b"
        // comes before "visit a", and the last entry gets none.
        QTest::newRow("looked at one entry ahead")
            << QStringList{"a", "b/", "b/x", "c"} << int(Sorted | LookAhead) << -1
            << QStringList{"enter .", "ahead b", "visit a", "ahead c", "visit b", "enter b",
                           "visit b/x", "leave b", "visit c", "leave ."};
        // "link" sorts before "real". Paths entered through the link stay under link/.
        QTest::newRow("a link entered through it")
            << QStringList{"real/", "real/x", "link@real"} << int(Sorted | FollowLinks) << -1
            << QStringList{"enter .", "visit link", "enter link", "visit link/x", "leave link",
                           "visit real", "enter real", "visit real/x", "leave real", "leave ."};
        QTest::newRow("a link not followed is not opened")
            << QStringList{"real/", "link@real"} << int(Sorted) << -1
            << QStringList{"enter .", "visit link", "refused link not opened ENOTDIR", "visit real",
                           "enter real", "leave real", "leave ."};
        // up leads back to the tree, which the walk is already inside, so the loop guard refuses
        // it.
        QTest::newRow("a link back up the way")
            << QStringList{"sub/", "sub/up@.."} << int(Sorted | GuardLoops | FollowLinks) << -1
            << QStringList{"enter .", "visit sub", "enter sub", "visit sub/up",
                           "refused sub/up on the way", "leave sub", "leave ."};
        // Skipping goes by the folder's identity, so the link to target is refused too.
        QTest::newRow("the skipped folder, also through a link")
            << QStringList{"target/", "target/x", "to@target", "z"} << int(Sorted | SkipTarget | FollowLinks) << -1
            << QStringList{"enter .", "visit target", "refused target skipped", "visit to",
                           "refused to skipped", "visit z", "leave ."};
        QTest::newRow("the first folder skipped")
            << QStringList{"a"} << int(Sorted | SkipFirst) << -1 << QStringList{"refused . skipped"};
        QTest::newRow("a folder that cannot be opened")
            << QStringList{"closed%", "next"} << int(Sorted) << -1
            << QStringList{"enter .", "visit closed", "refused closed not opened EACCES", "visit next",
                           "leave ."};
        QTest::newRow("a folder that cannot be listed")
            << QStringList{"locked/", "next"} << int(Sorted) << -1
            << QStringList{"enter .", "visit locked", "enter locked", "refused locked not listed EACCES",
                           "leave unlisted locked", "visit next", "leave ."};
        // '!' and '=' shapes need a real mount; walks() skips these rows when TestMount says none
        // can be made.
        QTest::newRow("another file system inside")
            << QStringList{"mounted!", "z"} << int(Sorted | KeepToMount) << -1
            << QStringList{"enter .", "visit mounted", "refused mounted other mount", "visit z", "leave ."};
        // Under the mount rule, even a bind mount of the same file system counts as another mount.
        QTest::newRow("a bind mount of the same file system inside")
            << QStringList{"real/", "real/x", "view=real"} << int(Sorted | KeepToMount) << -1
            << QStringList{"enter .", "visit real", "enter real", "visit real/x", "leave real",
                           "visit view", "refused view other mount", "leave ."};
        QTest::newRow("the same bind mount entered without the mount rule")
            << QStringList{"real/", "real/x", "view=real"} << int(Sorted) << -1
            << QStringList{"enter .", "visit real", "enter real", "visit real/x", "leave real",
                           "visit view", "enter view", "visit view/x", "leave view", "leave ."};
        // mountToKeep comes from the folder holding top, so a top that is itself a bind mount is
        // refused before it is entered.
        QTest::newRow("the first folder a bind mount on the mount kept to")
            << QStringList{"real/", "real/x", "top=real"} << int(Sorted | KeepToMount | FromHolder) << -1
            << QStringList{"refused . other mount"};
        QTest::newRow("the first folder a plain folder of the mount kept to")
            << QStringList{"top/", "top/x", "top/in!"} << int(Sorted | KeepToMount | FromHolder) << -1
            << QStringList{"enter .", "visit in", "refused in other mount", "visit x", "leave ."};
        QTest::newRow("a bind mount met again further down")
            << QStringList{"real/", "real/inner/", "real/inner/again=real"} << int(Sorted | GuardLoops) << -1
            << QStringList{"enter .", "visit real", "enter real", "visit real/inner", "enter real/inner",
                           "visit real/inner/again", "refused real/inner/again on the way",
                           "leave real/inner", "leave real", "leave ."};
        // Stops after four visits: "e" is never visited, yet every entered folder is still left.
        QTest::newRow("stopped deep down: every folder left, nothing after")
            << QStringList{"a/", "a/b/", "a/b/c", "a/b/d", "e"} << int(Sorted) << 4
            << QStringList{"enter .", "visit a", "enter a", "visit a/b", "enter a/b", "visit a/b/c",
                           "visit a/b/d", "leave a/b", "leave a", "leave ."};
    }

    void walks()
    {
        QFETCH(QStringList, tree);
        QFETCH(int, flags);
        QFETCH(int, stopAfter);
        QFETCH(QStringList, log);
        QString why;
        const bool mounts = std::any_of(tree.cbegin(), tree.cend(), [](const QString &shape) {
            return shape.endsWith(QLatin1Char('!')) || shape.contains(QLatin1Char('='));
        });
        if (mounts && !TestMount::possible(&why))
            QSKIP(qPrintable(why));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + QStringLiteral("/tree");
        QVERIFY(QDir().mkdir(root));
        std::vector<std::unique_ptr<TestMount>> made;
        makeTree(root, tree, 0, &made);
        // makeTree reports its problems through QVERIFY, which only returns from makeTree, so the
        // test has to check for failure here.
        if (QTest::currentTestFailed())
            return;
        if (tree.contains(QStringLiteral("closed%"))
            && ::access(QFile::encodeName(root + QStringLiteral("/closed")).constData(), R_OK) == 0)
            QSKIP("this process reads past file permissions");

        FolderWalk::Policy policy;
        policy.sorted = flags & Sorted;
        policy.lookAhead = flags & LookAhead;
        policy.guardLoops = flags & GuardLoops;
        policy.keepToMount = flags & KeepToMount;
        struct stat status;
        if (flags & SkipTarget) {
            // Skipped identities come from stat, which follows links, so the identity is that of
            // the real folder.
            QVERIFY(::stat(QFile::encodeName(root + QStringLiteral("/target")).constData(), &status) == 0);
            policy.skipped << Platform::idOf(status);
        }
        if (flags & SkipFirst) {
            QVERIFY(::stat(QFile::encodeName(root).constData(), &status) == 0);
            policy.skipped << Platform::idOf(status);
        }
        QString first = root;
        if (flags & FromHolder) {
            first = root + QStringLiteral("/top");
            const Platform::Handle holder = Platform::openFolder(AT_FDCWD, QFile::encodeName(root), false);
            Platform::MountId mount;
            // The mount to keep is read from the folder holding top, not from top itself.
            QVERIFY(holder && Platform::mountOf(holder.get(), &mount));
            policy.mountToKeep = mount;
        }
        Recorder recorder(first, flags & FollowLinks, stopAfter);
        FolderWalk(policy, recorder).walk(AT_FDCWD, QFile::encodeName(first), first, false);
        QCOMPARE(recorder.log, log);

        // Mounts are taken down and read rights given back before QTemporaryDir deletes the tree.
        made.clear();
        for (const char *unreadable : {"/closed", "/locked"})
            ::chmod(QFile::encodeName(root + QLatin1String(unreadable)).constData(), 0755);
    }

    // Without a sort every entry still comes once, as the listing has it.
    void listingOrder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList names;
        for (int i = 0; i < 300; ++i) {
            names << QStringLiteral("f%1").arg(i);
            QFile file(dir.path() + QLatin1Char('/') + names.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The same descriptor serves both the listing and the walk; this relies on a listing
        // leaving the descriptor where it was, as tst_folderlisting checks.
        const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(dir.path()), true);
        Platform::FolderListing listing;
        QVERIFY(listing.read(folder.get()));
        QStringList listed;
        for (const Platform::FolderEntry &entry : listing)
            listed << QStringLiteral("visit ") + QFile::decodeName(entry.name);

        FolderWalk::Policy policy;
        policy.sorted = false;
        Recorder recorder(dir.path(), false, -1);
        // walkOpen starts from the folder already open.
        FolderWalk(policy, recorder).walkOpen(folder.get(), dir.path());
        QCOMPARE(recorder.log, QStringList{"enter ."} + listed + QStringList{"leave ."});
        // 300 names make it very likely that listing order differs from sorted order; if they
        // matched, the comparison above would show nothing about order.
        QVERIFY(listed != [&] {
            QStringList sorted = listed;
            sorted.sort(Qt::CaseInsensitive);
            return sorted;
        }()); // else the row shows nothing about the order
    }
};

QTEST_GUILESS_MAIN(FolderWalkTest)
#include "tst_folderwalk.moc"
