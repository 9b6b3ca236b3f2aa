// The two choosers of the customize page, driven through their dialogs: the
// sources of several files and folders at once, and the target folder that
// only an external disk can hold.

// First: umockdev pulls in GLib, which clashes with Qt's keywords.
#include "externaldisk.h"

#include "choosers.h"
#include "filedialogtesting.h"
#include "loopvolumes.h"
#include "screentesting.h"
#include "testfiles.h"
#include "testmount.h"
#include "uitestmain.h"

#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <memory>

namespace {

// Creates the file, or empties an existing one, and writes eight bytes into it. A failed open
// records a failure and returns from this helper only, so the calling test carries on and fails at
// its own later checks.
void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("contents");
}

// Drops a trailing slash and any "." parts, so onDisk("") (the mount point plus "/") equals the
// dialog's absolutePath(). For example, "/mnt/vol/" becomes "/mnt/vol".
QString cleaned(const QString &path)
{
    return QDir::cleanPath(path);
}

// Qt's file dialogs share this settings file with every Qt program of the
// user.
QString sharedDialogSettings()
{
    // Only the path of the file is read here. The temporary QSettings object writes no value.
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
}

// The folder that a step waits in has been read whole: the file dialog's own
// model lists every entry in it.
bool folderRead(QFileDialog *dialog, const QString &folder, int entries)
{
    // proxyModel() is null unless the chooser set a proxy. In that case the function returns false
    // and the waiting step is simply tried again.
    auto *filter = qobject_cast<QSortFilterProxyModel *>(dialog->proxyModel());
    auto *files = filter ? qobject_cast<QFileSystemModel *>(filter->sourceModel()) : nullptr;
    // Counts the rows of the source model, not of the proxy. That count includes the entries the
    // filter hides, so it reaches `entries` only when the folder has been read whole, whatever the
    // filter lets through.
    return files && dialog->directory().absolutePath() == folder
        && files->rowCount(files->index(folder)) == entries;
}

} // namespace

// Each slot opens one chooser while a FileDialogSteps object drives it. Its lambdas run in order
// against the open dialog, and one that returns false waits and is tried again. allDone()
// afterwards tells that every step ran.
class ChoosersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sourcesComeInSelectionOrder();
    void cancelChoosesNothing_data();
    void cancelChoosesNothing();
    void targetChooserOpensAt_data();
    void targetChooserOpensAt();
    void targetChooserShowsOnlyExternalItems();
    void chosenFolderKeepsItsName();
    void folderOffTheExternalDiskIsRefused();
    void sharedDialogSettingsStay_data();
    void sharedDialogSettingsStay();
    void largeFolderShowsOnlyExternalItems_data();
    void largeFolderShowsOnlyExternalItems();
    void volumeMountedWhileOpenIsOffered();
    void sidebarShowsDiskNamesWhole_data();
    void sidebarShowsDiskNamesWhole();

private:
    // Dereferences the application instance, so it needs the application object that the test main
    // creates.
    BackupApplication &app() { return *BackupApplication::instance(); }
    // Joins with "/" even when the name is empty, which gives the mount point with a trailing
    // slash (see cleaned()).
    QString onDisk(const QString &name) const { return volume.mountPoint + QLatin1Char('/') + name; }

    // The loop volume that the TOLVA_DISK environment variable names; initTestCase() fails without
    // it.
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    // Created anew for each test in init() and destroyed in cleanup(), so an unplug in one test
    // stays in that test.
    std::unique_ptr<ExternalDisk> disk;
    // Names, relative to the mount point, of the folders that cleanup() removes. Tests append a
    // name before its mkdir, so a folder is removed even when a later check of the test fails.
    QStringList madeOnDisk;
};

void ChoosersTest::initTestCase()
{
    // Without the wrapper the whole test case stops here, before any dialog opens.
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
}

void ChoosersTest::init()
{
    disk = std::make_unique<ExternalDisk>(volume.device);
    // A null target path, so that no test sees the target that an earlier test stored.
    app().data().setTargetPath(QString());
}

