// The main page: what it says about the sources, the target and the next
// backup folder, and where its buttons and keys lead.

// First: umockdev pulls in GLib, which clashes with Qt's keywords.
#include "externaldisk.h"

#include "customizeform.h"
#include "embeddedimages.h"
#include "events.h"
#include "loopvolumes.h"
#include "mainform.h"
#include "screentesting.h"
#include "uitestmain.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace {

// QImage equality compares size, format and every pixel, so the label must show exactly the
// embedded picture named.
bool samePicture(const QLabel *label, const char *name)
{
    return label->pixmap().toImage() == loadPixmap(QString::fromLatin1(name)).toImage();
}

} // namespace

// init only resets the target and the name part and shows no page; each test sets its data first
// and then calls showMainPage, so the labels reflect that data.
class MainFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheSources_data();
    void showsTheSources();
    void showsTheTargetFolderName_data();
    void showsTheTargetFolderName();
    void showsTheNextBackupFolderName();
    void workerEvents();
    void noWidgetTakesTheFocus();
    void buttonsAndKeys_data();
    void buttonsAndKeys();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    mainForm *showMainPage();

    // Read from TOLVA_DISK and checked by REQUIRE_LOOP_VOLUME in initTestCase.
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
    // Only its path is used: the sources are named inside it but never created.
    QTemporaryDir folder;
};

void MainFormTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    QVERIFY(folder.isValid());
    disk = std::make_unique<ExternalDisk>(volume.device);
    QVERIFY(app().init());
}

void MainFormTest::init()
{
    app().data().setTargetPath(volume.mountPoint);
    app().data().setBackupFolderName(QStringLiteral("Backup"));
}

void MainFormTest::cleanup()
{
    // Clears the sources after each test; nothing made on the volume is removed here, so tests
    // that make folders there remove them themselves.
    setSources({});
}

mainForm *MainFormTest::showMainPage()
{
    app().showNormalMode();
    return shownScreen<mainForm>();
}

void MainFormTest::showsTheSources_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");

    // One folder or one file shows its last path part with folder.png; two sources show "Multiple
    // sources" with folders.png; no source shows an empty name.
    QTest::newRow("one folder") << QStringList{QStringLiteral("/Documents")} << "Documents"
                                << "folder.png";
    QTest::newRow("one file") << QStringList{QStringLiteral("/notes.txt")} << "notes.txt"
                              << "folder.png";
    QTest::newRow("several") << QStringList{QStringLiteral("/Documents"), QStringLiteral("/Music")}
                             << "Multiple sources" << "folders.png";
    QTest::newRow("none") << QStringList() << "" << "folder.png";
}

void MainFormTest::showsTheSources()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QStringList paths;
    // The rows give paths such as "/Documents", which are joined to the temporary folder's path to
    // make absolute paths.
    for (const QString &source : sources)
        paths << folder.path() + source;
    setSources(paths);

    mainForm *page = showMainPage();
    QVERIFY(page);
    QCOMPARE(page->sourceFolderTextLabel->text(), name);
    QVERIFY(samePicture(page->sourcePixmapLabel, qPrintable(picture)));
    // Only the single Documents row and the several-sources row save screenshots, named "main" and
    // "main-multiple".
    if (sources.size() == 1 && name == QLatin1String("Documents"))
        QVERIFY(saveScreenshot(page, QStringLiteral("main")));
    if (sources.size() > 1)
        QVERIFY(saveScreenshot(page, QStringLiteral("main-multiple")));
}

void MainFormTest::showsTheTargetFolderName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");

    // The name is the last non-empty part of the path: "/x/Backup/Archive/" gives "Archive", and
    // both "/" and "" give nothing.
    QTest::newRow("a folder in a folder") << "/x/Backup/Archive/" << "Archive";
    QTest::newRow("a volume") << "/media/Backup/" << "Backup";
    QTest::newRow("the root") << "/" << "";
    QTest::newRow("none") << "" << "";
}

void MainFormTest::showsTheTargetFolderName()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    app().data().setTargetPath(target);

    mainForm *page = showMainPage();
    QVERIFY(page);
    QCOMPARE(page->targetFolderTextLabel->text(), name);
}

