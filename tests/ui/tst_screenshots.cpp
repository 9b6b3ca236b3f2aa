// Pictures of the boxes, a blank page, the styled widgets and Qt's file
// dialog in the program's style, written to
// TOLVA_SCREENSHOT_DIR for a person to look at.

#include "alertform.h"
#include "nodriveform.h"
#include "preparingform.h"
#include "splashform.h"
#include "uitestmain.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

// Each row shows one screen, checks its size and writes two PNG files into folder, the second four
// times larger.
class ScreenshotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    // Set in initTestCase, before any row runs.
    QDir folder;
};

namespace {

std::unique_ptr<tolvadialog> blankPage()
{
    // A base screen with no parents, sized 490 by 400, the size the page and widgets rows expect.
    auto page = std::make_unique<tolvadialog>(nullptr, nullptr);
    page->resize(490, 400);
    return page;
}

// A page with the styled widgets in their states, as later pages use them.
std::unique_ptr<tolvadialog> widgetsPage()
{
    // The buttons sit at x 30, 150 and 270. The middle one is checkable and checked so that it
    // shows the pressed look, and the last is disabled.
    auto page = blankPage();
    auto *frame = new QFrame(page.get());
    frame->setGeometry(40, 80, 410, 250);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    const char *const texts[] = {"Normal", "Pressed", "Disabled"};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(texts[i]), frame);
        button->setGeometry(30 + i * 120, 30, 100, 24);
        if (i == 1) {
            button->setCheckable(true);
            button->setChecked(true);
        }
        button->setEnabled(i != 2);
    }
    // Three bars, 40 pixels apart, span the frame's width: the first keeps its initial value, the
    // second is set to 50 and the third to 100.
    for (int i = 0; i < 3; ++i) {
        auto *bar = new QProgressBar(frame);
        bar->setGeometry(0, 90 + i * 40, 410, 15);
        bar->setTextVisible(false);
        if (i > 0)
            bar->setValue(i == 1 ? 50 : 100);
    }
    return page;
}

} // namespace

void ScreenshotsTest::initTestCase()
{
    // Falls back to the working directory when TOLVA_SCREENSHOT_DIR is unset; mkpath creates it if
    // missing.
    const QString path = qEnvironmentVariable("TOLVA_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(path));
    folder.setPath(path);
}

void ScreenshotsTest::screens_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("page") << QStringLiteral("page");
    QTest::newRow("widgets") << QStringLiteral("widgets");
    QTest::newRow("alert, OK") << QStringLiteral("alert-ok");
    QTest::newRow("alert, Yes and No") << QStringLiteral("alert-yesno");
    QTest::newRow("splash") << QStringLiteral("splash");
    QTest::newRow("preparing") << QStringLiteral("preparing");
    QTest::newRow("no drive") << QStringLiteral("nodrive");
    QTest::newRow("file dialog") << QStringLiteral("filedialog");
}

void ScreenshotsTest::screens()
{
    QFETCH(QString, name);

    std::unique_ptr<QWidget> screen;
    // 400 by 190 holds for both alerts and the no-drive screen; other rows set their own size.
    QSize size(400, 190);
    if (name == QLatin1String("page")) {
        screen = blankPage();
        size = QSize(490, 400);
    } else if (name == QLatin1String("widgets")) {
        screen = widgetsPage();
        size = QSize(490, 400);
    } else if (name == QLatin1String("alert-ok")) {
        auto box = std::make_unique<alertForm>();
        box->setAlert(alertForm::tr("Please select at least one file you want to backup !"),
                      AlertMode::OkOnly);
        screen = std::move(box);
    } else if (name == QLatin1String("alert-yesno")) {
        auto box = std::make_unique<alertForm>();
        box->setAlert(QStringLiteral("Are you sure you want to quit?\nIf you quit the program now,"
                                     "\nyour data will not be saved."),
                      AlertMode::YesNo);
        screen = std::move(box);
    } else if (name == QLatin1String("splash")) {
        screen = std::make_unique<splashForm>();
        size = QSize(300, 190);
    } else if (name == QLatin1String("preparing")) {
        screen = std::make_unique<preparingForm>();
        size = QSize(300, 190);
    } else if (name == QLatin1String("nodrive")) {
        screen = std::make_unique<nodriveForm>();
    } else {
        // Qt's own file dialog, which the choosers show in this style.
        auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Choose"),
                                                    QDir::homePath());
        // The non-native dialog is a Qt widget, so grab captures it, drawn in the program's style.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->resize(640, 400);
        size = QSize(640, 400);
        screen = std::move(dialog);
    }

    screen->show();
    // Waits until the window is exposed, so the grab holds painted content.
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    const QImage shot = screen->grab().toImage();
    // Comparing against the expected size makes any change to a screen's size fail here.
    QCOMPARE(shot.size(), size);
    const QString file = folder.filePath(name + QLatin1String(".png"));
    QVERIFY2(shot.save(file), qPrintable(file));
    // Scaled up four times without smoothing, to see the pixels.
    const QImage enlarged = shot.scaled(shot.size() * 4, Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation);
    // A 400 by 190 shot becomes 1600 by 760; FastTransformation copies each pixel into a 4 by 4
    // block.
    QVERIFY(enlarged.save(folder.filePath(name + QLatin1String("-x4.png"))));
}

TOLVA_UI_TEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