void ChoosersTest::cleanup()
{
    disk.reset();
    // Names with a trailing slash, such as "Backups/", resolve to the same folder.
    for (const QString &name : std::as_const(madeOnDisk))
        QDir(onDisk(name)).removeRecursively();
    madeOnDisk.clear();
}

void ChoosersTest::sourcesComeInSelectionOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("a-folder")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("d-folder")));
    makeFile(folder.filePath(QStringLiteral("b-file.txt")));
    makeFile(folder.filePath(QStringLiteral("c-file.txt")));
    // The click order differs from alphabetical order and mixes files with a folder. A result that
    // matches it therefore shows that the chooser keeps the selection order and does not sort it.
    const QStringList clicked{QStringLiteral("c-file.txt"), QStringLiteral("a-folder"),
                              QStringLiteral("b-file.txt")};

    // Types the temporary folder's path and Return to enter it, clicks the three entries, then
    // presses Open.
    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, folder.path()); },
        [&](QFileDialog *dialog) { return clickEntries(dialog, clicked); },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Open); },
    };
    const QStringList chosen = chooseSources(QStringLiteral("Choose sources to backup."));

    QVERIFY(steps.allDone());
    QStringList expected;
    for (const QString &name : clicked)
        expected << folder.filePath(name);
    QCOMPARE(chosen, expected);
}

void ChoosersTest::cancelChoosesNothing_data()
{
    QTest::addColumn<bool>("target");
    QTest::newRow("sources") << false;
    QTest::newRow("target") << true;
}

void ChoosersTest::cancelChoosesNothing()
{
    QFETCH(bool, target);
    // Appended before the mkdir so that cleanup() removes the folder even if the mkdir check
    // fails.
    madeOnDisk << QStringLiteral("Backups");
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Backups")));
    // Both choosers run with this target. Only the target chooser opens there; the sources chooser
    // has to be sent to the mount point.
    app().data().setTargetPath(volume.mountPoint);

    FileDialogSteps steps{
        // The target chooser opens at the target already.
        [&](QFileDialog *dialog) { return target || typeNameAndReturn(dialog, volume.mountPoint); },
        // A selection that the cancel throws away.
        [&](QFileDialog *dialog) { return clickEntries(dialog, {QStringLiteral("Backups")}); },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Cancel); },
    };
    // On cancel the target chooser returns a null string, and the sources chooser returns an empty
    // list.
    if (target) {
        const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath());
        QVERIFY(chosen.isNull());
    } else {
        QVERIFY(chooseSources(QStringLiteral("Choose sources to backup.")).isEmpty());
    }
    QVERIFY(steps.allDone());
}

void ChoosersTest::targetChooserOpensAt_data()
{
    QTest::addColumn<bool>("plugged");
    // For example, "Backups/" is created and stored as mountPoint/Backups/. "Gone" is stored but
    // never created, and a null target stores nothing.
    QTest::addColumn<QString>("target"); // on the disk; made when it ends with "/"
    QTest::addColumn<QString>("expected"); // on the disk, or an absolute path

    // An empty expected value stands for the mount point itself, through cleaned(onDisk("")).
    QTest::newRow("the stored target") << true << "Backups/" << "Backups";
    QTest::newRow("the volume when the target is gone") << true << "Gone" << "";
    QTest::newRow("the volume when there is no target") << true << QString() << "";
    QTest::newRow("the root when no disk is plugged") << false << "Backups/" << "/";
}

void ChoosersTest::targetChooserOpensAt()
{
    QFETCH(bool, plugged);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    // A trailing slash marks a folder to be made. It is recorded first, for cleanup().
    if (target.endsWith(QLatin1Char('/'))) {
        madeOnDisk << target;
        QVERIFY(QDir(volume.mountPoint).mkdir(target));
    }
    // A null target skips setTargetPath(), which keeps the null path that init() set.
    if (!target.isNull())
        app().data().setTargetPath(onDisk(target));
    // Unplugged after the target is stored, so the chooser sees a stored target on a disk that is
    // gone.
    if (!plugged)
        disk->unplug();

    QString opened;
    // The only step records where the dialog opened, then cancels.
    FileDialogSteps steps{[&](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        return clickDialogButton(dialog, QDialogButtonBox::Cancel);
    }};
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath()).isNull());

    QVERIFY(steps.allDone());
    // An absolute expected path is compared as it is. Otherwise "Backups" gives
    // mountPoint/Backups, and "" gives mountPoint/ cleaned to mountPoint.
    QCOMPARE(opened, expected.startsWith(QLatin1Char('/')) ? expected : cleaned(onDisk(expected)));
}

