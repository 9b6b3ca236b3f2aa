// The customize page: sources added through the real chooser and removed,
// their sizes as the sizing thread finds them, the target folder and the
// name part, and where its buttons and keys lead.

// First: umockdev pulls in GLib, which clashes with Qt's keywords.
#include "externaldisk.h"

#include "customizeform.h"
#include "events.h"
#include "filedialogtesting.h"
#include "loopvolumes.h"
#include "mainform.h"
#include "screentesting.h"
#include "sizetext.h"
#include "uitestmain.h"

#include <QHeaderView>
#include <QTemporaryDir>

#include <memory>

namespace {

// Writes `bytes` copies of 'x' to path, truncating any file already there. A failed open makes
// QVERIFY return from this helper only, so the caller goes on, though the test is already marked
// failed.
void makeFile(const QString &path, int bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// Returns the column-0 text of each top-level row in display order, so comparing it with a sorted
// list checks the list's own sort.
QStringList listedPaths(const customizeForm *page)
{
    QStringList paths;
    QTreeWidget *list = page->sourceFoldersListView;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        paths << list->topLevelItem(row)->text(0);
    return paths;
}

// Finds the row whose column 0 equals path exactly; null when there is none, the first row when
// several match.
QTreeWidgetItem *listed(const customizeForm *page, const QString &path)
{
    const QList<QTreeWidgetItem *> items =
        page->sourceFoldersListView->findItems(path, Qt::MatchExactly, 0);
    return items.isEmpty() ? nullptr : items.first();
}

// Real clicks on the rows of these sources, the later ones with Ctrl held.
void clickSources(customizeForm *page, const QStringList &paths)
{
    // The first click has no modifier and so replaces any selection; each later one holds Ctrl and
    // adds its row. Scrolling first puts the row's rect inside the viewport before it is clicked.
    // A missing row stops the helper at QVERIFY2 and leaves the rest unclicked.
    QTreeWidget *list = page->sourceFoldersListView;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const QString &path : paths) {
        QTreeWidgetItem *item = listed(page, path);
        QVERIFY2(item, qPrintable(path));
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(item).center());
        modifiers = Qt::ControlModifier;
    }
}

} // namespace

// Before each test, init empties the temporary folder and the source list, makes the loop volume's
// mount point the target and "Backup" the name part, then shows the customize page into `page`.
// Tests that set sources show the page again so that it lists them.
class CustomizeFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addThroughTheChooser();
    void cancelledChooserStillRefills();
    void refusedSourceIsReported();
    void removeSeveral();
    void removeFollowsTheSelection();
    void sizesReplaceTheDots();
    void listIsSortedWithoutHeader();
    void namePartIsStoredAtOnce();
    void emptyNamePartIsRefused();
    void languageChangeKeepsTheNamePart();
    void changeTarget_data();
    void changeTarget();
    void sizesFollowTheTarget_data();
    void sizesFollowTheTarget();
    void tabOrder();
    void buttons_data();
    void buttons();

private:
    // Dereferences the application singleton with no null check, so app().init() in initTestCase
    // must have run first.
    BackupApplication &app() { return *BackupApplication::instance(); }
    // What the page shows for a source sized as dataBytes: what its copy
    // takes on the target disk, never less than its data.
    QString onDiskText(const QString &path, quint64 dataBytes)
    {
        // Each of the three checks makes the result a text the row is compared against until it
        // matches, so QTRY_COMPARE keeps polling while the thread has not stored this data size,
        // has not computed onDisk, or has stored an onDisk below it. For example, a source stored
        // with size 3000 but onDisk still notComputed gives "not sized as 3000 bytes".
        const SourceSize size = app().data().sources().value(path);
        if (size.size != dataBytes || size.onDisk == SourceSize::notComputed || size.onDisk < dataBytes)
            return QStringLiteral("not sized as %1 bytes").arg(dataBytes);
        return formatSize(size.onDisk);
    }
    customizeForm *showCustomizePage();
    QString inFolder(const QString &name) const { return folder.filePath(name); }

    // The device and mount point come from the TOLVA_DISK environment variable;
    // REQUIRE_LOOP_VOLUME in initTestCase checks them before they are used.
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    // Made once in initTestCase from the volume's device and kept for the whole run.
    std::unique_ptr<ExternalDisk> disk;
    // Holds the sources the tests make; init deletes and recreates it, so no test sees another's
    // files.
    QTemporaryDir folder;
    // Set by init, and set again by each test that shows the page a second time.
    customizeForm *page = nullptr;
};

