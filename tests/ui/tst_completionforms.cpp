// The pages a backup ends on, reached by real copies to the external loop
// volume: success, completed with errors, and the report of every item that
// failed; Quit on them ends the program without a question.

#include "backuptesting.h"

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "errorreportform.h"
#include "screentesting.h"
#include "uitestmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Compared exactly, markup and line breaks included.
const char successText[] =
    "<b>Backup successfully completed. </b><br>\n<br>\n<br>\nClick Quit to close Tolva Backup.<br>\n"
    "<br>\nEach time you need to backup files, press Ctrl + s from your desktop or click Tolva "
    "desktop icon.";
const char errorsText[] =
    "<b>Backup completed with some errors.<br>\nClick Check report to see the list of "
    "errors.</b><br>\n<br>\nClick Quit to close Tolva Backup.<br>\n<br>\nEach time you need to "
    "backup files, press Ctrl + s from your desktop or click Tolva desktop icon.";

QString labelText(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label yields a text that names it, so the comparison fails with that name instead
    // of dereferencing null.
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

void clickItem(QTreeWidget *list, QTreeWidgetItem *item)
{
    // Clicks the centre of the item's rectangle in viewport coordinates, so the item has to be
    // visible.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
}

} // namespace

class CompletionFormsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void successPage();
    void completedWithErrorsPage();
    void reportListsEveryFailedItem();
    void selectionMovesTheDescription_data();
    void selectionMovesTheDescription();
    void reportAgainAfterBack();
    void quitEndsAtOnce_data();
    void quitEndsAtOnce();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    QString source(const char *name) const { return sourceDir.filePath(QLatin1String(name)); }
    // Runs a real backup of sources and returns the page it ended on.
    tolvadialog *backUp(const QStringList &sources);
    // Three sources: "notes" copies whole, "gone" is never created, and huge.bin cannot fit on the
    // volume.
    tolvadialog *backUpWithFailures();
    // Returns null when the button is not found or no report screen is shown.
    errorReportForm *openReport(tolvadialog *errorsPage);

    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
    QTemporaryDir sourceDir;
    // The failures of backUpWithFailures(), by path.
    QMap<QString, QString> expectedErrors;
};

void CompletionFormsTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    disk = startOnExternalTarget(app(), volume);
    QVERIFY(disk);

    QVERIFY(sourceDir.isValid());
    // Written once for every test. The nested file checks that folders are copied recursively.
    QVERIFY(writeFile(source("notes/today.txt"), fileContents(3000)));
    QVERIFY(writeFile(source("notes/plans/next.txt"), fileContents(70000)));
    // More than the whole volume holds: its copy runs out of room.
    QVERIFY(writeFile(source("huge.bin"), qint64(64) << 20, Fill::Data));
    // A QMap keeps its keys sorted, so source("gone") comes before source("huge.bin"). The tests
    // expect the report's rows in that same order.
    expectedErrors.insert(source("gone"), QStringLiteral("Source folder moved or inexistant."));
    expectedErrors.insert(source("huge.bin"),
                          QStringLiteral("Could not write file: No space left on device"));
}

void CompletionFormsTest::init()
{
    // Each backup then starts from the main page with no backup folder left, so value(0) below is
    // the one just made.
    backToMainPage(app());
    removeBackupFolders(app());
}

tolvadialog *CompletionFormsTest::backUp(const QStringList &sources)
{
    useSources(app(), sources);
    // Straight to the copy: the space test would send the failing backup
    // to the target-full road.
    app().showCopyInProgressMode();
    // Polls for up to 60000 ms for either end page. A timeout returns null, and the test fails on
    // its QVERIFY instead of hanging.
    tolvadialog *end = nullptr;
    const auto ended = [&] {
        end = shownScreen<completeSuccessForm>();
        if (!end)
            end = shownScreen<completeWithErrorsForm>();
        return end != nullptr;
    };
    if (!QTest::qWaitFor(ended, 60000))
        return nullptr;
    return end;
}

tolvadialog *CompletionFormsTest::backUpWithFailures()
{
    return backUp({source("notes"), source("gone"), source("huge.bin")});
}

errorReportForm *CompletionFormsTest::openReport(tolvadialog *errorsPage)
{
    if (!clickChild(errorsPage, "checkReportPushButton"))
        return nullptr;
    return shownScreen<errorReportForm>();
}

void CompletionFormsTest::successPage()
{
    // qobject_cast gives null if the backup ended on the errors page instead.
    auto *page = qobject_cast<completeSuccessForm *>(backUp({source("notes")}));
    QVERIFY(page);
    QCOMPARE(labelText(page, "completeWithErrorsTextLabel"), QLatin1String(successText));
    QVERIFY(page->quitPushButton->isDefault());
    QVERIFY(app().quitCommand()->isEnabled());
    QVERIFY(QFileInfo::exists(app().data().targetPath() + backupFolders(app()).value(0)
                              + QLatin1String("/notes/plans/next.txt")));
    QVERIFY(saveScreenshot(page, QStringLiteral("complete-success")));
}

void CompletionFormsTest::completedWithErrorsPage()
{
    auto *page = qobject_cast<completeWithErrorsForm *>(backUpWithFailures());
    QVERIFY(page);
    QCOMPARE(labelText(page, "completeWithErrorsTextLabel"), QLatin1String(errorsText));
    QVERIFY(page->quitPushButton->isDefault());
    QVERIFY(!page->checkReportPushButton->isDefault());
    QVERIFY(app().quitCommand()->isEnabled());
    // An exact match, so an extra failure, such as a file of "notes", fails the test.
    QCOMPARE(app().data().copyErrors(), expectedErrors);
    QVERIFY(saveScreenshot(page, QStringLiteral("complete-errors")));
}