void ChoosersTest::targetChooserShowsOnlyExternalItems()
{
    // The folder that holds the mount point, and the mount folder's name as it is listed there.
    const QString parent = QFileInfo(volume.mountPoint).absolutePath();
    const QString volumeName = QFileInfo(volume.mountPoint).fileName();
    QList<QUrl> sidebar;
    QStringList shownInParent;
    int readInParent = 0;

    FileDialogSteps steps{
        [&](QFileDialog *dialog) {
            // Read before leaving the volume, where the chooser opened because no target is
            // stored.
            sidebar = dialog->sidebarUrls();
            auto *up = dialog->findChild<QWidget *>(QStringLiteral("toParentButton"));
            QTest::mouseClick(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
            return true;
        },
        // The parent holds the test's own files and folders besides the
        // mount folder; wait until they are read.
        [&](QFileDialog *dialog) {
            auto *filter = qobject_cast<QSortFilterProxyModel *>(dialog->proxyModel());
            auto *files = qobject_cast<QFileSystemModel *>(filter->sourceModel());
            readInParent = files->rowCount(files->index(parent));
            // The step waits both for at least three read entries and for the volume's entry to
            // appear. Without that, shownInParent could come from a listing that is still filling.
            if (dialog->directory().absolutePath() != parent || readInParent < 3
                || !shownEntry(dialog, volumeName).isValid())
                return false;
            shownInParent = shownEntries(dialog);
            return clickDialogButton(dialog, QDialogButtonBox::Cancel);
        },
    };
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath()).isNull());

    QVERIFY(steps.allDone());
    // Exactly one sidebar entry: the mounted volume.
    QCOMPARE(sidebar, QList<QUrl>{QUrl::fromLocalFile(volume.mountPoint)});
    QVERIFY(readInParent >= 3);
    // At least three entries were read, yet only the mount folder is shown.
    QCOMPARE(shownInParent, QStringList{volumeName});
}

void ChoosersTest::chosenFolderKeepsItsName()
{
    // A name with non-ASCII letters and spaces. The comparison below is exact, so any change in
    // its encoding fails the test.
    const QString name = QStringLiteral("Sicherung Ä é ß");
    madeOnDisk << name;
    QVERIFY(QDir(volume.mountPoint).mkdir(name));
    // A second folder, so that the click has to pick one entry out of several.
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Other")));
    madeOnDisk << QStringLiteral("Other");
    // The dialog opens at the volume, so the first step can click the entry without navigating.
    app().data().setTargetPath(volume.mountPoint);

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return clickEntries(dialog, {name}); },
        [&](QFileDialog *dialog) {
            // Taken while the entry is selected, before Open closes the dialog.
            saveScreenshot(dialog, QStringLiteral("chooser-target"));
            return clickDialogButton(dialog, QDialogButtonBox::Open);
        },
    };
    const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath());

    QVERIFY(steps.allDone());
    QCOMPARE(chosen, onDisk(name));
}

void ChoosersTest::folderOffTheExternalDiskIsRefused()
{
    QTemporaryDir internal;
    QVERIFY(internal.isValid());

    // The only step types a folder on the internal disk and presses Return. The chooser must then
    // return no folder.
    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, internal.path()); },
    };
    const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath());

    QVERIFY(steps.allDone());
    QVERIFY(chosen.isNull());
}

void ChoosersTest::sharedDialogSettingsStay_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("present");
    // Each row combines a cancelled or confirmed choice with a missing or a filled shared settings
    // file.
    QTest::newRow("cancelled, no settings file") << false << false;
    QTest::newRow("cancelled, settings with values") << false << true;
    QTest::newRow("confirmed, no settings file") << true << false;
    QTest::newRow("confirmed, settings with values") << true << true;
}

