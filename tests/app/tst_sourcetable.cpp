/*
 * Checks the application's source table and target-volume logic. Covered are adding sources with
 * the box each refusal raises, the sum of needed space, how a target path is normalised, which
 * sizes a target change resets, the total size of selected delete candidates, and the free space
 * of the target volume. init() runs before each test case: it empties the table, stops the sizing
 * thread and sets a default target. It also installs a message presenter that records every box in
 * messages instead of showing it, so each test can compare that list.
 */
#include "usbtestbed.h"

#include "apptestmain.h"
#include "loopvolumes.h"

#include <QStorageInfo>
#include <QTemporaryDir>

#include <unistd.h>

using Sizes = QList<quint64>;

namespace {
// The box texts are compared word for word with what the presenter receives, so any change to a
// text in the application must be made here too.
const QString parentMessage = QStringLiteral("You can not backup a parent of the target folder.");
const QString containingMessage =
    QStringLiteral("A folder containing this source is already in the backup list.");
const QString subfolderMessage =
    QStringLiteral("A subfolder of this folder is already in the backup list.\n"
                   "Please remove it before adding this source.");
const QString sameNameMessage =
    QStringLiteral("This source has the same name as another source in the backup list.\n"
                   "Please change the name of this folder to backup it.");
const QString severalMessage =
    QStringLiteral("Several source folders could not be added to the list. "
                   "Remember that a source folder cannot contain another source folder.");
} // namespace

class SourceTableTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void addSources_data();
    void addSources();
    void eachCallShowsAtMostOneBox();

    void neededSpace_data();
    void neededSpace();

    void setTargetPath_data();
    void setTargetPath();
    void newTargetForgetsTheSizesItChanges_data();
    void newTargetForgetsTheSizesItChanges();

    void selectedDeleteSize();

    void freeSpaceOfTargetVolume_data();
    void freeSpaceOfTargetVolume();
    void freeSpaceOfMissingTarget();

private:
    // The reference is bound when the test object is built, so the application instance must
    // already exist at that point.
    BackupApplication &app = *BackupApplication::instance();
    // One entry per box the presenter was given: its text and its AlertMode as an int.
    QList<QPair<QString, int>> messages;
};

void SourceTableTest::init()
{
    // The thread is stopped both before and after the removals, so each test case starts with it
    // idle. keys() returns a list by value, so removing entries while iterating over it is fine.
    app.sourcesSizeThread().stop();
    for (const QString &path : app.data().sources().keys())
        app.removeSource(path);
    app.sourcesSizeThread().stop();
    // The default target that most rows of addSources_data name.
    app.data().setTargetPath(QStringLiteral("/media/disk/Backups"));
    messages.clear();
    app.setMessagePresenter([this](const QString &text, AlertMode mode) {
        messages.append({text, int(mode)});
        // The presenter answers every box with 1.
        return 1;
    });
}

