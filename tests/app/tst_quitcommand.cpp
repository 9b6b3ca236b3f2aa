// The Quit command (Ctrl+Q on every screen) and quit(): ignored during
// start-up and while its own question is open, a question otherwise, none
// after a finished backup; disabled while a copy or a deletion runs. A
// confirmed Quit over the preparing box ends the program there.

#include "externaldisk.h"
#include "gatedfolder.h"
#include "loopvolumes.h"
#include "mainform.h"
#include "screentesting.h"
#include "testfiles.h"
#include "uitestmain.h"

#include <functional>

class QuitCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ignoredDuringStartUp();
    void answers_data();
    void answers();
    void ignoredWhileItsQuestionIsOpen();
    void worksOverAnotherBox();
    void endsOverThePreparingBox_data();
    void endsOverThePreparingBox();
    void enabledAlongTheRoads_data();
    void enabledAlongTheRoads();
    void noQuestionAfterAFinishedBackup();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    void pressQuit(QWidget *screen) { QTest::keyClick(screen, Qt::Key_Q, Qt::ControlModifier); }
    // A page the user can type on: shown and active.
    void show(void (BackupApplication::*mode)())
    {
        (app().*mode)();
        QVERIFY(QTest::qWaitForWindowActive(app().currentPage()));
    }
    // Runs the program's event loop around action; the loop's exit code, or
    // -1 when nothing ended it within the time.
    int runLoop(const std::function<void()> &action, int timeoutMs = 3000);
    // The pages that exist, visible or not.
    static QList<QPointer<QWidget>> pages();
    // The folders on the volume named like backups.

    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
};

int QuitCommandTest::runLoop(const std::function<void()> &action, int timeoutMs)
{
    QTimer::singleShot(0, &app(), action);
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &app(), [] { QCoreApplication::exit(-1); });
    timeout.start(timeoutMs);
    return QApplication::exec();
}

QList<QPointer<QWidget>> QuitCommandTest::pages()
{
    QList<QPointer<QWidget>> found;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *screen = qobject_cast<tolvadialog *>(window); screen && !screen->isAlert())
            found << screen;
    }
    return found;
}

void QuitCommandTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    disk = std::make_unique<ExternalDisk>(volume.device);
}

void QuitCommandTest::ignoredDuringStartUp()
{
    // Over the splash box, and on a page shown before start-up has ended.
    BoxAnswers answers;
    answers.pushAction([this](tolvadialog *box) { pressQuit(box); });
    QVERIFY(app().init());
    QCOMPARE(answers.seen, QStringList{QStringLiteral("splashForm")});

    // The rest of the test case runs on a started program.
    show(&BackupApplication::showNormalMode);
    QVERIFY(shownScreen<mainForm>());
}

void QuitCommandTest::answers_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("No") << QByteArray("noPushButton") << -1;
    QTest::newRow("Yes") << QByteArray("yesPushButton") << 0;
}

void QuitCommandTest::answers()
{
    QFETCH(QByteArray, button);
    QFETCH(int, exitCode);
    show(&BackupApplication::showNormalMode);
    BoxAnswers answers;
    answers.push(button.constData());

    QCOMPARE(runLoop([this] { pressQuit(shownScreen<mainForm>()); }, 1500), exitCode);
    QCOMPARE(answers.seen, QStringList{QStringLiteral(
                               "Are you sure you want to quit?\nIf you quit the program now,\n"
                               "your data will not be saved.")});
}

void QuitCommandTest::ignoredWhileItsQuestionIsOpen()
{
    show(&BackupApplication::showNormalMode);
    BoxAnswers answers;
    int questions = 0;
    answers.pushAction([&](tolvadialog *question) {
        ++questions;
        pressQuit(question); // a second question would open here
        app().quit();
        clickChild(question, "noPushButton");
    });
    QCOMPARE(runLoop([this] { pressQuit(shownScreen<mainForm>()); }, 1500), -1);
    QCOMPARE(questions, 1);
    QCOMPARE(answers.seen.size(), 1);
}

void QuitCommandTest::worksOverAnotherBox()
{
    // Ctrl+Q over a message box asks, and Yes ends the program although the
    // message box still runs its own loop.
    show(&BackupApplication::showNormalMode);
    BoxAnswers answers;
    answers.pushAction([this](tolvadialog *message) {
        QVERIFY(QTest::qWaitForWindowActive(message));
        pressQuit(message);
    });
    answers.push("yesPushButton");
    QCOMPARE(runLoop([this] {
                 app().showMessage(QStringLiteral("Something to read"), AlertMode::OkOnly);
             }),
             0);
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY(answers.seen.at(1).startsWith(QLatin1String("Are you sure you want to quit?")));
}