void ChoosersTest::sharedDialogSettingsStay()
{
    QFETCH(bool, confirm);
    QFETCH(bool, present);
    const QString file = sharedDialogSettings();
    // Starts from no file. Rows with "present" then write one.
    QFile::remove(file);
    if (present) {
        QSettings shared(QSettings::UserScope, QStringLiteral("QtProject"));
        shared.beginGroup(QStringLiteral("FileDialog"));
        // Values that a dialog saving its own state would overwrite, with a key of another program
        // beside them.
        shared.setValue(QStringLiteral("shortcuts"),
                        QStringList{QStringLiteral("file:"), QStringLiteral("file:///usr/share")});
        shared.setValue(QStringLiteral("history"),
                        QStringList{QStringLiteral("file:///usr/share"), QStringLiteral("file:///etc")});
        shared.setValue(QStringLiteral("lastVisited"), QStringLiteral("file:///etc"));
        shared.setValue(QStringLiteral("viewMode"), QStringLiteral("Detail"));
        shared.setValue(QStringLiteral("sidebarWidth"), 123);
        shared.endGroup();
        shared.setValue(QStringLiteral("Other/key"), QStringLiteral("another program's"));
    }
    // Read after the QSettings object above went out of scope, which is when its values reach the
    // file.
    const QByteArray before = contents(file);
    // Makes sure the file exists exactly when the row wrote one, so that "present" means what it
    // says.
    QCOMPARE(QFileInfo::exists(file), present);
    madeOnDisk << QStringLiteral("Backups");
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Backups")));
    app().data().setTargetPath(volume.mountPoint);

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return clickEntries(dialog, {QStringLiteral("Backups")}); },
        [&](QFileDialog *dialog) {
            return clickDialogButton(dialog, confirm ? QDialogButtonBox::Open : QDialogButtonBox::Cancel);
        },
    };
    const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath());

    QVERIFY(steps.allDone());
    QCOMPARE(chosen, confirm ? onDisk(QStringLiteral("Backups")) : QString());
    // Whether the choice was cancelled or confirmed, the file must neither appear nor vanish, and
    // its bytes must stay the same.
    QCOMPARE(QFileInfo::exists(file), present);
    QCOMPARE(contents(file), before);
}

void ChoosersTest::largeFolderShowsOnlyExternalItems_data()
{
    QTest::addColumn<bool>("folderOnDisk");
    QTest::newRow("a folder of the internal disk holding a mount") << false;
    QTest::newRow("a folder on the external disk") << true;
}

