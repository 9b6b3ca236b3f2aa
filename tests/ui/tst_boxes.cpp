/*
 * Tests the splash, preparing and no-drive boxes: their fixed widgets, what each `exec()` returns
 * for each button or key, and how long the splash stays open. Timed actions are queued on zero or
 * short single-shot timers, so they run inside the box's own modal loop. `SettingsLockHolder`
 * keeps the settings file locked from the test thread and frees it later from a thread of its own;
 * this holds back the settings loader the splash waits for. The preparing box is closed both by a
 * posted `SourceSizeDoneEvent` and by the real sizing thread, pointed at the box as its receiver.
 * The last test ends the application's loops, so it must run after the others.
 */
#include "events.h"
#include "nodriveform.h"
#include "preparingform.h"
#include "settingsdomain.h"
#include "splashform.h"
#include "uitestmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// The zero-delay timer only fires once `box.exec()` has started its modal loop, so `action` acts
// on a box that is showing; the return value is what `exec()` gives, e.g. 1 for Retry and 0 for
// Cancel on the no-drive box.
int runBox(tolvadialog &box, const std::function<void()> &action)
{
    QTimer::singleShot(0, &box, action);
    return box.exec();
}

// The key goes to the focused child when there is one, as a real key press would; otherwise to the
// box itself.
void pressEscape(QWidget &box)
{
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(target, Qt::Key_Escape);
}

// Only direct widget children are listed, in child order, so a comparison checks both names and
// order; timers and other non-widget objects are left out.
QStringList childNames(const QWidget *parent)
{
    QStringList names;
    for (QObject *child : parent->children())
        if (child->isWidgetType())
            names << child->objectName();
    return names;
}

// Holds the settings file's lock, as another writer would, so that the
// settings loader cannot finish before it is released.
class SettingsLockHolder
{
public:
    // The lock file sits next to the file QSettings would use for the product's organisation and
    // product names; the folder is created first so that the lock can be made even before any
    // settings exist.
    SettingsLockHolder()
    {
        const QString file = QSettings(QLatin1String(TolvaSettings::organisation),
                                       QLatin1String(TolvaSettings::product))
                                 .fileName();
        QDir().mkpath(QFileInfo(file).absolutePath());
        lock = std::make_unique<QLockFile>(file + QLatin1String(".lock"));
    }

    // A zero timeout returns at once: false if another process or holder already has the lock.
    bool hold() { return lock->tryLock(0); }

    // Releases the lock from another thread after a while.
    void releaseLater(std::chrono::milliseconds delay)
    {
        // Call at most once per holder, since assigning over a joinable `std::thread` terminates
        // the program. `released` is set before the unlock, so once the loader can take the lock
        // the flag is already true.
        releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            released = true;
            lock->unlock();
        });
    }

    // Joining here keeps the releasing thread from outliving the lock it touches.
    ~SettingsLockHolder()
    {
        if (releaser.joinable())
            releaser.join();
    }

    // Atomic because the releasing thread writes it while the test thread reads it.
    std::atomic<bool> released{false};

private:
    std::unique_ptr<QLockFile> lock;
    std::thread releaser;
};

} // namespace

class BoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void splashWidgets();
    void splashStaysOneSecondAndIgnoresEscape();
    void splashStaysUntilLoaderEnds();

    void preparingWidgets();
    void preparingAnimationWidths();
    void preparingClosesOnSizingDone();
    void preparingClosesWhenRealSizingEnds();
    void preparingCancelAndEscape_data();
    void preparingCancelAndEscape();
    void preparingIgnoresOtherEvents();

    void nodriveWidgets();
    void nodriveResults_data();
    void nodriveResults();
    // Runs last: it ends every running loop of the application.
    void splashEndedFromOutsideStillWaitsForLoader();
};

void BoxesTest::splashWidgets()
{
    splashForm splash;
    QCOMPARE(splash.objectName(), QStringLiteral("splashForm"));
    QCOMPARE(splash.windowTitle(), QStringLiteral("splashForm"));
    QCOMPARE(splash.size(), QSize(300, 190));
    QVERIFY(splash.isAlert());
    QVERIFY(!splash.hasMouseTracking());
    QCOMPARE(childNames(&splash), QStringList{QStringLiteral("frame3")});
    QCOMPARE(splash.frame3->geometry(), QRect(30, 40, 240, 120));
    QCOMPARE(splash.frame3->frameShape(), QFrame::StyledPanel);
    QCOMPARE(splash.frame3->frameShadow(), QFrame::Raised);
    QCOMPARE(childNames(splash.frame3), QStringList{QStringLiteral("textLabel1")});
    QCOMPARE(splash.textLabel1->geometry(), QRect(30, 20, 180, 70));
    QCOMPARE(splash.textLabel1->font().pixelSize(), 13);
    QCOMPARE(splash.textLabel1->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(splash.textLabel1->text(),
             QStringLiteral("<b><p align=\"center\">Welcome to<br>Tolva Backup Software</p></b>"));
}

// The splash must stay at least a second: Escape and `close()` at 100 ms leave it visible, and
// `exec()` still returns 1.
void BoxesTest::splashStaysOneSecondAndIgnoresEscape()
{
    QElapsedTimer clock;
    clock.start();
    splashForm splash;
    bool visibleAfterEscape = false;
    bool visibleAfterClose = false;
    QTimer::singleShot(100, &splash, [&] {
        pressEscape(splash);
        visibleAfterEscape = splash.isVisible();
        splash.close();
        visibleAfterClose = splash.isVisible();
    });
    QCOMPARE(splash.exec(), 1);
    QVERIFY(visibleAfterEscape);
    QVERIFY(visibleAfterClose);
    // 990 rather than 1000 ms leaves 10 ms of slack for the clock.
    QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!splash.isVisible());
    // The settings were loaded: the launcher's keys are stored.
    QSettings settings{QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product)};
    QVERIFY(settings.contains(QLatin1String(TolvaSettings::hotKeyCodeKey)));
}