void MainFormTest::showsTheNextBackupFolderName()
{
    // A backup of today is there already: the next one takes the next number.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // A folder named with today's ISO date plus "Backup01" already exists on the volume, so the
    // next name must end in "02".
    const QString existing = today + QStringLiteral("Backup01");
    QVERIFY(QDir(volume.mountPoint).mkdir(existing));

    mainForm *page = showMainPage();
    // Removed right after the page is shown and before any check, so a failing check cannot leave
    // the folder behind for the tests that follow.
    QDir(volume.mountPoint).rmdir(existing);
    QVERIFY(page);
    QCOMPARE(page->targetFolderNameTextLabel->text(), today + QStringLiteral("Backup02"));
}

void MainFormTest::workerEvents()
{
    setSources({folder.path() + QStringLiteral("/Documents")});
    mainForm *page = showMainPage();
    QVERIFY(page);
    const QString before = page->sourceFolderTextLabel->text();

    SourceSizeAdvanceEvent sized;
    // The page accepts the size-advance event, but its label must not change.
    QVERIFY(QCoreApplication::sendEvent(page, &sized));
    QCOMPARE(page->sourceFolderTextLabel->text(), before);
    // Not this page's event: the answer is the base screen's.
    SourceSizeDoneEvent done;
    // A plain base screen with no parents gives the reference answer for an event this page does
    // not handle itself.
    tolvadialog base(nullptr, nullptr);
    QCOMPARE(QCoreApplication::sendEvent(page, &done), QCoreApplication::sendEvent(&base, &done));
    QCOMPARE(page->sourceFolderTextLabel->text(), before);
}

void MainFormTest::noWidgetTakesTheFocus()
{
    mainForm *page = showMainPage();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowActive(page));

    BoxAnswers answers;
    // Queued for the no-source alert that the Backup Now click brings up.
    answers.push("okPushButton");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(page->windowHandle(), Qt::Key_Tab);
    // Three Tabs leave no widget in focus, nor does a click on the frame or the button afterwards.
    QVERIFY(!page->focusWidget());
    QTest::mouseClick(page->mainFrame, Qt::LeftButton);
    QVERIFY(clickChild(page, "backupNowPushButton")); // answered with OK
    QVERIFY(answers.allAnswered());
    QVERIFY(!page->focusWidget());
}

void MainFormTest::buttonsAndKeys_data()
{
    QTest::addColumn<QByteArray>("button"); // empty: a key instead
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("customizeShown");

    const QString noSource = QStringLiteral("Please select at least one file you want to backup !");
    // key is 0 for rows that click a button. Return and Enter must act like Backup Now, so with no
    // sources each shows the same alert, answered with OK.
    QTest::newRow("OK") << QByteArray("backupNowPushButton") << 0 << QByteArray("okPushButton")
                        << noSource << false;
    QTest::newRow("Return") << QByteArray() << int(Qt::Key_Return) << QByteArray("okPushButton")
                            << noSource << false;
    QTest::newRow("Enter") << QByteArray() << int(Qt::Key_Enter) << QByteArray("okPushButton")
                           << noSource << false;
    QTest::newRow("Customize") << QByteArray("configurePushButton") << 0 << QByteArray()
                               << QString() << true;
    QTest::newRow("Quit") << QByteArray("quitPushButton") << 0 << QByteArray("noPushButton")
                          << "Are you sure you want to quit?\nIf you quit the program now,\n"
                             "your data will not be saved."
                          << false;
}

void MainFormTest::buttonsAndKeys()
{
    QFETCH(QByteArray, button);
    QFETCH(int, key);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, customizeShown);
    mainForm *page = showMainPage();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowActive(page));

    BoxAnswers answers;
    if (!answer.isEmpty())
        answers.push(answer.constData());
    if (button.isEmpty()) {
        // The Enter key is sent with KeypadModifier, as the keypad's Enter key arrives.
        const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(page->windowHandle(), Qt::Key(key), modifiers);
    }
    else
        QVERIFY(clickChild(page, button.constData()));

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen, message.isNull() ? QStringList() : QStringList{message});
    // The customize page must be shown only after Customize; otherwise the same main page must
    // still be shown.
    QCOMPARE(shownScreen<customizeForm>() != nullptr, customizeShown);
    QCOMPARE(shownScreen<mainForm>() == page, !customizeShown);
}

TOLVA_UI_TEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
