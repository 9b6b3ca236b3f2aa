// Choosing what to delete on a full target: the proposal of the oldest
// backups and the page where the user ticks others.

#include "targetfulltesting.h"
#include "uitestmain.h"

#include "mainform.h"
#include "targetfulldeletecustomform.h"
#include "targetfulldeleteform.h"

#include <QUrl>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// The three folders share one name part and differ by date, so the lists below show them in this
// order, oldest first.
const QString oldest = QStringLiteral("2020-01-01-MyBackup-01");
const QString older = QStringLiteral("2020-03-15-MyBackup-02");
const QString newest = QStringLiteral("2021-06-30-MyBackup-01");

} // namespace

// Every slot drives the one application instance through app(); disk is started once in
// initTestCase and reset before each test, so old backups written by one test never reach the
// next.
class TargetFullChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void proposalListsTheOldest();
    void proposalButtons_data();
    void proposalButtons();
    void customTotalsFollowTheTicks();
    void customDeleteNeedsMoreThanTheShortfall_data();
    void customDeleteNeedsMoreThanTheShortfall();
    void customBackProposesAgain();
    void customCancelKeepsTheChoice();
    void customBrowseOpensTheTarget();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    // Old backups of 3, 2 and 1 MiB, and another name part's folder; the
    // sources lack missing bytes of the room now free.
    void fillTarget(qint64 missing);
    targetFullDeleteForm *openProposal();
    targetFullDeleteCustomForm *openCustom();

    FullTarget disk;
};

// Without the wrapper or a loop volume the whole class stops here, before any backup is started.
void TargetFullChoiceTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(disk.volume);
    QVERIFY(disk.start());
}

void TargetFullChoiceTest::init()
{
    QVERIFY(disk.reset());
}

// The fourth folder's name part is Other, so no list in these tests shows it, though its date is
// the earliest. The sources' size is set last, from the room left after all four folders are
// written. With 10 MiB free then and missing = 4 MiB, the sources take 14 MiB.
void TargetFullChoiceTest::fillTarget(qint64 missing)
{
    QVERIFY(writeFile(disk.oldBackup(oldest) + QStringLiteral("/a"), 3 * MiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(older) + QStringLiteral("/a"), 2 * MiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(newest) + QStringLiteral("/a"), 1 * MiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(QStringLiteral("2019-01-01-Other-01/a")), MiB, Fill::Data));
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + missing, Fill::Data));
}

// qWaitFor keeps the event loop running until the proposal is shown or its default timeout passes;
// on timeout the null return makes the caller's QVERIFY fail.
targetFullDeleteForm *TargetFullChoiceTest::openProposal()
{
    app().backupNow();
    if (!QTest::qWaitFor([] { return shownScreen<targetFullDeleteForm>() != nullptr; }))
        return nullptr;
    return shownScreen<targetFullDeleteForm>();
}

// Returns whatever custom page is shown after the click; every caller checks it for null.
targetFullDeleteCustomForm *TargetFullChoiceTest::openCustom()
{
    targetFullDeleteForm *proposal = openProposal();
    if (!clickChild(proposal, "customizePushButton"))
        return nullptr;
    return shownScreen<targetFullDeleteCustomForm>();
}

void TargetFullChoiceTest::proposalListsTheOldest()
{
    // 4 MiB missing: the two oldest cover it, the third is not needed.
    fillTarget(4 * MiB);
    targetFullDeleteForm *page = openProposal();
    QVERIFY(page);
    QTreeWidget *list = page->oldBackupsListView;
    QCOMPARE(rowTexts(list, 0), (QStringList{oldest, older}));
    // Sizes of 3 and 2 MiB are shown as 3.0 MB and 2.0 MB.
    QCOMPARE(rowTexts(list, 1), (QStringList{QStringLiteral("3.0 MB"), QStringLiteral("2.0 MB")}));
    // Quit stays available while the proposal waits for an answer.
    QVERIFY(app().quitCommand()->isEnabled());
    QVERIFY(saveScreenshot(page, QStringLiteral("delete-proposal")));
}

void TargetFullChoiceTest::proposalButtons_data()
{
    // Each row names the button to click by its object name, and the class name of the page that
    // must be current and visible afterwards.
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("nextPage");
    QTest::newRow("Customize") << QByteArray("customizePushButton")
                               << QByteArray("targetFullDeleteCustomForm");
    QTest::newRow("Cancel") << QByteArray("cancelPushButton") << QByteArray("mainForm");
}