// Entries of one kind by the thousand, and a few links to folders on the
// other kind of disk, which count where they lead. An internal folder is
// shown only on the way to an external volume, as /media/<user> is: there
// the disk is mounted inside it.
void ChoosersTest::largeFolderShowsOnlyExternalItems()
{
    QFETCH(bool, folderOnDisk);
    // The files are empty and the links all lead to one folder. Their number makes the read of the
    // folder take long.
    constexpr int plainEntries = 20000;
    constexpr int links = 10;
    QTemporaryDir internal;
    QVERIFY(internal.isValid());
    madeOnDisk << QStringLiteral("Large") << QStringLiteral("Linked");
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Linked")));
    // On disk, the links lead to the internal temporary folder. Internally, they lead to "Linked"
    // on the disk. Either way they point to the other kind of disk.
    const QString folder = folderOnDisk ? onDisk(QStringLiteral("Large"))
                                        : internal.filePath(QStringLiteral("Large"));
    const QString linked = folderOnDisk ? internal.path() : onDisk(QStringLiteral("Linked"));
    QVERIFY(QDir().mkpath(folder));
    QStringList plain;
    for (int i = 0; i < plainEntries; ++i) {
        // The names are padded to five digits, from entry00000 to entry19999, so this list is
        // already in sorted order. Without padding, "entry10" would sort before "entry7", and
        // `plain` would no longer match the sorted `shown`.
        plain << QStringLiteral("entry%1").arg(i, 5, 10, QLatin1Char('0'));
        QFile entry(folder + QLatin1Char('/') + plain.last());
        // Opening for writing creates an empty file, which is closed again at the end of each
        // iteration.
        QVERIFY(entry.open(QIODevice::WriteOnly));
    }
    QStringList linkNames;
    for (int i = 0; i < links; ++i) {
        linkNames << QStringLiteral("link%1").arg(i);
        QVERIFY(QFile::link(linked, folder + QLatin1Char('/') + linkNames.last()));
    }
    std::unique_ptr<TestMount> mounted;
    if (!folderOnDisk) {
        // In the internal case a folder named "mounted" gets "Linked" from the disk mounted on it.
        // It counts as an external item and so belongs to the expected list.
        linkNames << QStringLiteral("mounted");
        QVERIFY(QDir(folder).mkdir(linkNames.last()));
        mounted = std::make_unique<TestMount>(onDisk(QStringLiteral("Linked")), folder + QStringLiteral("/mounted"));
        if (!mounted->failure.isEmpty())
            QSKIP(qPrintable(mounted->failure));
    }
    // For example, 20000 + 10 = 20010 on the disk, and 20000 + 11 = 20011 in the internal folder
    // with its mount.
    const int entries = plainEntries + linkNames.size();
    app().data().setTargetPath(volume.mountPoint);

    QStringList shown;
    FileDialogSteps steps{
        // The user goes to the folder through the dialog's location.
        [&](QFileDialog *dialog) {
            // The step returns true at once; the next step waits for the read.
            dialog->setDirectory(folder);
            return true;
        },
        [&](QFileDialog *dialog) {
            // Without this wait, `shown` could hold a partial listing.
            if (!folderRead(dialog, folder, entries))
                return false;
            shown = shownEntries(dialog);
            return clickDialogButton(dialog, QDialogButtonBox::Cancel);
        },
    };
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath()).isNull());

    QVERIFY(steps.allDone());
    shown.sort();
    linkNames.sort();
    // On the disk only the plain entries show, because the links lead inside. In the internal
    // folder only the links and the mount show.
    QCOMPARE(shown, folderOnDisk ? plain : linkNames);
}

// A disk mounted while the chooser is open is offered at once: in the
// sidebar, and where its mount folder is listed.
void ChoosersTest::volumeMountedWhileOpenIsOffered()
{
    madeOnDisk << QStringLiteral("Bound");
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Bound")));
    const QString parent = QFileInfo(volume.mountPoint).absolutePath();
    const QString mountFolder = parent + QStringLiteral("/tst_choosers-mounted");
    // rmdir removes only an empty folder, so this clears a leftover from an earlier run and leaves
    // a non-empty one to fail the mkdir.
    QDir().rmdir(mountFolder);
    QVERIFY(QDir().mkdir(mountFolder));
    // Declared before `bound`, so the mount is undone when `bound` is destroyed and only then is
    // the folder removed.
    const auto removeMountFolder = qScopeGuard([&] { QDir().rmdir(mountFolder); });
    std::unique_ptr<TestMount> bound;
    const QString mountName = QFileInfo(mountFolder).fileName();
    const QString volumeName = QFileInfo(volume.mountPoint).fileName();

    bool mounted = false;
    bool hiddenBefore = false;
    QList<QUrl> sidebar;
    QElapsedTimer waited;
    FileDialogSteps steps{
        [&](QFileDialog *dialog) {
            auto *up = dialog->findChild<QWidget *>(QStringLiteral("toParentButton"));
            QTest::mouseClick(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
            return true;
        },
        [&](QFileDialog *dialog) {
            // Waits in the parent until the volume's entry is listed, so that the mount folder's
            // absence is judged on a listing that has been read.
            if (dialog->directory().absolutePath() != parent || !shownEntry(dialog, volumeName).isValid())
                return false;
            hiddenBefore = !shownEntry(dialog, mountName).isValid();
            // The mount is made while the dialog is open, and the wait timer starts from it.
            bound = std::make_unique<TestMount>(onDisk(QStringLiteral("Bound")), mountFolder);
            mounted = bound->failure.isEmpty();
            waited.start();
            return true;
        },
        // Gives up after a while, so that the checks below tell what failed.
        [&](QFileDialog *dialog) {
            sidebar = dialog->sidebarUrls();
            // Waits up to 20000 ms for both the entry and a second sidebar URL. When the mount
            // failed, the step cancels at once.
            if (mounted && waited.elapsed() < 20000
                && (!shownEntry(dialog, mountName).isValid() || sidebar.size() < 2))
                return false;
            return clickDialogButton(dialog, QDialogButtonBox::Cancel);
        },
    };
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath()).isNull());

    QVERIFY(steps.allDone());
    // The skip comes after the dialog has closed, so chooseTargetFolder() has returned.
    if (!mounted)
        QSKIP(qPrintable(bound->failure));
    QVERIFY(hiddenBefore);
    // The new mount follows the volume in the sidebar.
    QCOMPARE(sidebar,
             (QList<QUrl>{QUrl::fromLocalFile(volume.mountPoint), QUrl::fromLocalFile(mountFolder)}));
}

