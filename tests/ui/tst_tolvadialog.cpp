/*
 * Tests tolvadialog, the frameless window behind the app's screens, as a page (not an alert) and
 * as a box (an alert). It covers where the first show places a screen, the painted background
 * pieces and window mask, and the background caching per kind. It also covers the caption and
 * modality set by show and setAlert, left-button dragging of pages, exec results and keyboard
 * handling. The tests share state: every screen opens at one centre, placed by the first show and
 * moved by later drags. So the slots depend on their declaration order, and the first and last
 * tests are pinned in place. makeScreen builds the bare screens, and keyScreens builds real forms
 * by name for the key tests.
 */
#include "alertform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "customizeform.h"
#include "embeddedimages.h"
#include "mainform.h"
#include "nodriveform.h"
#include "targetfulldeleteform.h"
#include "targetfullnewdriveform.h"
#include "tolvadialog.h"
#include "uitestmain.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace {

// Page size used for every page. The pixel tests below assume it: w = 490 and h = 400, so the
// inner gradient is 456 by 386 pixels.
const QSize pageSize(490, 400);
// The two box sizes differ only in width. Both kinds of box share one background cache, so
// switching between them shows the cache being rebuilt.
const QSize largeBoxSize(400, 190);
const QSize smallBoxSize(300, 190);

// Builds a bare tolvadialog with both constructor arguments null, sets whether it is an alert box,
// and sizes it. Nothing is shown, so each test chooses when the screen is first shown and placed.
std::unique_ptr<tolvadialog> makeScreen(bool alert, QSize size)
{
    auto screen = std::make_unique<tolvadialog>(nullptr, nullptr);
    screen->setAlert(alert);
    screen->resize(size);
    return screen;
}

// The centre in the coordinates of pos(), with integer halves: a 490 by 400 page at (714, 319) has
// its centre at (959, 519).
QPoint centreOf(const QWidget &w)
{
    return w.pos() + QPoint(w.width() / 2, w.height() / 2);
}

// RGB32 reads back every pixel with alpha 255, so exact QRgb comparisons against the converted
// pieces are not thrown off by alpha.
QImage grabbed(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A global mouse position, as a position inside the window where it is now.
void moveMouse(QWidget &w, QPoint global, Qt::KeyboardModifiers modifiers = {})
{
    // The current pos() is subtracted on every call because the window moves during a drag. After
    // each step, the same global point maps to a different local point.
    QTest::mouseEvent(QTest::MouseMove, &w, Qt::NoButton, modifiers, global - w.pos());
}

// The screens whose buttons the keyboard reaches, by name.
const std::map<QString, std::function<std::unique_ptr<tolvadialog>()>> &keyScreens()
{
    // Built once. Each lambda makes a fresh form on every call, and the keys match the screen
    // column of returnPressesFocusedElseDefault_data. An unknown name makes at() throw.
    static const std::map<QString, std::function<std::unique_ptr<tolvadialog>()>> all = {
        {QStringLiteral("question"),
         [] {
             auto box = std::make_unique<alertForm>();
             // A Yes/No question. The key test expects noPushButton to be pressed when Return is
             // hit without tabbing.
             box->setAlert(QStringLiteral("Are you sure you want to cancel?"), AlertMode::YesNo);
             return std::unique_ptr<tolvadialog>(std::move(box));
         }},
        {QStringLiteral("no drive"), [] { return std::unique_ptr<tolvadialog>(new nodriveForm); }},
        {QStringLiteral("main"), [] { return std::unique_ptr<tolvadialog>(new mainForm); }},
        {QStringLiteral("customize"), [] { return std::unique_ptr<tolvadialog>(new customizeForm); }},
        {QStringLiteral("success"), [] { return std::unique_ptr<tolvadialog>(new completeSuccessForm); }},
        {QStringLiteral("errors"), [] { return std::unique_ptr<tolvadialog>(new completeWithErrorsForm); }},
        {QStringLiteral("proposal"), [] { return std::unique_ptr<tolvadialog>(new targetFullDeleteForm); }},
        {QStringLiteral("more room"), [] { return std::unique_ptr<tolvadialog>(new targetFullNewDriveForm); }},
    };
    return all;
}

} // namespace