void CompletionFormsTest::reportListsEveryFailedItem()
{
    errorReportForm *report = openReport(backUpWithFailures());
    QVERIFY(report);
    QTreeWidget *list = report->copyErrorFileListView;
    QVERIFY(list->isHeaderHidden());
    QCOMPARE(list->topLevelItemCount(), expectedErrors.size());

    // Opened on the first path, selected, with its message.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QVERIFY(list->currentItem()->isSelected());
    // first() is the value of the smallest key, the same path as row 0.
    QCOMPARE(labelText(report, "errorDescriptionTextLabel"), expectedErrors.first());
    QVERIFY(saveScreenshot(report, QStringLiteral("error-report")));

    int row = 0;
    // Walks the map's keys and the rows together, so the rows have to appear in key order.
    for (auto it = expectedErrors.cbegin(); it != expectedErrors.cend(); ++it, ++row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        QCOMPARE(item->text(0), it.key());
        clickItem(list, item);
        QCOMPARE(labelText(report, "errorDescriptionTextLabel"), it.value());
    }
}

void CompletionFormsTest::selectionMovesTheDescription_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("shownRow");
    QTest::newRow("click on the second path") << QStringLiteral("click second") << 1;
    QTest::newRow("arrow down") << QStringLiteral("down") << 1;
    QTest::newRow("arrow down, then up") << QStringLiteral("down up") << 0;
    // Clicks 5 px above the bottom of the viewport, below the paths, where the description of row
    // 0 must stay.
    QTest::newRow("click below the paths") << QStringLiteral("click empty") << 0;
}

void CompletionFormsTest::selectionMovesTheDescription()
{
    QFETCH(QString, action);
    QFETCH(int, shownRow);
    errorReportForm *report = openReport(backUpWithFailures());
    QVERIFY(report);
    QTreeWidget *list = report->copyErrorFileListView;

    // Each word is one step. The first word tells a click from key presses.
    const QStringList steps = action.split(QLatin1Char(' '));
    if (steps.first() == QLatin1String("click")) {
        if (steps.last() == QLatin1String("second"))
            clickItem(list, list->topLevelItem(1));
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(100, list->viewport()->height() - 5));
    } else {
        for (const QString &step : steps)
            QTest::keyClick(list, step == QLatin1String("down") ? Qt::Key_Down : Qt::Key_Up);
    }
    // The expected text is looked up by the path in the row, not by a fixed position.
    const QString path = list->topLevelItem(shownRow)->text(0);
    QCOMPARE(labelText(report, "errorDescriptionTextLabel"), expectedErrors.value(path));
}

void CompletionFormsTest::reportAgainAfterBack()
{
    errorReportForm *report = openReport(backUpWithFailures());
    QVERIFY(report);
    // Moves the selection to row 1 before going back. The reopened report must start at row 0
    // again.
    clickItem(report->copyErrorFileListView, report->copyErrorFileListView->topLevelItem(1));
    QVERIFY(clickChild(report, "backPushButton"));
    auto *errorsPage = shownScreen<completeWithErrorsForm>();
    QVERIFY(errorsPage);

    report = openReport(errorsPage);
    QVERIFY(report);
    QTreeWidget *list = report->copyErrorFileListView;
    QStringList paths;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        paths << list->topLevelItem(i)->text(0);
    QCOMPARE(paths, expectedErrors.keys());
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QCOMPARE(labelText(report, "errorDescriptionTextLabel"), expectedErrors.first());
}

void CompletionFormsTest::quitEndsAtOnce_data()
{
    QTest::addColumn<bool>("withErrors");
    QTest::addColumn<bool>("returnKey");
    QTest::newRow("success, Quit clicked") << false << false;
    QTest::newRow("success, Return") << false << true;
    QTest::newRow("with errors, Quit clicked") << true << false;
    QTest::newRow("with errors, Return") << true << true;
}

void CompletionFormsTest::quitEndsAtOnce()
{
    QFETCH(bool, withErrors);
    QFETCH(bool, returnKey);
    // A guarded pointer, so the queued lambda is not run once the page is deleted.
    QPointer<tolvadialog> page =
        withErrors ? backUpWithFailures() : backUp({source("notes")});
    QVERIFY(page);

    // A question would get No, and the program would go on.
    BoxAnswers answers;
    // Any message box would get No and leave the program running. An empty `seen` list shows that
    // none appeared.
    answers.push("noPushButton");
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // After 20000 ms the loop ends with code 1, which fails the check below instead of hanging.
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    giveUp.start(20000);
    // Queued with a zero delay, so the key or click runs inside the event loop that exec() starts
    // below.
    QTimer::singleShot(0, page, [page, returnKey] {
        if (returnKey)
            QTest::keyClick(page, Qt::Key_Return);
        else
            clickChild(page, "quitPushButton");
    });

    // Exit code 0 and one aboutToQuit together show that Quit ended the program through a normal
    // quit.
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QVERIFY(answers.seen.isEmpty());
}

TOLVA_UI_TEST_MAIN(CompletionFormsTest)
#include "tst_completionforms.moc"