void CustomizeFormTest::initTestCase()
{
    // The checks run in order and the first failure ends initTestCase, so the disk object is made
    // only after the wrapper and the volume are confirmed.
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    QVERIFY(folder.isValid());
    disk = std::make_unique<ExternalDisk>(volume.device);
    QVERIFY(app().init());
}

void CustomizeFormTest::init()
{
    // removeRecursively also deletes the folder itself, so mkpath must follow before any test
    // writes into it.
    QVERIFY(QDir(folder.path()).removeRecursively());
    QVERIFY(QDir().mkpath(folder.path()));
    // The sources are cleared before the page is shown, so the page starts with an empty list.
    setSources({});
    app().data().setTargetPath(volume.mountPoint);
    app().data().setBackupFolderName(QStringLiteral("Backup"));
    page = showCustomizePage();
    QVERIFY(page);
}

void CustomizeFormTest::cleanup()
{
    // Removes every top-level directory the tests made on the volume, such as Archive and Work,
    // but keeps lost+found. Plain files at the top level are not listed here and stay.
    setSources({});
    const QStringList made = QDir(volume.mountPoint).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : made) {
        if (name != QLatin1String("lost+found"))
            QDir(volume.mountPoint + QLatin1Char('/') + name).removeRecursively();
    }
}

customizeForm *CustomizeFormTest::showCustomizePage()
{
    // Returns whatever shownScreen finds; init stops the test with QVERIFY when that is null.
    app().showCustomizeMode();
    return shownScreen<customizeForm>();
}

// Photos holds one 3000-byte file, and notes.txt has 5000 bytes. Unchosen is in the same folder
// but never clicked, so it must stay out of the sources.
void CustomizeFormTest::addThroughTheChooser()
{
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Photos")));
    makeFile(inFolder(QStringLiteral("Photos/beach.jpg")), 3000);
    makeFile(inFolder(QStringLiteral("notes.txt")), 5000);
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Unchosen")));

    // The first step types the folder path and Return to open it, the second picks both entries,
    // and the third presses Open. allDone below checks that all three ran.
    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, folder.path()); },
        [&](QFileDialog *dialog) {
            return clickEntries(dialog, {QStringLiteral("notes.txt"), QStringLiteral("Photos")});
        },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Open); },
    };
    QVERIFY(clickChild(page, "addFilePushButton"));

    QVERIFY(steps.allDone());
    // notes.txt is clicked first, but Photos comes first here: in a comparison of UTF-16 code
    // units, 'P' (0x50) sorts before 'n' (0x6E). Both the stored keys and the list rows follow
    // that order, not the order of the clicks.
    const QStringList expected{inFolder(QStringLiteral("Photos")), inFolder(QStringLiteral("notes.txt"))};
    QCOMPARE(app().data().sources().keys(), expected);
    QCOMPARE(listedPaths(page), expected);
    // Each row waits for its own size: 3000 for the folder's single file and 5000 for the file
    // itself.
    QTRY_COMPARE(listed(page, expected.at(0))->text(1), onDiskText(expected.at(0), 3000));
    QTRY_COMPARE(listed(page, expected.at(1))->text(1), onDiskText(expected.at(1), 5000));
}