// QtTest runs these private slots in declaration order, and each _data slot feeds rows to the slot
// of the same name. A drag in one test moves the centre at which screens of later tests open.
class TolvaDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the first show of any screen places the shared centre.
    void firstShowCentresOnAvailableDesktop();
    void pageBackgroundPieces();
    void boxBackgroundPieces_data();
    void boxBackgroundPieces();
    void backgroundsAreCachedPerKind();
    void showSetsCaptionAndModality();

    // Only a plain left-button drag moves a page. Modifiers, other buttons and boxes leave it
    // still, and the top of the window is held at 22.
    void dragMovesPageWithLeftButtonAlone_data();
    void dragMovesPageWithLeftButtonAlone();
    void releasedModifierCatchesUpWholeDistance();
    void dragStopsAtTop22();
    void nextScreenOpensAtMovedCentre();
    void boxIsNotDraggable();

    // exec must return the dialog result however the loop ends, and screens must handle Escape,
    // Return and Enter without closing.
    void execResults_data();
    void execResults();
    void escapeOnPageDoesNothing();
    void returnPressesFocusedElseDefault_data();
    void returnPressesFocusedElseDefault();
    void destroyedBoxReactivatesPage();
    // Runs last: it ends every running loop of the application.
    void execEndedFromOutsideReturnsZero();
};

void TolvaDialogTest::firstShowCentresOnAvailableDesktop()
{
    // availableGeometry leaves out the parts of the primary screen that the desktop reserves.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // right() and bottom() are the last pixels, so the centre is rounded down. For example, a
    // rectangle (0, 0, 1920, 1040) gives (959, 519).
    const QPoint centre((available.left() + available.right()) / 2,
                        (available.top() + available.bottom()) / 2);

    auto page = makeScreen(false, pageSize);
    page->show();
    // (245, 200) is half of 490 by 400, so the page's centre lands on the desktop's centre.
    QCOMPARE(page->pos(), centre - QPoint(245, 200));

    auto box = makeScreen(true, smallBoxSize);
    box->show();
    // The box takes the same centre even though its size differs: (150, 95) is half of 300 by 190.
    QCOMPARE(box->pos(), centre - QPoint(150, 95));
}