void TargetFullChoiceTest::proposalButtons()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, nextPage);
    fillTarget(4 * MiB);
    targetFullDeleteForm *page = openProposal();
    QVERIFY(clickChild(page, button.constData()));
    // The proposal must be hidden, not merely covered by the next page.
    QVERIFY(!page->isVisible());
    QCOMPARE(QByteArray(app().currentPage()->metaObject()->className()), nextPage);
    QVERIFY(app().currentPage()->isVisible());
}

// The custom page lists all three folders of this name part, and the space to free is the 4 MiB
// from fillTarget.
void TargetFullChoiceTest::customTotalsFollowTheTicks()
{
    fillTarget(4 * MiB);
    targetFullDeleteCustomForm *page = openCustom();
    QVERIFY(page);
    QTreeWidget *list = page->oldBackupsListView;
    QCOMPARE(rowTexts(list, 0), (QStringList{oldest, older, newest}));
    QCOMPARE(rowTexts(list, 1),
             (QStringList{QStringLiteral("3.0 MB"), QStringLiteral("2.0 MB"), QStringLiteral("1.0 MB")}));
    QCOMPARE(page->spaceToFreeTextLabel->text(), QStringLiteral("4.0 MB"));

    struct Step
    {
        QString row;
        bool onTheBox; // else on the name beside it, which toggles nothing
        bool ticked;
        const char *total;
        bool deleteEnabled;
    };
    // Traced: the proposal ticks 3 + 2 = 5; unticking oldest leaves 2; a click on newest's name
    // changes nothing; ticking newest gives 3; ticking oldest gives 6; unticking older leaves 3 +
    // 1 = 4, equal to the space to free, which does not enable Delete.
    const Step steps[] = {
        {QString(), true, false, "5.0 MB", true}, // as opened: the proposal
        {oldest, true, false, "2.0 MB", false},
        {newest, false, false, "2.0 MB", false},
        {newest, true, true, "3.0 MB", false},
        {oldest, true, true, "6.0 MB", true},
        {older, true, false, "4.0 MB", false}, // exactly the space to free
    };
    for (const Step &step : steps) {
        if (!step.row.isNull()) {
            QTreeWidgetItem *row = rowNamed(list, step.row);
            QVERIFY(row);
            if (step.onTheBox)
                clickCheckBox(list, row);
            else
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(row).center());
            QCOMPARE(row->checkState(0) == Qt::Checked, step.ticked);
            // A tick must reach the candidates in the application's data, not only the widget's
            // check state.
            QCOMPARE(app().data().deleteCandidates()[step.row].selected, step.ticked);
        }
        QCOMPARE(page->freedSpaceTextLabel->text(), QLatin1String(step.total));
        QCOMPARE(page->deletePushButton->isEnabled(), step.deleteEnabled);
    }

    // Below the rows: no row, nothing changes.
    const QMap<QString, DeleteCandidate> before = app().data().deleteCandidates();
    // Five pixels above the bottom of the viewport, well below the three rows, so the click hits
    // no item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, list->viewport()->height() - 5));
    for (const QString &name : before.keys())
        QCOMPARE(app().data().deleteCandidates()[name].selected, before[name].selected);
    QCOMPARE(page->freedSpaceTextLabel->text(), QStringLiteral("4.0 MB"));

    // Ticking older again brings the total to 6.0 MB with Delete enabled for the screenshot.
    clickCheckBox(list, rowNamed(list, older));
    QVERIFY(saveScreenshot(page, QStringLiteral("delete-custom")));
}

void TargetFullChoiceTest::customDeleteNeedsMoreThanTheShortfall_data()
{
    // less is taken from the shortfall. At 0 the proposal frees exactly the shortfall and Delete
    // stays off; at 1 it frees one byte more and Delete is on.
    QTest::addColumn<qint64>("less");
    QTest::addColumn<bool>("deleteEnabled");
    // The two oldest, 5 MiB of data, are proposed in both cases; the
    // shortfall is what they take on the disk, or a byte less.
    QTest::newRow("exactly enough") << qint64(0) << false;
    QTest::newRow("one byte more") << qint64(1) << true;
}