void CustomizeFormTest::cancelledChooserStillRefills()
{
    // Added behind the page's back: only a refill shows it.
    const QString source = inFolder(QStringLiteral("Music"));
    // Stored directly without going through the page, so the check below sees an empty list.
    app().addSources({source});
    QVERIFY(listedPaths(page).isEmpty());

    // Nothing is pushed, so any box that came up would show in seen; the check at the end needs it
    // empty.
    BoxAnswers answers;
    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Cancel); },
    };
    QVERIFY(clickChild(page, "addFilePushButton"));

    QVERIFY(steps.allDone());
    // After the chooser is cancelled, the source is still stored and the list is refilled from the
    // stored data, which shows the source it missed.
    QCOMPARE(app().data().sources().keys(), QStringList{source});
    QCOMPARE(listedPaths(page), QStringList{source});
    QVERIFY(answers.seen.isEmpty());
}

void CustomizeFormTest::refusedSourceIsReported()
{
    // Both folders end in "Photos", so adding b/Photos while a/Photos is a source clashes on the
    // name.
    QVERIFY(QDir().mkpath(inFolder(QStringLiteral("a/Photos"))));
    QVERIFY(QDir().mkpath(inFolder(QStringLiteral("b/Photos"))));
    app().addSources({inFolder(QStringLiteral("a/Photos"))});

    BoxAnswers answers;
    // The queued OK closes the refusal box; seen then holds its text, which is compared below.
    answers.push("okPushButton");
    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, inFolder(QStringLiteral("b"))); },
        [&](QFileDialog *dialog) { return clickEntries(dialog, {QStringLiteral("Photos")}); },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Open); },
    };
    QVERIFY(clickChild(page, "addFilePushButton"));

    QVERIFY(steps.allDone());
    QCOMPARE(answers.seen, QStringList{QStringLiteral(
                               "This source has the same name as another source in the backup list.\n"
                               "Please change the name of this folder to backup it.")});
    // The refused source is not listed; only the first Photos stays.
    QCOMPARE(listedPaths(page), QStringList{inFolder(QStringLiteral("a/Photos"))});
}

void CustomizeFormTest::removeSeveral()
{
    // Four sources. The clicks below pick Four, then One and Three with Ctrl, so removing them
    // leaves only Two.
    const QStringList sources{inFolder(QStringLiteral("One")), inFolder(QStringLiteral("Two")),
                              inFolder(QStringLiteral("Three")), inFolder(QStringLiteral("Four"))};
    setSources(sources);
    page = showCustomizePage();
    // Remove starts disabled because nothing is selected, and it is disabled again once the
    // selected rows are gone.
    QVERIFY(!page->removeFilePushButton->isEnabled());

    clickSources(page, {sources.at(3), sources.at(0), sources.at(2)});
    QVERIFY(page->removeFilePushButton->isEnabled());
    QVERIFY(clickChild(page, "removeFilePushButton"));

    QCOMPARE(app().data().sources().keys(), QStringList{sources.at(1)});
    QCOMPARE(listedPaths(page), QStringList{sources.at(1)});
    QVERIFY(!page->removeFilePushButton->isEnabled());
}

void CustomizeFormTest::removeFollowsTheSelection()
{
    const QString source = inFolder(QStringLiteral("One"));
    setSources({source, inFolder(QStringLiteral("Two"))});
    page = showCustomizePage();

    clickSources(page, {source});
    QVERIFY(page->removeFilePushButton->isEnabled());
    // A Ctrl-click on the only selected row deselects it, and Remove follows by turning disabled.
    QTest::mouseClick(page->sourceFoldersListView->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      page->sourceFoldersListView->visualItemRect(listed(page, source)).center());
    QVERIFY(!page->removeFilePushButton->isEnabled());

    // A refill, as each sized source brings, leaves nothing selected.
    clickSources(page, {source});
    QVERIFY(page->removeFilePushButton->isEnabled());
    // postEvent takes ownership of the heap event and delivers it later from the event loop, so
    // QTRY_VERIFY waits for the refill it triggers.
    QCoreApplication::postEvent(page, new SourceSizeAdvanceEvent);
    QTRY_VERIFY(!page->removeFilePushButton->isEnabled());
    QVERIFY(page->sourceFoldersListView->selectedItems().isEmpty());
}