void TolvaDialogTest::pageBackgroundPieces()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    const QImage shot = grabbed(*page);
    const int w = pageSize.width(), h = pageSize.height();

    const QImage top = loadImage(QStringLiteral("bordertop.png"));
    const QImage left = loadImage(QStringLiteral("borderleft.png"));
    const QImage bottom = loadImage(QStringLiteral("borderbottom.png"));
    const QImage right = loadImage(QStringLiteral("borderright.png"));
    const QImage topLeft = loadImage(QStringLiteral("topleft.png"));
    const QImage bottomRight = loadImage(QStringLiteral("bottomright.png"));
    const QImage pinLeft = loadImage(QStringLiteral("pinleft.png"));
    const QImage pinRight = loadImage(QStringLiteral("pinright.png"));
    // The gradient fills the inside less the 17-pixel sides and 7-pixel top and bottom: 490 - 34 =
    // 456 wide and 400 - 14 = 386 high. The comparisons are exact, so this scaling must reproduce
    // the painted gradient pixel for pixel.
    const QImage inner = loadImage(QStringLiteral("gradient.png"))
                             .scaled(w - 34, h - 14, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    // The window's shape: the corners cut, the edges and the inside kept.
    const QRegion shape = page->mask();
    // The four corner pixels are cut away, while the midpoints of the top and right edges and the
    // centre are kept.
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(w - 1, 0)));
    QVERIFY(!shape.contains(QPoint(0, h - 1)));
    QVERIFY(!shape.contains(QPoint(w - 1, h - 1)));
    QVERIFY(shape.contains(QPoint(w / 2, 0)));
    QVERIFY(shape.contains(QPoint(w - 1, h / 2)));
    QVERIFY(shape.contains(QPoint(w / 2, h / 2)));

    // Top and bottom edges in steps of 2 from x = 17 to 471.
    for (int x = 17; x < w - 17; ++x) {
        for (int y = 0; y < 7; ++y) {
            // The 2-pixel top and bottom pieces repeat from x = 17. For example, x = 20 reads
            // column (20 - 17) % 2 = 1.
            QCOMPARE(shot.pixel(x, y), top.pixel((x - 17) % 2, y));
            QCOMPARE(shot.pixel(x, h - 7 + y), bottom.pixel((x - 17) % 2, y));
        }
    }
    // Side edges in steps of 10 from y = 7, away from the pins.
    for (int y = 7; y < h - 7; ++y) {
        // These rows skip the pins: rows 19 to 23, and h - 24 to h - 20, which is 376 to 380 for
        // the page. The pins are drawn over the side borders there.
        if ((y >= 19 && y < 24) || (y >= h - 24 && y < h - 19))
            continue;
        for (int x = 0; x < 17; ++x) {
            // The mask rounds the corners into the sides, so side pixels it cuts show nothing to
            // compare.
            if (!shape.contains(QPoint(x, y)) || !shape.contains(QPoint(w - 17 + x, y)))
                continue;
            QCOMPARE(shot.pixel(x, y), left.pixel(x, (y - 7) % 10));
            QCOMPARE(shot.pixel(w - 17 + x, y), right.pixel(x, (y - 7) % 10));
        }
    }
    // Corners, inside the window's shape.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 17; ++x) {
            // Only the top-left and bottom-right corner pieces are checked, and only where the
            // mask keeps their pixels.
            if (shape.contains(QPoint(x, y)))
                QCOMPARE(shot.pixel(x, y), topLeft.pixel(x, y));
            if (shape.contains(QPoint(w - 17 + x, h - 7 + y)))
                QCOMPARE(shot.pixel(w - 17 + x, h - 7 + y), bottomRight.pixel(x, y));
        }
    }
    // Four pins, 9 from the sides and 19 from the top and the bottom.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 15; ++x) {
            // Each pin is 15 by 5. The left pins cover x 9 to 23, and the right ones cover w - 24
            // to w - 10, which is 466 to 480 for the page.
            QCOMPARE(shot.pixel(9 + x, 19 + y), pinLeft.pixel(x, y));
            QCOMPARE(shot.pixel(9 + x, h - 24 + y), pinLeft.pixel(x, y));
            QCOMPARE(shot.pixel(w - 24 + x, 19 + y), pinRight.pixel(x, y));
            QCOMPARE(shot.pixel(w - 24 + x, h - 24 + y), pinRight.pixel(x, y));
        }
    }
    // The gradient fills the inside, away from the pins and the logo.
    for (int y = 7; y < h - 7; y += 3) {
        for (int x = 17; x < w - 17; x += 3) {
            // This skips the pin columns (x < 24 or x >= 466) on the pin rows. For the bottom
            // pins, y >= h - 24 is enough, because the loop stops at h - 7.
            const bool nearPin = (x < 24 || x >= w - 24) && ((y >= 19 && y < 24) || y >= h - 24);
            // The logo is 115 by 40 and placed at x = 188, which is w / 2 - 115 / 2 = 245 - 57,
            // the same formula the boxes use.
            const bool inLogo = x >= 188 && x < 188 + 115 && y >= 20 && y < 60;
            if (!nearPin && !inLogo)
                QCOMPARE(shot.pixel(x, y), inner.pixel(x - 17, y - 7));
        }
    }

    // The logo with the title: centred, from row 20 to row 59.
    const QImage logo = loadImage(QStringLiteral("tolvalogosmallwithtitle.png"));
    // Pins down the size that the hard-coded 188, and rows 20 to 59, rely on.
    QCOMPARE(logo.size(), QSize(115, 40));
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb p = logo.pixel(x, y);
            // Only fully opaque logo pixels, or fully clear ones, are compared. Partly transparent
            // pixels blend with the gradient and are skipped.
            if (qAlpha(p) == 255) {
                QCOMPARE(shot.pixel(188 + x, 20 + y), p);
                ++opaque;
            } else if (qAlpha(p) == 0) {
                // Where the logo is clear, the gradient must show through unchanged.
                QCOMPARE(shot.pixel(188 + x, 20 + y), inner.pixel(188 + x - 17, 20 + y - 7));
            }
        }
    }
    // Without this check, a logo with no opaque pixel would let the loop pass without testing
    // anything.
    QVERIFY2(opaque > 0, "the logo has no opaque pixel to look for");
}