void SourceTableTest::addSources_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    const QString target = QStringLiteral("/media/disk/Backups/");
    QTest::newRow("already a source") << target << QStringList{"/a"} << QStringList{"/a"}
                                      << QStringList{"/a"} << QString();
    // The root folder is refused without any box.
    QTest::newRow("root folder") << target << QStringList() << QStringList{"/"}
                                 << QStringList() << QString();
    QTest::newRow("the target itself")
        << target << QStringList() << QStringList{"/media/disk/Backups"} << QStringList()
        << parentMessage;
    QTest::newRow("above the target") << target << QStringList() << QStringList{"/media"}
                                      << QStringList() << parentMessage;
    // The target's path ends in /Users/me, but /Users/me is not a parent of it, so the source is
    // accepted.
    QTest::newRow("beside a target of the same tail")
        << QStringLiteral("/media/disk/Users/me/") << QStringList() << QStringList{"/Users/me"}
        << QStringList{"/Users/me"} << QString();
    // "/a/Doc" is a string prefix of "/a/Documents" but not its parent folder, so both are kept,
    // in key order.
    QTest::newRow("name prefix is no parent")
        << target << QStringList{"/a/Documents"} << QStringList{"/a/Doc"}
        << QStringList{"/a/Doc", "/a/Documents"} << QString();
    QTest::newRow("name with a suffix")
        << target << QStringList{"/Users/me/Pictures"} << QStringList{"/Users/me/Pictures 2"}
        << QStringList{"/Users/me/Pictures", "/Users/me/Pictures 2"} << QString();
    QTest::newRow("inside a source") << target << QStringList{"/a"} << QStringList{"/a/b"}
                                     << QStringList{"/a"} << containingMessage;
    QTest::newRow("above a source") << target << QStringList{"/a/b"} << QStringList{"/a"}
                                    << QStringList{"/a/b"} << subfolderMessage;
    QTest::newRow("same last name") << target << QStringList{"/x/Photos"}
                                    << QStringList{"/y/Photos"} << QStringList{"/x/Photos"}
                                    << sameNameMessage;
    // Last names are compared with case, so Photos and photos may both be added.
    QTest::newRow("names differ in case")
        << target << QStringList{"/x/Photos"} << QStringList{"/y/photos"}
        << QStringList{"/x/Photos", "/y/photos"} << QString();
    // Inside a single call, a subfolder of a source just accepted is dropped without a box. Across
    // separate calls the same case raises containingMessage.
    QTest::newRow("folder then its subfolder in one call")
        << target << QStringList() << QStringList{"/a", "/a/b"} << QStringList{"/a"} << QString();
    QTest::newRow("subfolder then its folder in one call")
        << target << QStringList() << QStringList{"/a/b", "/a"} << QStringList{"/a/b"}
        << subfolderMessage;
    QTest::newRow("present folder chosen again with its subfolder")
        << target << QStringList{"/a"} << QStringList{"/a", "/a/b"} << QStringList{"/a"}
        << QString();
    // The visit follows key order and stops at the first source that
    // refuses: /m/Photos comes before /z/q.
    QTest::newRow("first refusing source in key order decides")
        << target << QStringList{"/z/q", "/m/Photos"} << QStringList{"/z/q/Photos"}
        << QStringList{"/m/Photos", "/z/q"} << sameNameMessage;
    // Two refusals in one call, /a/b inside /a and /media above the target, give one summary box,
    // and /c is still added.
    QTest::newRow("two refusals give the summary")
        << target << QStringList{"/a"} << QStringList{"/a/b", "/media", "/c"}
        << QStringList{"/a", "/c"} << severalMessage;
}

void SourceTableTest::addSources()
{
    QFETCH(QString, target);
    QFETCH(QStringList, present);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    app.data().setTargetPath(target);
    app.addSources(present);
    // The present sources must go in without any box; otherwise the row's starting state is
    // already wrong.
    QVERIFY(messages.isEmpty());

    app.addSources(chosen);
    QCOMPARE(app.data().sources().keys(), expected);
    // A null message marks the rows that expect no box at all.
    if (message.isNull()) {
        QCOMPARE(messages.size(), 0);
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first, message);
        QCOMPARE(messages.first().second, 0); // OK only
    }
    // New sources wait for the sizing thread.
    for (const QString &path : chosen) {
        // Only sources this call added are checked, since present ones could already have a size.
        if (expected.contains(path) && !present.contains(path))
            QCOMPARE(app.data().sources().value(path).size, SourceSize::notComputed);
    }
}

// Each refusal is made in a separate call, so each raises its own box rather than a summary. /a/b
// lies inside /a, and /b/a has the same last name "a" as /a.
void SourceTableTest::eachCallShowsAtMostOneBox()
{
    app.addSources({"/a"});
    app.addSources({"/a/b"});
    app.addSources({"/b/a"});
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).first, containingMessage);
    QCOMPARE(messages.at(1).first, sameNameMessage);
    QCOMPARE(app.data().sources().keys(), QStringList{"/a"});
}