void CustomizeFormTest::sizesReplaceTheDots()
{
    // Missing when sizing runs, so it keeps "..." until a later pass.
    const QString late = inFolder(QStringLiteral("Late"));
    // Other exists only so that removing it later starts a new sizing pass.
    const QString other = inFolder(QStringLiteral("Other"));
    setSources({late, other});
    page = showCustomizePage();
    // The first pass must be over, and its posted events handled by processEvents, before "..."
    // can show that Late stayed unsized.
    QTRY_VERIFY(!app().sourcesSizeThread().isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(listed(page, late)->text(1), QStringLiteral("..."));
    // The size column is right-aligned even while it holds the dots.
    QCOMPARE(listed(page, late)->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter));

    QVERIFY(QDir().mkpath(late + QStringLiteral("/inner")));
    makeFile(late + QStringLiteral("/a.bin"), 2048);
    // Late now holds 2048 + 1048576 = 1050624 bytes, the data size the row must come to show.
    makeFile(late + QStringLiteral("/inner/b.bin"), 1024 * 1024);
    // A new pass, which the page does not start: only its event refills.
    app().removeSource(other);
    // Right after the removal the row still shows "...", so the new size can only come from the
    // pass's event, never from removeSource itself.
    QCOMPARE(listed(page, late)->text(1), QStringLiteral("..."));
    QTRY_COMPARE(listed(page, late)->text(1), onDiskText(late, 2048 + 1024 * 1024));
    QCOMPARE(listedPaths(page), QStringList{late});
}

void CustomizeFormTest::listIsSortedWithoutHeader()
{
    // Only a-Letters is created, with one 1500-byte file. The others are listed without existing
    // on disk.
    const QStringList sources{inFolder(QStringLiteral("b-Music")), inFolder(QStringLiteral("C-Films")),
                              inFolder(QStringLiteral("a-Letters"))};
    QVERIFY(QDir().mkpath(sources.at(2)));
    makeFile(sources.at(2) + QStringLiteral("/letter.txt"), 1500);
    setSources(sources);
    page = showCustomizePage();

    QStringList sorted = sources;
    // The default sort is case-sensitive, so upper case comes first: C-Films, then a-Letters, then
    // b-Music. All three share the folder prefix, so their names decide the order.
    sorted.sort();
    QCOMPARE(listedPaths(page), sorted);
    QVERIFY(page->sourceFoldersListView->header()->isHidden());
    // The screenshot waits until the one real source shows its size, so the picture has no "..."
    // for it.
    QTRY_COMPARE(listed(page, sources.at(2))->text(1), onDiskText(sources.at(2), 1500));
    page->targetFolderNameLineEdit->setText(QStringLiteral("Letters"));
    QVERIFY(saveScreenshot(page, QStringLiteral("customize")));
}

void CustomizeFormTest::namePartIsStoredAtOnce()
{
    // init stored "Backup", which has six characters; End and six Backspaces empty the field
    // completely.
    QLineEdit *field = page->targetFolderNameLineEdit;
    QCOMPARE(field->text(), QStringLiteral("Backup"));
    QTest::keyClick(field, Qt::Key_End);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    // The stored name is an empty string, not a null one, after the last Backspace, so each edit
    // is stored as it happens.
    QVERIFY(!app().data().backupFolderName().isNull());
    QCOMPARE(app().data().backupFolderName(), QString(""));
    // Without Shift, Key_M types a lower-case "m", and that is stored at once.
    QTest::keyClick(field, Qt::Key_M);
    QCOMPARE(app().data().backupFolderName(), QStringLiteral("m"));
    QTest::keyClicks(field, QStringLiteral("ine"));
    QCOMPARE(app().data().backupFolderName(), QStringLiteral("mine"));
}

void CustomizeFormTest::emptyNamePartIsRefused()
{
    // With one source added, Backup Now cannot be refused for having no sources, so the box below
    // can only be about the empty name.
    app().addSources({inFolder(QStringLiteral("Documents"))});
    // The window must be active for the key clicks and the Return below to reach it.
    QVERIFY(QTest::qWaitForWindowActive(page));
    QLineEdit *field = page->targetFolderNameLineEdit;
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);

    // Return in the name field presses the page's default button.
    BoxAnswers answers;
    answers.push("okPushButton");
    // The Return goes to the window, and the page's default button must act on it for the box to
    // appear.
    QTest::keyClick(page->windowHandle(), Qt::Key_Return);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen,
             QStringList{QStringLiteral("Please select the name of the backup folder !")});
    // After the refusal the same customize page is still shown.
    QCOMPARE(shownScreen<customizeForm>(), page);
}