void TolvaDialogTest::boxBackgroundPieces_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("large box") << largeBoxSize;
    QTest::newRow("small box") << smallBoxSize;
}

void TolvaDialogTest::boxBackgroundPieces()
{
    QFETCH(QSize, size);
    auto box = makeScreen(true, size);
    box->show();
    const QImage shot = grabbed(*box);
    const int w = size.width(), h = size.height();
    const QImage pinLeft = loadImage(QStringLiteral("pinleft.png"));
    const QImage pinRight = loadImage(QStringLiteral("pinright.png"));
    const QImage top = loadImage(QStringLiteral("bordertop.png"));
    const QImage inner = loadImage(QStringLiteral("gradient.png"))
                             .scaled(w - 34, h - 14, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);

    // Only row 3 of the top border is sampled here; the page test checks the border pieces in
    // full.
    for (int x = 17; x < w - 17; ++x)
        QCOMPARE(shot.pixel(x, 3), top.pixel((x - 17) % 2, 3));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 15; ++x) {
            QCOMPARE(shot.pixel(9 + x, 19 + y), pinLeft.pixel(x, y));
            QCOMPARE(shot.pixel(9 + x, h - 24 + y), pinLeft.pixel(x, y));
            QCOMPARE(shot.pixel(w - 24 + x, 19 + y), pinRight.pixel(x, y));
            QCOMPARE(shot.pixel(w - 24 + x, h - 24 + y), pinRight.pixel(x, y));
        }
    }

    // The small logo, centred, from row 10; nothing of the titled one.
    const QImage logo = loadImage(QStringLiteral("tolvalogosmall.png"));
    // The box centres its smaller logo with the same rounding as the page's titled logo, at row 10
    // instead of 20.
    const int logoX = w / 2 - logo.width() / 2;
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb p = logo.pixel(x, y);
            if (qAlpha(p) == 255) {
                QCOMPARE(shot.pixel(logoX + x, 10 + y), p);
                ++opaque;
            } else if (qAlpha(p) == 0) {
                QCOMPARE(shot.pixel(logoX + x, 10 + y), inner.pixel(logoX + x - 17, 10 + y - 7));
            }
        }
    }
    QVERIFY(opaque > 0);
    for (int x = 17; x < w - 17; ++x) {
        // The row just below the small logo, and row 60 (just past where the titled logo would
        // end), must both show plain gradient. That catches a titled logo drawn on a box.
        QCOMPARE(shot.pixel(x, 10 + logo.height()), inner.pixel(x - 17, 10 + logo.height() - 7));
        QCOMPARE(shot.pixel(x, 60), inner.pixel(x - 17, 60 - 7));
    }

    // The mask cuts the corners and keeps the inside.
    const QRegion shape = box->mask();
    QVERIFY(!shape.isEmpty());
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(w - 1, 0)));
    QVERIFY(!shape.contains(QPoint(0, h - 1)));
    QVERIFY(!shape.contains(QPoint(w - 1, h - 1)));
    QVERIFY(shape.contains(QPoint(w / 2, 0)));
    // On a box, the midpoint of the left edge is checked, where the page test checks the right
    // edge.
    QVERIFY(shape.contains(QPoint(0, h / 2)));
    QVERIFY(shape.contains(QPoint(w / 2, h / 2)));
}