void QuitCommandTest::endsOverThePreparingBox_data()
{
    QTest::addColumn<bool>("sizingEnds");
    QTest::newRow("sizing ended while the question was open") << true;
    QTest::newRow("sizing still running") << false;
}

void QuitCommandTest::endsOverThePreparingBox()
{
    // Yes ends every loop, the preparing box's too: whether that box saw
    // the sizing end or not, backupNow() goes no further.
    QFETCH(bool, sizingEnds);
    GatedFolder gated(4096);
    REQUIRE_GATED_FOLDER(gated);
    setSources({gated.path()});
    app().data().setTargetPath(volume.mountPoint);
    app().data().setBackupFolderName(QStringLiteral("-MyBackup-"));
    show(&BackupApplication::showNormalMode);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QPointer<QWidget>> pagesBefore = pages();
    const QStringList foldersBefore = backupFolders(volume.mountPoint);

    BoxAnswers answers;
    QPointer<tolvadialog> preparing;
    answers.pushAction([&](tolvadialog *box) {
        preparing = box;
        QVERIFY(QTest::qWaitForWindowActive(box));
        pressQuit(box);
    }, "preparingForm");
    answers.pushAction([&](tolvadialog *question) {
        if (sizingEnds) {
            gated.open();
            // The done event reaches the box under the question.
            QTRY_VERIFY(preparing && !preparing->isVisible());
        }
        clickChild(question, "yesPushButton");
    });
    QCOMPARE(runLoop([this] { app().backupNow(); }, 10000), 0);
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY(answers.seen.at(1).startsWith(QLatin1String("Are you sure you want to quit?")));

    // Nothing was made after the answer: no page, no backup folder.
    const QList<QPointer<QWidget>> pagesAfter = pages();
    for (const QPointer<QWidget> &page : pagesAfter)
        QVERIFY(pagesBefore.contains(page));
    QCOMPARE(backupFolders(volume.mountPoint), foldersBefore);
    QVERIFY(shownBoxes().isEmpty());

    gated.open();
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(5000)));
}

void QuitCommandTest::enabledAlongTheRoads_data()
{
    // The pages that start a copy or a deletion disable it; their own tests
    // follow it through their runs. These are the pages that end one.
    using Slot = void (BackupApplication::*)();
    QTest::addColumn<bool>("before");
    QTest::addColumn<Slot>("to");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("main page after a cancelled copy")
        << false << Slot(&BackupApplication::showNormalMode) << true;
    QTest::newRow("proposal after a cancelled deletion")
        << false << Slot(&BackupApplication::showTargetFullDeleteMode) << true;
    QTest::newRow("customize keeps it disabled")
        << false << Slot(&BackupApplication::showCustomizeMode) << false;
    QTest::newRow("customize keeps it enabled")
        << true << Slot(&BackupApplication::showCustomizeMode) << true;
}

void QuitCommandTest::enabledAlongTheRoads()
{
    using Slot = void (BackupApplication::*)();
    QFETCH(bool, before);
    QFETCH(Slot, to);
    QFETCH(bool, enabled);
    app().setQuitCommandEnabled(before);
    show(to);
    QCOMPARE(app().quitCommand()->isEnabled(), enabled);

    // A disabled command asks nothing, by key or by a close request.
    BoxAnswers answers;
    answers.push("noPushButton");
    pressQuit(app().currentPage());
    // A question is asked within the key press; anything it left queued
    // runs here.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answers.seen.isEmpty(), !enabled);
    app().showNormalMode();
}

void QuitCommandTest::noQuestionAfterAFinishedBackup()
{
    app().data().copyErrors().clear();
    app().showCopyInProgressMode();
    app().backupComplete();
    QVERIFY(QTest::qWaitForWindowActive(app().currentPage()));
    QVERIFY(app().quitCommand()->isEnabled());
    BoxAnswers answers;
    answers.push("noPushButton");
    QCOMPARE(runLoop([this] { pressQuit(app().currentPage()); }), 0);
    QVERIFY(answers.seen.isEmpty());
}

TOLVA_UI_TEST_MAIN(QuitCommandTest)
#include "tst_quitcommand.moc"