void ChoosersTest::sidebarShowsDiskNamesWhole_data()
{
    QTest::addColumn<int>("savedWidth"); // by any Qt program's file dialog; 0: none
    QTest::newRow("the dialog's own sidebar width") << 0;
    QTest::newRow("a narrow sidebar width saved by another program") << 60;
}

// A disk whose name has 32 characters, the disk mounted a second time at a
// folder of that name: the sidebar shows both names whole, without a
// horizontal scroll bar.
void ChoosersTest::sidebarShowsDiskNamesWhole()
{
    QFETCH(int, savedWidth);
    // Removes any width saved by an earlier run. The guard below removes the file again, so the
    // saved width reaches no later test.
    QFile::remove(sharedDialogSettings());
    if (savedWidth > 0) {
        QSettings shared(QSettings::UserScope, QStringLiteral("QtProject"));
        shared.setValue(QStringLiteral("FileDialog/sidebarWidth"), savedWidth);
    }
    const auto removeSharedSettings = qScopeGuard([] { QFile::remove(sharedDialogSettings()); });
    const QString longName = QStringLiteral("Backup Disk of Wilhelm M. Ohmann");
    // Guards the length that the test is about.
    QCOMPARE(longName.size(), 32);
    const QString mountFolder = QFileInfo(volume.mountPoint).absolutePath() + QLatin1Char('/') + longName;
    QDir().rmdir(mountFolder);
    QVERIFY(QDir().mkdir(mountFolder));
    const auto removeMountFolder = qScopeGuard([&] { QDir().rmdir(mountFolder); });
    // The same volume mounted a second time. It is unmounted when `bound` is destroyed, before the
    // guard removes the folder.
    TestMount bound(volume.mountPoint, mountFolder);
    if (!bound.failure.isEmpty())
        QSKIP(qPrintable(bound.failure));

    QStringList names;
    QStringList cut;
    bool scrollBarShown = true;
    FileDialogSteps steps{[&](QFileDialog *dialog) {
        auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        // Waits until the sidebar lists both mounts.
        if (!sidebar || sidebar->model()->rowCount() < 2)
            return false;
        const QRect viewport = sidebar->viewport()->rect();
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex item = sidebar->model()->index(row, 0);
            names << item.data().toString();
            const QRect shown = sidebar->visualRect(item);
            // An item counts as cut when its rectangle leaves the viewport on either side, or when
            // its size hint is wider than the viewport, which the text needs to show whole.
            if (shown.left() < viewport.left() || shown.right() > viewport.right()
                || sidebar->sizeHintForIndex(item).width() > viewport.width())
                cut << names.last();
        }
        scrollBarShown = sidebar->horizontalScrollBar()->isVisible();
        saveScreenshot(dialog, QStringLiteral("chooser-target-sidebar"));
        return clickDialogButton(dialog, QDialogButtonBox::Cancel);
    }};
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder."), app().data().targetPath()).isNull());

    QVERIFY(steps.allDone());
    // The volume's own folder name comes first, then the long name.
    QCOMPARE(names, (QStringList{QFileInfo(volume.mountPoint).fileName(), longName}));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    QVERIFY(!scrollBarShown);
}

TOLVA_UI_TEST_MAIN(ChoosersTest)
#include "tst_choosers.moc"