void SourceTableTest::neededSpace_data()
{
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<qint64>("expected");
    const quint64 unknown = SourceSize::notComputed;
    QTest::newRow("no sources") << Sizes() << qint64(0);
    // A not computed size reads as -1 when summed as signed, so 100 + (-1) gives 99. Two unknown
    // sizes give -2.
    QTest::newRow("one not computed") << Sizes{100, unknown} << qint64(99);
    QTest::newRow("all computed") << Sizes{100, 5000, 1} << qint64(5101);
    QTest::newRow("every source missing") << Sizes{unknown, unknown} << qint64(-2);
    // 5 GiB + 3 GiB = 8 GiB; the sum must not be cut to 32 bits.
    QTest::newRow("past 4 GiB") << Sizes{quint64(5) << 30, quint64(3) << 30} << (qint64(8) << 30);
}

// The sum wraps as the sizes are read as signed values; once a source is
// sized, the backup folder that will hold them adds its own blocks.
void SourceTableTest::neededSpace()
{
    QFETCH(Sizes, sizes);
    QFETCH(qint64, expected);
    // The paths do not exist, so only the stored sizes feed the sum. The next init() removes these
    // sources again.
    const auto setSizes = [&](bool zero) {
        for (int i = 0; i < sizes.size(); ++i) {
            const bool computed = sizes.at(i) != SourceSize::notComputed;
            app.data().setSourceSize(QStringLiteral("/missing/source%1").arg(i),
                                     zero && computed ? 0 : sizes.at(i));
        }
    };
    // With the sized ones at 0, each one not sized still lowers the sum by one.
    const qint64 notSized = qint64(sizes.count(SourceSize::notComputed));
    // Trace for {100, unknown}: this first pass stores {0, unknown}, so neededSpace is the folder
    // blocks minus 1, and backupFolder comes out as the folder blocks alone. The second pass must
    // then give 99 plus that amount. With no sized source, backupFolder must be 0.
    setSizes(true);
    const qint64 backupFolder = qint64(app.data().neededSpace()) + notSized;
    QCOMPARE(backupFolder > 0, notSized < sizes.size());
    setSizes(false);
    QCOMPARE(qint64(app.data().neededSpace()), expected + backupFolder);
}

// A slash is added when missing, and a null path stays null rather than becoming empty.
void SourceTableTest::setTargetPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without slash") << "/media/disk" << "/media/disk/";
    QTest::newRow("with slash") << "/media/disk/" << "/media/disk/";
    QTest::newRow("null") << QString() << QString();
}

void SourceTableTest::setTargetPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    app.data().setTargetPath(path);
    QCOMPARE(app.data().targetPath(), expected);
    QCOMPARE(app.data().targetPath().isNull(), expected.isNull());
}

void SourceTableTest::newTargetForgetsTheSizesItChanges_data()
{
    // The sources: /a, /ab, /b/c, and @/link, a link to the folder @/real
    // (@ a folder on disk).
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("forgotten");
    const QString disk = QStringLiteral("/media/disk/Backups");
    // A source is forgotten, meaning reset to notComputed, when the target moves into it or out of
    // it.
    QTest::newRow("into a source") << disk << "/a/Backups" << QStringList{"/a"};
    QTest::newRow("out of a source") << "/a/Backups" << disk << QStringList{"/a"};
    QTest::newRow("from one source into another")
        << "/a/Backups" << "/b/c/d" << QStringList{"/a", "/b/c"};
    QTest::newRow("a source itself") << disk << "/b/c" << QStringList{"/b/c"};
    QTest::newRow("name prefix is no parent") << disk << "/abc/Backups" << QStringList();
    QTest::newRow("outside every source") << disk << "/media/other" << QStringList();
    // Once the trailing slash is normalised this is the same target, so nothing is reset.
    QTest::newRow("the same target again") << "/a/Backups" << "/a/Backups/" << QStringList();
    // The target is reached through the real path, while the source is given through the link; the
    // test expects the link's source to be reset.
    QTest::newRow("inside a source given through a link")
        << disk << "@/real/Backups" << QStringList{"@/link"};
}