void TargetFullChoiceTest::customDeleteNeedsMoreThanTheShortfall()
{
    QFETCH(qint64, less);
    QFETCH(bool, deleteEnabled);
    fillTarget(0);
    // Waits up to 30 s for the sources' own measurement to finish, so the sizes set by hand below
    // are the ones that count.
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(30000)));
    const qint64 twoOldest = qint64(diskUsageOf(disk.oldBackup(oldest)) + diskUsageOf(disk.oldBackup(older)));
    // The sources' size that leaves exactly that shortfall, beside what the
    // backup folder takes.
    app().data().setSourceSize(disk.sources, 0);
    const qint64 backupFolder = qint64(app().data().neededSpace());
    app().data().setSourceSize(disk.sources,
                               quint64(qint64(app().data().freeSpace()) + twoOldest - less - backupFolder));
    QCOMPARE(disk.shortfall(), twoOldest - less);
    targetFullDeleteCustomForm *page = openCustom();
    QVERIFY(page);
    // The label counts the 5 MiB of data, not the larger disk usage the shortfall was built from.
    QCOMPARE(page->freedSpaceTextLabel->text(), QStringLiteral("5.0 MB"));
    QCOMPARE(page->deletePushButton->isEnabled(), deleteEnabled);

    if (!deleteEnabled) {
        // Neither a click nor Return starts a deletion; one more folder does.
        QTest::mouseClick(page->deletePushButton, Qt::LeftButton);
        QTest::keyClick(page, Qt::Key_Return);
        QCOMPARE(app().currentPage(), page);
        // Adding newest's 1 MiB puts the total above the shortfall.
        clickCheckBox(page->oldBackupsListView, rowNamed(page->oldBackupsListView, newest));
        QVERIFY(page->deletePushButton->isEnabled());
    }
}

// The custom ticks drop oldest and add newest. Back must restore the proposal in the data as well
// as on screen, and a second Customize shows the proposal's ticks again.
void TargetFullChoiceTest::customBackProposesAgain()
{
    fillTarget(4 * MiB);
    targetFullDeleteCustomForm *custom = openCustom();
    QVERIFY(custom);
    clickCheckBox(custom->oldBackupsListView, rowNamed(custom->oldBackupsListView, oldest));
    clickCheckBox(custom->oldBackupsListView, rowNamed(custom->oldBackupsListView, newest));
    QVERIFY(app().data().deleteCandidates()[newest].selected);

    QVERIFY(clickChild(custom, "backPushButton"));
    auto *proposal = shownScreen<targetFullDeleteForm>();
    QVERIFY(proposal);
    QCOMPARE(rowTexts(proposal->oldBackupsListView, 0), (QStringList{oldest, older}));
    QVERIFY(app().data().deleteCandidates()[oldest].selected);
    QVERIFY(!app().data().deleteCandidates()[newest].selected);

    QVERIFY(clickChild(proposal, "customizePushButton"));
    custom = shownScreen<targetFullDeleteCustomForm>();
    QVERIFY(custom);
    QTreeWidget *list = custom->oldBackupsListView;
    QCOMPARE(rowNamed(list, oldest)->checkState(0), Qt::Checked);
    QCOMPARE(rowNamed(list, older)->checkState(0), Qt::Checked);
    QCOMPARE(rowNamed(list, newest)->checkState(0), Qt::Unchecked);
}

// Unlike Back, Cancel leaves the custom ticks in the data.
void TargetFullChoiceTest::customCancelKeepsTheChoice()
{
    fillTarget(4 * MiB);
    targetFullDeleteCustomForm *page = openCustom();
    QVERIFY(page);
    clickCheckBox(page->oldBackupsListView, rowNamed(page->oldBackupsListView, newest));
    QVERIFY(clickChild(page, "cancelPushButton"));
    QVERIFY(shownScreen<mainForm>());
    QVERIFY(app().data().deleteCandidates()[newest].selected);
}

void TargetFullChoiceTest::customBrowseOpensTheTarget()
{
    // The desktop's opener, as a stub that writes down its arguments.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("opened"));
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The stub writes the argument count, then each argument, to a .part file and renames it.
        // The record therefore only appears once it is complete.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + QFile::encodeName(record)
                     + ".part\"\nmv \"" + QFile::encodeName(record) + ".part\" \""
                     + QFile::encodeName(record) + "\"\n");
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // Putting the stub's folder first on PATH makes it the xdg-open that is found.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // The guard restores PATH even when a check below returns early.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    fillTarget(4 * MiB);
    targetFullDeleteCustomForm *page = openCustom();
    QVERIFY(page);
    QVERIFY(clickChild(page, "browsePushButton"));
    QVERIFY(shownScreen<mainForm>());

    // The opener runs as its own process, so the record can appear after the click has returned.
    QTRY_VERIFY(QFileInfo::exists(record));
    QFile opened(record);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(opened.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("1")); // one argument, spaces and all
    // The single argument is a URL whose local path is the target.
    QCOMPARE(QUrl(lines[1]).toLocalFile(), disk.target);
}

TOLVA_UI_TEST_MAIN(TargetFullChoiceTest)
#include "tst_targetfullchoice.moc"