void TolvaDialogTest::backgroundsAreCachedPerKind()
{
    auto backgroundKey = [](const QWidget &w) {
        // The cache key identifies the pixmap behind the Window brush's texture, so equal keys
        // mean two screens share one background pixmap.
        return w.palette().brush(QPalette::Window).texture().cacheKey();
    };

    auto page1 = makeScreen(false, pageSize);
    page1->show();
    auto page2 = makeScreen(false, pageSize);
    page2->show();
    // The texture is built at the widget's own size, 490 by 400, so it fills the page without
    // scaling.
    QCOMPARE(page2->palette().brush(QPalette::Window).texture().size(), pageSize);
    QCOMPARE(backgroundKey(*page2), backgroundKey(*page1));

    auto large = makeScreen(true, largeBoxSize);
    large->show();
    const qint64 largeKey = backgroundKey(*large);
    QCOMPARE(large->palette().brush(QPalette::Window).texture().size(), largeBoxSize);

    // The boxes share one cache, rebuilt for a box of the other size.
    auto small1 = makeScreen(true, smallBoxSize);
    small1->show();
    QCOMPARE(small1->palette().brush(QPalette::Window).texture().size(), smallBoxSize);
    // Going from the 400-wide box to the 300-wide box gives a new pixmap, because the boxes share
    // one cache, keyed by size.
    QVERIFY(backgroundKey(*small1) != largeKey);
    auto small2 = makeScreen(true, smallBoxSize);
    small2->show();
    QCOMPARE(backgroundKey(*small2), backgroundKey(*small1));

    // The page's cache was left alone meanwhile.
    auto page3 = makeScreen(false, pageSize);
    page3->show();
    // Rebuilding the box cache twice did not touch the page's, so pages and boxes are cached
    // apart.
    QCOMPARE(backgroundKey(*page3), backgroundKey(*page1));
    QVERIFY(page3->autoFillBackground());
    QVERIFY(page3->windowFlags() & Qt::FramelessWindowHint);
}

void TolvaDialogTest::showSetsCaptionAndModality()
{
    auto page = makeScreen(false, pageSize);
    // A title set before show does not survive: show replaces it with the fixed caption.
    page->setWindowTitle(QStringLiteral("Backup Software"));
    QCOMPARE(page->windowModality(), Qt::NonModal);
    QCOMPARE(page->property("isAlert").toBool(), false);
    page->show();
    QCOMPARE(page->windowTitle(), QStringLiteral("Tolva Backup"));

    auto box = makeScreen(false, largeBoxSize);
    // setProperty returns true only for a declared Q_PROPERTY, so isAlert is a real property.
    // Setting it has the same effect as setAlert.
    QVERIFY(box->setProperty("isAlert", true));
    QVERIFY(box->isAlert());
    // An alert blocks the whole application, and clearing the alert restores NonModal.
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    box->setAlert(false);
    QCOMPARE(box->windowModality(), Qt::NonModal);
}

void TolvaDialogTest::dragMovesPageWithLeftButtonAlone_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::MouseButton>("secondButton");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("moves");

    // Only the first row moves the page. Any modifier, another button, or a second button held
    // together with the left one leaves it in place.
    QTest::newRow("left") << Qt::LeftButton << Qt::NoButton << Qt::KeyboardModifiers() << true;
    QTest::newRow("left with shift")
        << Qt::LeftButton << Qt::NoButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("left with control")
        << Qt::LeftButton << Qt::NoButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("left with alt")
        << Qt::LeftButton << Qt::NoButton << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    QTest::newRow("right") << Qt::RightButton << Qt::NoButton << Qt::KeyboardModifiers() << false;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::NoButton << Qt::KeyboardModifiers() << false;
    QTest::newRow("left and right")
        << Qt::LeftButton << Qt::RightButton << Qt::KeyboardModifiers() << false;
}