void SourceTableTest::newTargetForgetsTheSizesItChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, forgotten);
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("real/Backups"))));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("real")), folder.filePath(QStringLiteral("link"))));
    // Replaces the @ marker with the temporary folder's path.
    const auto onDisk = [&](QString path) { return path.replace(QLatin1Char('@'), folder.path()); };

    app.data().setTargetPath(onDisk(before));
    // Every source gets the size 100 under the first target, so any reset shows up as notComputed
    // afterwards.
    const QStringList sources{"/a", "/ab", "/b/c", onDisk(QStringLiteral("@/link"))};
    for (const QString &source : sources)
        app.data().setSourceSize(source, 100);
    app.data().setTargetPath(onDisk(after));

    QStringList notComputed;
    const QMap<QString, SourceSize> table = app.data().sources();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it->size == SourceSize::notComputed)
            notComputed << it.key();
        else
            QCOMPARE(it->size, quint64(100));
    }
    // notComputed is gathered in key order, so each forgotten row lists its paths in that order.
    for (QString &path : forgotten)
        path = onDisk(path);
    QCOMPARE(notComputed, forgotten);
    QCOMPARE(table.keys(), sources);
}

void SourceTableTest::selectedDeleteSize()
{
    // The test edits the candidate map directly and empties it again at the end.
    QMap<QString, DeleteCandidate> &candidates = app.data().deleteCandidates();
    candidates.clear();
    candidates.insert("2026-01-01-MyBackup-01", {true, false, 300});
    candidates.insert("2026-01-02-MyBackup-01", {false, false, 200});
    // Neither entry counts yet: the first one, with only its first value set, is never summed.
    QCOMPARE(app.data().selectedDeleteSize(), quint64(0));

    candidates["2026-01-02-MyBackup-01"].selected = true;
    // A size past 32 bits checks that the sum is 64-bit: 5·2^32 + 200.
    candidates.insert("2026-01-03-MyBackup-01", {false, true, quint64(5) << 32});
    QCOMPARE(app.data().selectedDeleteSize(), (quint64(5) << 32) + 200);
    candidates.clear();
}

void SourceTableTest::freeSpaceOfTargetVolume_data()
{
    QTest::addColumn<bool>("onUsbDisk");
    QTest::newRow("volume on a USB disk") << true;
    // What a mount folder left behind by its disk also is.
    QTest::newRow("volume on an internal disk") << false;
}

void SourceTableTest::freeSpaceOfTargetVolume()
{
    QFETCH(bool, onUsbDisk);
    const LoopVolume volume(QString::fromUtf8(qgetenv("TOLVA_SPACE_VOLUME")));
    REQUIRE_LOOP_VOLUME(volume);
    QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
    UsbTestbed usb;
    app.data().setTargetPath(volume.mountPoint);
    if (!onUsbDisk) {
        // With no USB disk known, freeSpace logs this debug line and returns 0. ignoreMessage
        // expects the line and keeps it out of the log.
        QTest::ignoreMessage(QtDebugMsg, "BAD RES getFreeTotalSpace");
        QCOMPARE(app.data().freeSpace(), quint64(0));
        return;
    }
    QVERIFY(usb.addDisk(volume.device));
    const quint64 before = app.data().freeSpace();
    // The result must match the volume's available bytes.
    QCOMPARE(qint64(before), QStorageInfo(volume.mountPoint).bytesAvailable());

    QFile file(volume.mountPoint + QLatin1String("/filler"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(1 << 20, 'x')), qint64(1 << 20));
    // Flush and fsync so the file system has accounted for the written blocks before the second
    // reading.
    QVERIFY(file.flush());
    QVERIFY(::fsync(file.handle()) == 0);
    file.close();
    const quint64 after = app.data().freeSpace();
    file.remove();
    // At least the 1 MiB written must be gone; more is allowed for the file system's own blocks.
    QVERIFY2(before - after >= (1 << 20), qPrintable(QString::number(before - after)));
}

void SourceTableTest::freeSpaceOfMissingTarget()
{
    // A path that exists on no volume gives 0 and the same debug line.
    app.data().setTargetPath(QStringLiteral("/nonexistent/disk"));
    QTest::ignoreMessage(QtDebugMsg, "BAD RES getFreeTotalSpace");
    QCOMPARE(app.data().freeSpace(), quint64(0));
}

TOLVA_APP_TEST_MAIN(SourceTableTest)
#include "tst_sourcetable.moc"