void BoxesTest::splashStaysUntilLoaderEnds()
{
    // The lock is held for 1600 ms, past the splash's one second, so the box can only close after
    // the loader gets the lock.
    SettingsLockHolder holder;
    QVERIFY(holder.hold());
    splashForm splash;
    holder.releaseLater(std::chrono::milliseconds(1600));

    bool visibleAfterEscape = false;
    QTimer::singleShot(100, &splash, [&] {
        pressEscape(splash);
        visibleAfterEscape = splash.isVisible();
    });
    QCOMPARE(splash.exec(), 1);
    QVERIFY(visibleAfterEscape);
    QVERIFY2(holder.released, "the box closed before the settings were loaded");
}

void BoxesTest::preparingWidgets()
{
    preparingForm box;
    QCOMPARE(box.objectName(), QStringLiteral("preparingForm"));
    QCOMPARE(box.windowTitle(), QStringLiteral("preparingForm"));
    QCOMPARE(box.size(), QSize(300, 190));
    QVERIFY(box.isAlert());
    QCOMPARE(childNames(&box), QStringList{QStringLiteral("frame9")});
    QCOMPARE(box.frame9->geometry(), QRect(30, 40, 240, 120));
    QCOMPARE(childNames(box.frame9),
             QStringList({QStringLiteral("preparingTextLabel"),
                          QStringLiteral("animationPixmapLabel"),
                          QStringLiteral("cancelPushButton")}));
    QCOMPARE(box.preparingTextLabel->geometry(), QRect(40, 15, 170, 30));
    QCOMPARE(box.preparingTextLabel->text(), QStringLiteral("<b>Preparing for backup...</b>"));
    QCOMPARE(box.animationPixmapLabel->geometry(), QRect(95, 55, 55, 16));
    QCOMPARE(box.animationPixmapLabel->pixmap().size(), QSize(55, 8));
    QCOMPARE(box.animationPixmapLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(!box.animationPixmapLabel->hasScaledContents());
    QCOMPARE(box.cancelPushButton->geometry(), QRect(80, 85, 80, 24));
    QCOMPARE(box.cancelPushButton->text(), QStringLiteral("Cancel"));
    QVERIFY(!box.cancelPushButton->isDefault());
}

void BoxesTest::preparingAnimationWidths()
{
    preparingForm box;
    auto *timer = box.findChild<QTimer *>(QStringLiteral("animationTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    // With a tick every 100 ms, the nine widths checked below arrive in about 0.9 s, well inside
    // the 5 s wait.
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(box.animationPixmapLabel->width(), 55);

    QList<int> widths;
    connect(timer, &QTimer::timeout, this, [&] {
        widths << box.animationPixmapLabel->width();
        QCOMPARE(box.animationPixmapLabel->pos(), QPoint(95, 55));
        QCOMPARE(box.animationPixmapLabel->height(), 16);
    });
    QTRY_VERIFY_WITH_TIMEOUT(widths.size() >= 9, 5000);
    // The width jumps from 1 to 8, grows by 10 up to 58, then starts again at 1, while the
    // position and the height stay fixed.
    QCOMPARE(widths.mid(0, 9), QList<int>({1, 8, 18, 28, 38, 48, 58, 1, 8}));
}

void BoxesTest::preparingClosesOnSizingDone()
{
    preparingForm box;
    // Posted before the loop runs, it waits in the queue and closes the box.
    QCoreApplication::postEvent(&box, new SourceSizeDoneEvent);
    QCOMPARE(box.exec(), 1);
    QVERIFY(!box.isVisible());
}

void BoxesTest::preparingClosesWhenRealSizingEnds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("data")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.close();

    BackupApplication *application = BackupApplication::instance();
    application->addSources({folder.path()});
    ComputeSourcesSizeThread &sizing = application->sourcesSizeThread();
    // The sizing thread is stopped first, so its receiver is switched while no sizing runs.
    sizing.stop();

    preparingForm box;
    sizing.setReceiver(&box);
    sizing.start();
    QCOMPARE(box.exec(), 1);
    QVERIFY(sizing.wait(QDeadlineTimer(5000)));
    // The receiver is cleared before `box` goes out of scope, so the thread holds no pointer to a
    // destroyed box.
    sizing.setReceiver(nullptr);
    // The folder holds one file of 1000 bytes, so its size comes out as exactly 1000; the source
    // is then removed so that the other tests see the list as before.
    QCOMPARE(application->data().sources().value(folder.path()).size, quint64(1000));
    application->removeSource(folder.path());
}

void BoxesTest::preparingCancelAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void BoxesTest::preparingCancelAndEscape()
{
    QFETCH(bool, escape);
    preparingForm box;
    const int r = runBox(box, [&] {
        if (escape)
            pressEscape(box);
        else
            QTest::mouseClick(box.cancelPushButton, Qt::LeftButton);
    });
    QCOMPARE(r, 0);
}

void BoxesTest::preparingIgnoresOtherEvents()
{
    // Other events get what the base handler gives, and leave the box open.
    preparingForm box;
    // A plain `tolvadialog` gives the base handler's answer to compare against.
    tolvadialog plain(nullptr, nullptr);
    box.show();
    SourceSizeAdvanceEvent advance;
    // The base result of one custom event is reused for the copy-done event: the box must treat
    // both alike, without closing.
    const bool baseResult = QApplication::sendEvent(&plain, &advance);
    QCOMPARE(QApplication::sendEvent(&box, &advance), baseResult);
    QVERIFY(box.isVisible());
    BackupThreadCopyDoneEvent copyDone;
    QCOMPARE(QApplication::sendEvent(&box, &copyDone), baseResult);
    QVERIFY(box.isVisible());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(QApplication::sendEvent(&box, &key), QApplication::sendEvent(&plain, &key));
    QVERIFY(box.isVisible());
}

void BoxesTest::nodriveWidgets()
{
    nodriveForm box;
    QCOMPARE(box.objectName(), QStringLiteral("nodriveForm"));
    QCOMPARE(box.windowTitle(), QStringLiteral("nodriveform"));
    QCOMPARE(box.size(), QSize(400, 190));
    QVERIFY(box.isAlert());
    QVERIFY(!box.hasMouseTracking());
    QCOMPARE(box.frame3->geometry(), QRect(30, 35, 340, 130));
    QCOMPARE(childNames(box.frame3),
             QStringList({QStringLiteral("pixmapLabel1"), QStringLiteral("textLabel1"),
                          QStringLiteral("cancelPushButton"), QStringLiteral("retryPushButton")}));
    QCOMPARE(box.pixmapLabel1->geometry(), QRect(159, 6, 27, 23));
    QCOMPARE(box.pixmapLabel1->pixmap().size(), QSize(27, 23));
    QCOMPARE(box.pixmapLabel1->alignment(), Qt::AlignCenter);
    QCOMPARE(box.textLabel1->geometry(), QRect(7, 33, 330, 65));
    QVERIFY(box.textLabel1->wordWrap());
    QCOMPARE(box.textLabel1->alignment(), Qt::AlignCenter);
    QCOMPARE(box.textLabel1->text(),
             QStringLiteral("No external disk has been detected. Please connect a disk to your "
                            "computer and click \"Retry\"."));
    QCOMPARE(box.cancelPushButton->geometry(), QRect(90, 100, 80, 24));
    QCOMPARE(box.cancelPushButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(box.retryPushButton->geometry(), QRect(180, 100, 80, 24));
    QCOMPARE(box.retryPushButton->text(), QStringLiteral("Retry"));
    QVERIFY(box.retryPushButton->isDefault());
    QVERIFY(!box.cancelPushButton->isDefault());
}

void BoxesTest::nodriveResults_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Retry") << QStringLiteral("retryPushButton") << 1;
    QTest::newRow("Cancel") << QStringLiteral("cancelPushButton") << 0;
    // An empty answer stands for pressing Escape, which must give the same 0 as Cancel.
    QTest::newRow("Escape") << QString() << 0;
}

void BoxesTest::nodriveResults()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    nodriveForm box;
    const int r = runBox(box, [&] {
        if (answer.isEmpty())
            pressEscape(box);
        else
            QTest::mouseClick(box.findChild<QPushButton *>(answer), Qt::LeftButton);
    });
    QCOMPARE(r, result);
}

void BoxesTest::splashEndedFromOutsideStillWaitsForLoader()
{
    SettingsLockHolder holder;
    QVERIFY(holder.hold());
    splashForm splash;
    holder.releaseLater(std::chrono::milliseconds(1200));
    int result = -1;
    bool releasedAtReturn = false;
    // `exec()` runs inside `QApplication::exec()`, so the exit at 100 ms ends the splash's loop
    // too; the box must still wait for the lock, released at 1200 ms, before it returns 0.
    QTimer::singleShot(0, &splash, [&] {
        result = splash.exec();
        releasedAtReturn = holder.released;
    });
    // `QCoreApplication::exit` ends every running loop of the main thread, which is why this test
    // runs last.
    QTimer::singleShot(100, &splash, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    QCOMPARE(result, 0);
    QVERIFY2(releasedAtReturn, "the box returned before the settings were loaded");
}

TOLVA_UI_TEST_MAIN(BoxesTest)
#include "tst_boxes.moc"