void CustomizeFormTest::languageChangeKeepsTheNamePart()
{
    // setText in init leaves the cursor at the end, so the "s" makes "Backups".
    QTest::keyClicks(page->targetFolderNameLineEdit, QStringLiteral("s"));
    QEvent languageChange(QEvent::LanguageChange);
    // The event is sent directly, as a change of language would send it; the label is translated
    // again, but the typed text and the stored name must survive.
    QCoreApplication::sendEvent(page, &languageChange);

    QCOMPARE(page->textLabel4->text(), QStringLiteral("Backup folder name:"));
    QCOMPARE(page->targetFolderNameLineEdit->text(), QStringLiteral("Backups"));
    QCOMPARE(app().data().backupFolderName(), QStringLiteral("Backups"));
}

void CustomizeFormTest::changeTarget_data()
{
    // A null chosen makes the first step click nothing and the second press Cancel.
    QTest::addColumn<QString>("chosen"); // a folder on the disk; null: cancel
    QTest::addColumn<QString>("target"); // on the disk

    QTest::newRow("a folder") << "Archive" << "Archive/";
    // Cancelling keeps the target init set; the expected value is the mount point plus "/", the
    // form in which targetPath() returns it.
    QTest::newRow("cancelled") << QString() << "";
}

void CustomizeFormTest::changeTarget()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Archive")));

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return chosen.isNull() || clickEntries(dialog, {chosen}); },
        [&](QFileDialog *dialog) {
            return clickDialogButton(dialog, chosen.isNull() ? QDialogButtonBox::Cancel
                                                             : QDialogButtonBox::Open);
        },
    };
    QVERIFY(clickChild(page, "changeTargetPushButton"));

    QVERIFY(steps.allDone());
    const QString expected = volume.mountPoint + QLatin1Char('/') + target;
    QCOMPARE(app().data().targetPath(), expected);
    // The tooltip must hold the full path, while the label only has to end with "/" and the
    // target, since the check allows the start of the path to differ.
    QCOMPARE(page->targetFolderTextLabel->toolTip(), expected);
    QVERIFY(page->targetFolderTextLabel->text().endsWith(QLatin1Char('/') + target));
}

// The source of those rows holds a file of notes and, in the folder that
// is the target before or after, an old backup.
constexpr int notesSize = 3000;
// 1048576 bytes (1 MiB), so a wrong count of the old backup is far from the 3000 bytes of notes.
constexpr int oldBackupSize = 1 << 20;

void CustomizeFormTest::sizesFollowTheTarget_data()
{
    QTest::addColumn<QString>("before"); // the target, on the disk
    QTest::addColumn<QString>("chosen"); // the new target, on the disk
    QTest::addColumn<int>("sizeBefore"); // of the source on the disk
    QTest::addColumn<int>("sizeAfter");
    // Into the source: the target moves from the disk root into Work/Backups, so Work drops from
    // 3000 + 1048576 = 1051576 bytes to 3000. Out of the source is the reverse.
    QTest::newRow("into the source") << "" << "Work/Backups" << notesSize + oldBackupSize << notesSize;
    QTest::newRow("out of the source") << "Work/Backups" << "Archive" << notesSize << notesSize + oldBackupSize;
}