void TolvaDialogTest::dragMovesPageWithLeftButtonAlone()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::MouseButton, secondButton);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, moves);

    auto page = makeScreen(false, pageSize);
    page->show();
    const QPoint start = page->pos();
    const QPoint grip = start + QPoint(100, 100);

    // Local positions are the global grip less the current pos(), because the window may already
    // have moved.
    QTest::mousePress(page.get(), button, modifiers, grip - page->pos());
    if (secondButton != Qt::NoButton)
        QTest::mousePress(page.get(), secondButton, modifiers, grip - page->pos());
    moveMouse(*page, grip + QPoint(30, 20), modifiers);
    moveMouse(*page, grip + QPoint(45, 35), modifiers);
    // Two moves, of (30, 20) and then (45, 35), must carry the page the full (45, 35) from where
    // the press was made.
    QCOMPARE(page->pos(), moves ? start + QPoint(45, 35) : start);
    if (secondButton != Qt::NoButton)
        QTest::mouseRelease(page.get(), secondButton, modifiers, grip + QPoint(45, 35) - page->pos());
    QTest::mouseRelease(page.get(), button, modifiers, grip + QPoint(45, 35) - page->pos());
}

void TolvaDialogTest::releasedModifierCatchesUpWholeDistance()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    const QPoint start = page->pos();
    const QPoint grip = start + QPoint(50, 50);

    QTest::mousePress(page.get(), Qt::LeftButton, {}, grip - page->pos());
    // With Shift held, the move is ignored, but the press point is kept.
    moveMouse(*page, grip + QPoint(10, 5), Qt::ShiftModifier);
    QCOMPARE(page->pos(), start);
    moveMouse(*page, grip + QPoint(20, 10));
    // Once the modifier is released, the page jumps by the full (20, 10) from the press, not by
    // the (10, 5) since the last move.
    QCOMPARE(page->pos(), start + QPoint(20, 10));
    QTest::mouseRelease(page.get(), Qt::LeftButton, {}, grip + QPoint(20, 10) - page->pos());
}

void TolvaDialogTest::dragStopsAtTop22()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    const QPoint start = page->pos();
    // Dragging the top up to 30 needs a start below 40; the centred page normally starts far
    // lower.
    QVERIFY2(start.y() > 40, "the page must start low enough to be dragged up");
    const QPoint grip = start + QPoint(100, 100);
    QTest::mousePress(page.get(), Qt::LeftButton, {}, grip - page->pos());

    // Up to top 30: followed. That mouse position is the last accepted one.
    const QPoint accepted = grip - QPoint(0, start.y() - 30);
    moveMouse(*page, accepted);
    QCOMPARE(page->pos(), QPoint(start.x(), 30));

    // Further up: the top stops at 22, however far the mouse goes.
    moveMouse(*page, accepted - QPoint(0, 20));
    QCOMPARE(page->y(), 22);
    moveMouse(*page, accepted - QPoint(0, 200));
    QCOMPARE(page->y(), 22);
    // Back down, but still above the last accepted position: no change.
    moveMouse(*page, accepted - QPoint(0, 5));
    QCOMPARE(page->y(), 22);
    // Below it: followed again by the distance below that position.
    moveMouse(*page, accepted + QPoint(7, 6));
    // Six pixels below the accepted point moves the top from 22 to 28, not to 36 as the offset
    // from the press would give. The sideways 7 still follows.
    QCOMPARE(page->pos(), QPoint(start.x() + 7, 28));

    QTest::mouseRelease(page.get(), Qt::LeftButton, {}, accepted + QPoint(7, 6) - page->pos());
}

void TolvaDialogTest::nextScreenOpensAtMovedCentre()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    const QPoint before = centreOf(*page);
    const QPoint grip = page->pos() + QPoint(200, 150);
    QTest::mousePress(page.get(), Qt::LeftButton, {}, grip - page->pos());
    moveMouse(*page, grip + QPoint(-33, 41));
    QTest::mouseRelease(page.get(), Qt::LeftButton, {}, grip + QPoint(-33, 41) - page->pos());
    // The drag moves the shared centre by (-33, 41). This carries over to every later test in this
    // run.
    QCOMPARE(centreOf(*page), before + QPoint(-33, 41));

    auto box = makeScreen(true, largeBoxSize);
    box->show();
    // A box of another size opens centred on the moved point, not on the desktop's centre.
    QCOMPARE(centreOf(*box), before + QPoint(-33, 41));
    box->hide();
    auto nextPage = makeScreen(false, pageSize);
    nextPage->show();
    // A page of the same size at the same centre lands exactly where the dragged page is.
    QCOMPARE(nextPage->pos(), page->pos());
}

void TolvaDialogTest::boxIsNotDraggable()
{
    auto box = makeScreen(true, largeBoxSize);
    box->show();
    const QPoint start = box->pos();
    const QPoint grip = start + QPoint(100, 100);
    QTest::mousePress(box.get(), Qt::LeftButton, {}, grip - box->pos());
    moveMouse(*box, grip + QPoint(30, 30));
    // A left-button drag leaves an alert box where it is, even with no modifier held.
    QCOMPARE(box->pos(), start);
    QTest::mouseRelease(box.get(), Qt::LeftButton, {}, grip + QPoint(30, 30) - box->pos());
}

void TolvaDialogTest::execResults_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    // accept gives 1, reject gives 0, done passes its code through, and both Escape and a
    // window-manager close count as a rejection, giving 0.
    QTest::newRow("accept") << QStringLiteral("accept") << 1;
    QTest::newRow("reject") << QStringLiteral("reject") << 0;
    QTest::newRow("done 7") << QStringLiteral("done") << 7;
    QTest::newRow("escape") << QStringLiteral("escape") << 0;
    QTest::newRow("closed by the window manager") << QStringLiteral("close") << 0;
}

void TolvaDialogTest::execResults()
{
    QFETCH(QString, ending);
    QFETCH(int, result);

    auto box = makeScreen(true, largeBoxSize);
    bool shownDuringLoop = false;
    // A zero timer with the box as its context fires inside exec's own loop, after the box is
    // shown. The [&] captures stay valid because exec blocks until the loop ends.
    QTimer::singleShot(0, box.get(), [&] {
        shownDuringLoop = box->isVisible();
        if (ending == QLatin1String("accept"))
            box->accept();
        else if (ending == QLatin1String("reject"))
            box->reject();
        else if (ending == QLatin1String("done"))
            box->done(7);
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(box.get(), Qt::Key_Escape);
        else
            box->close();
    });
    QCOMPARE(box->exec(), result);
    QVERIFY(shownDuringLoop);
    // However the loop ended, exec leaves the box hidden.
    QVERIFY(!box->isVisible());
}

void TolvaDialogTest::escapeOnPageDoesNothing()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is sent straight to the page, so its key handler alone decides whether Escape is
    // accepted.
    QApplication::sendEvent(page.get(), &escape);
    QVERIFY(page->isVisible());
    // An accepted Escape leaves the page open and is not passed on to a parent.
    QVERIFY2(escape.isAccepted(), "Escape is not passed on");

    // Other keys go on to the widget's default handling.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(page.get(), &other);
    // A key the page does not handle comes back not accepted.
    QVERIFY(!other.isAccepted());
}

void TolvaDialogTest::returnPressesFocusedElseDefault_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("tabTo"); // empty: the focus as the screen opens
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // empty: none

    // Rows name a screen, where Tab should move first, the key, and the single button expected to
    // be clicked. In the name field, Return still presses the default. On the "more room" screen,
    // none of the three keys clicks any button.
    const int ret = Qt::Key_Return;
    QTest::newRow("question: default") << "question" << "" << ret << "noPushButton";
    QTest::newRow("question: Tab to Yes") << "question" << "yesPushButton" << ret << "yesPushButton";
    QTest::newRow("question: Tab to Yes, Enter")
        << "question" << "yesPushButton" << int(Qt::Key_Enter) << "yesPushButton";
    QTest::newRow("no drive: Tab to Cancel") << "no drive" << "cancelPushButton" << ret << "cancelPushButton";
    QTest::newRow("main: no focus") << "main" << "" << ret << "backupNowPushButton";
    QTest::newRow("customize: default") << "customize" << "" << ret << "backupNowPushButton";
    QTest::newRow("customize: Tab to Add...") << "customize" << "addFilePushButton" << ret << "addFilePushButton";
    QTest::newRow("customize: Tab to Change...")
        << "customize" << "changeTargetPushButton" << ret << "changeTargetPushButton";
    QTest::newRow("customize: in the name field")
        << "customize" << "targetFolderNameLineEdit" << ret << "backupNowPushButton";
    QTest::newRow("success: default") << "success" << "" << ret << "quitPushButton";
    QTest::newRow("errors: Tab to Check report")
        << "errors" << "checkReportPushButton" << ret << "checkReportPushButton";
    QTest::newRow("proposal: Tab to Customize")
        << "proposal" << "customizePushButton" << ret << "customizePushButton";
    QTest::newRow("more room: Return") << "more room" << "" << ret << "";
    QTest::newRow("more room: Enter") << "more room" << "" << int(Qt::Key_Enter) << "";
    QTest::newRow("more room: Escape") << "more room" << "" << int(Qt::Key_Escape) << "";
}