// The sizing never counts the target folder: a source that holds the old or
// the new target is sized again, the others keep their sizes.
void CustomizeFormTest::sizesFollowTheTarget()
{
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    QFETCH(int, sizeBefore);
    QFETCH(int, sizeAfter);
    // Work is made on the volume itself, so it can be both a source and the place of the target;
    // Other lives in the temporary folder, away from both targets.
    const QString disk = volume.mountPoint + QLatin1Char('/');
    const QString work = disk + QStringLiteral("Work");
    const QString other = inFolder(QStringLiteral("Other"));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/Backups")));
    QVERIFY(QDir().mkpath(disk + QStringLiteral("Archive")));
    QVERIFY(QDir().mkpath(other));
    makeFile(work + QStringLiteral("/notes.txt"), notesSize);
    makeFile(work + QStringLiteral("/Backups/old.bin"), oldBackupSize);
    makeFile(other + QStringLiteral("/letter.txt"), 5000);
    setSources({work, other});
    // Where no source would be accepted, but a target may be chosen.
    app().setTargetPath(disk + before);
    page = showCustomizePage();
    QTRY_COMPARE(listed(page, work)->text(1), onDiskText(work, sizeBefore));
    // Both sizes must be shown before the change, so what happens after it can only come from the
    // new target.
    QTRY_COMPARE(listed(page, other)->text(1), onDiskText(other, 5000));

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, disk + chosen); },
    };
    QVERIFY(clickChild(page, "changeTargetPushButton"));

    QVERIFY(steps.allDone());
    // The typed path is stored with a trailing "/".
    QCOMPARE(app().data().targetPath(), disk + chosen + QLatin1Char('/'));
    QTRY_COMPARE(listed(page, work)->text(1), onDiskText(work, sizeAfter));
    // Waits up to 10 seconds for any pass to end, so the sizes read below are final and Other is
    // shown to have kept its 5000 bytes.
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(10000)));
    QCOMPARE(app().data().sources().value(work).size, quint64(sizeAfter));
    QCOMPARE(app().data().sources().value(other).size, quint64(5000));
}

void CustomizeFormTest::tabOrder()
{
    QVERIFY(QTest::qWaitForWindowActive(page));
    // On first show the focus is on Backup Now.
    QCOMPARE(QApplication::focusWidget(), page->backupNowPushButton);

    // The Quit button never takes the focus, the list only by a click, and
    // Remove not while disabled.
    QStringList visited;
    // Five Tabs lead back to the start, so the focus chain has exactly these five stops and wraps
    // after Back (normalPushButton).
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(page->windowHandle(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("targetFolderNameLineEdit"),
                                   QStringLiteral("changeTargetPushButton"),
                                   QStringLiteral("addFilePushButton"),
                                   QStringLiteral("normalPushButton"),
                                   QStringLiteral("backupNowPushButton")}));

    // A click on the list's viewport is what gives the list the focus.
    QTest::mouseClick(page->sourceFoldersListView->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), page->sourceFoldersListView);
}

void CustomizeFormTest::buttons_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("mainShown");

    // Back opens the main page with no box; Backup Now with no sources shows the alert, answered
    // with OK; Quit is answered No. Neither of the last two leaves the customize page.
    QTest::newRow("Back") << QByteArray("normalPushButton") << QByteArray() << QString() << true;
    QTest::newRow("Backup Now") << QByteArray("backupNowPushButton") << QByteArray("okPushButton")
                                << "Please select at least one file you want to backup !" << false;
    QTest::newRow("Quit") << QByteArray("quitPushButton") << QByteArray("noPushButton")
                          << "Are you sure you want to quit?\nIf you quit the program now,\n"
                             "your data will not be saved."
                          << false;
}

void CustomizeFormTest::buttons()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, mainShown);

    BoxAnswers answers;
    // An empty answer queues nothing, and the expected list of seen texts is then empty too.
    if (!answer.isEmpty())
        answers.push(answer.constData());
    QVERIFY(clickChild(page, button.constData()));

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen, message.isNull() ? QStringList() : QStringList{message});
    // The main page must be shown exactly when mainShown is true, and the customize page must
    // still be the same object exactly when it is false.
    QCOMPARE(shownScreen<mainForm>() != nullptr, mainShown);
    QCOMPARE(shownScreen<customizeForm>() == page, !mainShown);
}

TOLVA_UI_TEST_MAIN(CustomizeFormTest)
#include "tst_customizeform.moc"