void TolvaDialogTest::returnPressesFocusedElseDefault()
{
    QFETCH(QString, screen);
    QFETCH(QString, tabTo);
    QFETCH(int, key);
    QFETCH(QString, pressed);

    const std::unique_ptr<tolvadialog> shown = keyScreens().at(screen)();
    // Only which button the key presses counts here, not what it then does.
    std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
    const QList<QPushButton *> buttons = shown->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // Every connection to clicked is dropped, so a pressed button only records a click and
        // cannot close this screen or open another.
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        clicks[button->objectName()] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
    }
    // An expected name must belong to a button that has a spy, or the test could not see it
    // clicked.
    if (!pressed.isEmpty())
        QVERIFY(clicks.count(pressed) == 1);
    shown->show();
    shown->activateWindow();
    // Key events go to the active window's focus widget, so the window must be active before any
    // key is sent.
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));

    if (!tabTo.isEmpty()) {
        auto *target = shown->findChild<QWidget *>(tabTo);
        QVERIFY(target);
        // The loop sends at most 20 Tabs and stops once focus reaches the target. The comparison
        // after it fails if the target was never reached.
        for (int tab = 0; tab < 20 && QApplication::focusWidget() != target; ++tab)
            QTest::keyClick(shown->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
    }
    // The keypad's Enter carries KeypadModifier, as real keypad input does.
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(shown->windowHandle(), Qt::Key(key), modifiers);

    QStringList seen;
    // The spies are read in name order, one entry per click, so two clicks, or clicks on two
    // buttons, fail the comparison.
    for (const auto &spy : clicks) {
        for (int i = 0; i < spy.second->count(); ++i)
            seen << spy.first;
    }
    QCOMPARE(seen, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    // Whatever it presses, the key must leave the screen open.
    QVERIFY(shown->isVisible());
}

void TolvaDialogTest::destroyedBoxReactivatesPage()
{
    auto page = makeScreen(false, pageSize);
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));

    auto box = makeScreen(true, largeBoxSize);
    QTimer::singleShot(0, box.get(), [&] {
        // The box is accepted only after it has become the active window, so the page has lost
        // activation before the box goes.
        QTRY_COMPARE(QApplication::activeWindow(), box.get());
        box->accept();
    });
    QCOMPARE(box->exec(), 1);

    // Some other window has the focus when the box goes.
    QWidget other;
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    // Destroying the closed box must hand activation back to the page, even though another window
    // held it.
    box.reset();
    QTRY_COMPARE(QApplication::activeWindow(), page.get());
}

void TolvaDialogTest::execEndedFromOutsideReturnsZero()
{
    auto box = makeScreen(true, largeBoxSize);
    int result = -1;
    // exec runs nested inside the application's loop, which starts below.
    QTimer::singleShot(0, box.get(), [&] { result = box->exec(); });
    // After 50 ms, exit ends the loops without any accept, reject or done. The box's exec then
    // returns 0, and QApplication::exec returns.
    QTimer::singleShot(50, box.get(), [] { QCoreApplication::exit(0); });
    QApplication::exec();
    QCOMPARE(result, 0);
}

TOLVA_UI_TEST_MAIN(TolvaDialogTest)
#include "tst_tolvadialog.moc"
