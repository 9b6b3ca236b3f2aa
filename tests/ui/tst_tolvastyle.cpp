/*
 * Tests tolvastyle, the app's style, on widgets placed on a tolvadialog page. It checks the push
 * button's images for each state, its palette and its shape, and that no focus rectangle is drawn
 * except a dotted outline after Tab. It also checks the skinning of exact QFrame instances,
 * including after a resize, the progress bar's groove, contents and percentage strip, and which
 * controls are drawn. It then calls the nine- and three-slice builders directly. NinePieces loads
 * a set of nine images by prefix and works out the expected pixel at any size, and showsSet
 * compares a grab against it. init gives each test a fresh page and button; cleanup destroys them
 * and moves the cursor away.
 */
#include "embeddedimages.h"
#include "tolvadialog.h"
#include "tolvastyle.h"
#include "uitestmain.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The nine pieces of a set, and the picture they make at a size, worked out
// piece by piece.
struct NinePieces
{
    // These are the four corners (tl, tr, bl, br), the four edges (t, b, l, r) and the inside
    // gradient g.
    QImage tl, tr, bl, br, t, b, l, r, g;

    explicit NinePieces(const QString &prefix)
        : tl(piece(prefix, "topleft")), tr(piece(prefix, "topright")),
          bl(piece(prefix, "bottomleft")), br(piece(prefix, "bottomright")),
          t(piece(prefix, "bordertop")), b(piece(prefix, "borderbottom")),
          l(piece(prefix, "borderleft")), r(piece(prefix, "borderright")),
          g(piece(prefix, "gradient"))
    {
    }

    // A prefix and a name make a file name: for example, "frame_" and "topleft" give
    // "frame_topleft.png". RGB32 makes every pixel read back opaque.
    static QImage piece(const QString &prefix, const char *name)
    {
        return loadImage(prefix + QLatin1String(name) + QLatin1String(".png"))
            .convertToFormat(QImage::Format_RGB32);
    }

    // Corners are tried first, then the edges, and then the gradient, so the corners win where
    // pieces overlap. Edges stretch: the top and bottom read only column 0, and the sides only row
    // 0. For example, with 5-pixel corners at w = 80, the point (77, 2) reads the top-right corner
    // at (2, 2).
    QRgb pixel(int w, int h, int x, int y) const
    {
        if (x < tl.width() && y < tl.height())
            return tl.pixel(x, y);
        if (x >= w - tr.width() && y < tr.height())
            return tr.pixel(x - (w - tr.width()), y);
        if (x < bl.width() && y >= h - bl.height())
            return bl.pixel(x, y - (h - bl.height()));
        if (x >= w - br.width() && y >= h - br.height())
            return br.pixel(x - (w - br.width()), y - (h - br.height()));
        if (y < t.height())
            return t.pixel(0, y);
        if (y >= h - b.height())
            return b.pixel(0, y - (h - b.height()));
        if (x < l.width())
            return l.pixel(x, 0);
        if (x >= w - r.width())
            return r.pixel(x - (w - r.width()), 0);
        // The gradient is scaled to the area inside the edges, and rebuilt only when that size
        // changes. The mutable cache lets the method stay const.
        const QSize innerSize(w - l.width() - r.width(), h - t.height() - b.height());
        if (inner.size() != innerSize)
            inner = g.scaled(innerSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return inner.pixel(x - l.width(), y - t.height());
    }

private:
    mutable QImage inner; // the gradient at the last size asked for
};

QImage grabbed(QWidget *w)
{
    // ARGB32 keeps the grab's alpha, which showsSet uses to skip pixels that are not fully opaque.
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Every pixel of the shot that the shape keeps shows the set; the key
// colour of the outer corners is cut away.
bool showsSet(const QImage &shot, const NinePieces &set, QString *why)
{
    const int w = shot.width(), h = shot.height();
    // Any expected pixel of this colour is skipped, wherever it falls, and not only in the
    // corners.
    const QRgb key = set.tl.pixel(0, 0);
    int compared = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb expected = set.pixel(w, h, x, y);
            if (expected == key)
                continue;
            const QRgb seen = shot.pixel(x, y);
            if (qAlpha(seen) != 255)
                continue;
            // Only the colour bits are compared, so the alpha of the piece and of the grab does
            // not matter.
            if ((seen & 0xffffff) != (expected & 0xffffff)) {
                *why = QStringLiteral("(%1, %2) is %3, not %4")
                           .arg(x).arg(y).arg(seen, 8, 16).arg(expected, 8, 16);
                return false;
            }
            ++compared;
        }
    }
    // At least half the pixels must have been compared, so a grab that is mostly clear or
    // key-coloured cannot pass. An 80 by 24 button needs 960 of its 1920 pixels.
    if (compared < w * h / 2) {
        *why = QStringLiteral("only %1 pixels were compared").arg(compared);
        return false;
    }
    return true;
}

// A subclass that adds nothing, so it differs from QFrame only by its class name.
class MyFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
};

} // namespace

// init and cleanup run around every test function and every data row, so no test sees the previous
// one's widgets.
class TolvaStyleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonImagesFollowState_data();
    void buttonImagesFollowState();
    void hoverFollowsMouseThroughRepaint();
    void buttonPaletteAndShape();
    void noFocusRectangle();
    void keyboardFocusIsMarked();
    void frameShowsOnlyItsSkin();
    void skinFollowsLaterSize();
    void onlyExactClassesAreSkinned();
    void progressContentsLength_data();
    void progressContentsLength();
    void progressGrooveFillsBar();
    void percentageBesideTheContents_data();
    void percentageBesideTheContents();
    void controlsDrawnOrNot_data();
    void controlsDrawnOrNot();
    void builders();

private:
    // The button is a child of the page and is deleted with it; cleanup then clears the raw
    // pointer.
    std::unique_ptr<tolvadialog> page;
    QPushButton *button = nullptr;
};

void TolvaStyleTest::init()
{
    // The page is not shown here. Tests show it themselves after their setup, and the style's
    // palette change appears only on show (see buttonPaletteAndShape).
    page = std::make_unique<tolvadialog>(nullptr, nullptr);
    page->resize(490, 400);
    button = new QPushButton(page.get());
    // An 80 by 24 button. The local point (40, 12) that the tests use is its centre.
    button->setGeometry(200, 300, 80, 24);
}

void TolvaStyleTest::cleanup()
{
    page.reset();
    button = nullptr;
    // Leave the mouse out of every later window.
    QCursor::setPos(QPoint(5000, 5000));
}

void TolvaStyleTest::buttonImagesFollowState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("set");

    // A pressed button uses the pressed set, whether or not the mouse is over it, and so does a
    // checked one. A disabled button stays at rest even under the mouse.
    QTest::newRow("at rest") << QStringLiteral("rest") << QStringLiteral("button_inactive_");
    QTest::newRow("under the mouse") << QStringLiteral("hover") << QStringLiteral("button_active_");
    QTest::newRow("pressed") << QStringLiteral("pressed") << QStringLiteral("button_pressed_");
    QTest::newRow("pressed under the mouse")
        << QStringLiteral("pressed hover") << QStringLiteral("button_pressed_");
    QTest::newRow("toggled on") << QStringLiteral("on") << QStringLiteral("button_pressed_");
    QTest::newRow("disabled under the mouse")
        << QStringLiteral("disabled hover") << QStringLiteral("button_inactive_");
}

void TolvaStyleTest::buttonImagesFollowState()
{
    QFETCH(QString, state);
    QFETCH(QString, set);

    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    if (state.contains(QLatin1String("disabled")))
        button->setEnabled(false);
    if (state.contains(QLatin1String("hover"))) {
        // Hover comes through events, so underMouse is polled until the move has been handled.
        QTest::mouseMove(button, QPoint(40, 12));
        QTRY_VERIFY(button->underMouse());
    }
    if (state.contains(QLatin1String("pressed"))) {
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 12));
        QVERIFY(button->isDown());
    }
    if (state == QLatin1String("on")) {
        button->setCheckable(true);
        button->setChecked(true);
    }

    QString why;
    QVERIFY2(showsSet(grabbed(button), NinePieces(set), &why), qPrintable(why));

    if (state.contains(QLatin1String("pressed")))
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 12));
}

void TolvaStyleTest::hoverFollowsMouseThroughRepaint()
{
    // The three sets must differ for the pictures to tell them apart.
    const NinePieces rest(QStringLiteral("button_inactive_"));
    const NinePieces hover(QStringLiteral("button_active_"));
    const NinePieces pressed(QStringLiteral("button_pressed_"));
    // If two sets shared their gradient, the pictures could not tell them apart and the checks
    // below would prove nothing.
    QVERIFY(rest.g != hover.g && hover.g != pressed.g && rest.g != pressed.g);

    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The mouse is parked on the page, away from the button, so the button starts at rest.
    QTest::mouseMove(page.get(), QPoint(20, 200));

    int paints = 0;
    struct PaintWatch : QObject
    {
        int *count;
        explicit PaintWatch(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            // Returning false lets every paint through; the filter only counts them.
            return false;
        }
    } watch(&paints);
    button->installEventFilter(&watch);
    // The paints of showing the page are queued; they go before counting.
    QCoreApplication::sendPostedEvents();
    paints = 0;

    QTest::mouseMove(button, QPoint(40, 12));
    QTRY_VERIFY(button->underMouse());
    // A hover change alone must cause a repaint, with no explicit update call from the test.
    QTRY_VERIFY(paints > 0);
    QString why;
    QVERIFY2(showsSet(grabbed(button), hover, &why), qPrintable(why));

    paints = 0;
    QTest::mouseMove(page.get(), QPoint(20, 200));
    // Leaving the button must repaint it back to the rest set.
    QTRY_VERIFY(!button->underMouse());
    QTRY_VERIFY(paints > 0);
    QVERIFY2(showsSet(grabbed(button), rest, &why), qPrintable(why));
    button->removeEventFilter(&watch);
}

void TolvaStyleTest::buttonPaletteAndShape()
{
    const QPalette before = button->palette();
    page->show();
    const QPalette after = button->palette();
    // Active and inactive button text are set to (0, 0, 100), and disabled text to (160, 160,
    // 164).
    QCOMPARE(after.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 100));
    QCOMPARE(after.color(QPalette::Inactive, QPalette::ButtonText), QColor(0, 0, 100));
    QCOMPARE(after.color(QPalette::Disabled, QPalette::ButtonText), QColor(160, 160, 164));
    // Every other active colour, apart from Window, stays as it was before show.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::ButtonText || role == QPalette::Window)
            continue;
        QCOMPARE(after.color(QPalette::Active, QPalette::ColorRole(role)),
                 before.color(QPalette::Active, QPalette::ColorRole(role)));
    }

    // The button takes the shape of its picture at rest.
    const QRegion shape = button->mask();
    QVERIFY(!shape.isEmpty());
    // (0, 0) and (79, 23) are the opposite corners of the 80 by 24 button, and both are cut away.
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(79, 23)));
    QVERIFY(shape.contains(QPoint(40, 0)));
    QVERIFY(shape.contains(QPoint(40, 12)));
}

void TolvaStyleTest::noFocusRectangle()
{
    auto *other = new QPushButton(page.get());
    other->setGeometry(300, 300, 80, 24);
    button->setText(QStringLiteral("OK"));
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage withoutFocus = grabbed(button);
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    // Gaining focus by setFocus, without Tab, must leave the button's picture unchanged.
    QCOMPARE(grabbed(button), withoutFocus);

    // Asked directly, the style draws no focus rectangle either.
    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    const QImage blank = canvas;
    QStyleOptionFocusRect option;
    option.initFrom(button);
    option.rect = QRect(0, 0, 40, 20);
    QPainter painter(&canvas);
    // Both the focus rectangle and the default-button frame are drawn onto white. An unchanged
    // canvas means the style draws neither.
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameDefaultButton, &option, &painter, button);
    painter.end();
    QCOMPARE(canvas, blank);
}

// Once the user moves with Tab, the focused push button, and it alone,
// shows a dotted outline in the button text's colour inside its face.
void TolvaStyleTest::keyboardFocusIsMarked()
{
    auto *other = new QPushButton(page.get());
    other->setGeometry(300, 300, 80, 24);
    button->setText(QStringLiteral("OK"));
    other->setText(QStringLiteral("No"));
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // The button's picture at rest is taken while the other button holds focus.
    const QImage atRest = grabbed(button);
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    // The other button's picture is taken unmarked, before any Tab has been pressed.
    const QImage otherAtRest = grabbed(other);

    QTest::keyClick(page->windowHandle(), Qt::Key_Tab);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(grabbed(button), atRest);
    const QImage marked = grabbed(other);
    QVERIFY(marked != otherAtRest);
    // Five pixels in from the sides, four from the top and the bottom.
    const QRect outline = other->rect().adjusted(5, 4, -5, -4);
    int inMarkColour = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            // Every pixel the mark changes must lie on that rectangle's border.
            if (marked.pixel(x, y) == otherAtRest.pixel(x, y))
                continue;
            const bool onOutline = (x == outline.left() || x == outline.right()
                                    || y == outline.top() || y == outline.bottom())
                && outline.contains(x, y);
            QVERIFY2(onOutline, qPrintable(QStringLiteral("(%1, %2) changed").arg(x).arg(y)));
            if ((marked.pixel(x, y) & 0xffffff) == (tolvastyle::buttonTextColor.rgb() & 0xffffff))
                ++inMarkColour;
        }
    }
    // More than 20 pixels in the text colour ensures a real outline, not a few stray pixels.
    QVERIFY(inMarkColour > 20);

    // Back with Tab: the mark moves along.
    QTest::keyClick(page->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(grabbed(other), otherAtRest);
    QVERIFY(grabbed(button) != atRest);
}

void TolvaStyleTest::frameShowsOnlyItsSkin()
{
    auto *frame = new QFrame(page.get());
    frame->setGeometry(30, 35, 340, 130);
    // A raised StyledPanel frame of the plain QFrame class is skinned.
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    page->show();

    QVERIFY(frame->autoFillBackground());
    // The background texture is built at the frame's own size, 340 by 130.
    QCOMPARE(frame->palette().brush(QPalette::Window).texture().size(), QSize(340, 130));
    QString why;
    QVERIFY2(showsSet(grabbed(frame), NinePieces(QStringLiteral("frame_")), &why), qPrintable(why));
    QVERIFY(!frame->mask().contains(QPoint(0, 0)));
    QVERIFY(frame->mask().contains(QPoint(170, 65)));
}

void TolvaStyleTest::skinFollowsLaterSize()
{
    // As in a layout, which sizes its widgets after they are polished.
    auto *frame = new QFrame(page.get());
    frame->setGeometry(30, 35, 100, 100);
    frame->setFrameShape(QFrame::StyledPanel);
    page->show();
    // Both resizes come after show, so the skins must follow the new sizes, not the size at
    // polish.
    frame->resize(340, 130);
    button->resize(120, 30);

    QCOMPARE(frame->palette().brush(QPalette::Window).texture().size(), QSize(340, 130));
    QVERIFY(frame->mask().contains(QPoint(300, 120)));
    // The far corner of the new size is cut away, which shows that the mask was rebuilt for 340 by
    // 130.
    QVERIFY(!frame->mask().contains(QPoint(339, 129)));
    QVERIFY(button->mask().contains(QPoint(110, 15)));
    QVERIFY(!button->mask().contains(QPoint(119, 29)));
    QString why;
    QVERIFY2(showsSet(grabbed(button), NinePieces(QStringLiteral("button_inactive_")), &why),
             qPrintable(why));
}

void TolvaStyleTest::onlyExactClassesAreSkinned()
{
    auto *frame = new MyFrame(page.get());
    frame->setGeometry(10, 10, 100, 50);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *edit = new QLineEdit(page.get());
    edit->setGeometry(10, 70, 100, 20);
    auto *list = new QTreeWidget(page.get());
    list->setGeometry(10, 100, 100, 100);
    page->show();

    for (QWidget *w : {static_cast<QWidget *>(frame), static_cast<QWidget *>(edit),
                       static_cast<QWidget *>(list)}) {
        // WA_SetPalette stays off, so no palette was set on these widgets. The class name labels
        // any failure.
        QVERIFY2(!w->testAttribute(Qt::WA_SetPalette), w->metaObject()->className());
        QVERIFY(!w->autoFillBackground());
        QVERIFY(w->mask().isEmpty());
    }
}

void TolvaStyleTest::progressContentsLength_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("length");
    // -1 means setValue is never called, and QProgressBar starts with value -1. The contents are
    // 13 pixels long even then.
    QTest::newRow("before the first value") << -1 << 13;
    QTest::newRow("0") << 0 << 16;
    QTest::newRow("50") << 50 << 211;
    QTest::newRow("100") << 100 << 407;
}

void TolvaStyleTest::progressContentsLength()
{
    QFETCH(int, value);
    QFETCH(int, length);

    auto *bar = new QProgressBar(page.get());
    bar->setGeometry(40, 200, 410, 15);
    // With the text off, only the contents differ from the groove.
    bar->setTextVisible(false);
    if (value >= 0)
        bar->setValue(value);
    QCOMPARE(bar->value(), value);
    page->show();

    // The groove alone, as the style draws it, is what the contents cover.
    QImage groove(410, 15, QImage::Format_ARGB32_Premultiplied);
    groove.fill(Qt::transparent);
    {
        QStyleOptionProgressBar option;
        option.initFrom(bar);
        // Only the groove is painted onto a clear image, so the pixels that differ from the grab
        // are the contents.
        QPainter painter(&groove);
        QApplication::style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, bar);
    }
    groove = groove.convertToFormat(QImage::Format_ARGB32);
    QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shot.size(), QSize(410, 15));

    auto differs = [&](int x, int y) { return shot.pixel(x, y) != groove.pixel(x, y); };
    // Row 7 is the middle of the 15-pixel bar.
    const int middle = 7;
    int first = -1, last = -1;
    for (int x = 0; x < 410; ++x) {
        if (differs(x, middle)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // The contents start 2 pixels in, and run for the row's length.
    QCOMPARE(first, 2);
    QCOMPARE(last - first + 1, length);
    // Rows 2 to 13, in the middle of the contents.
    const int column = first + length / 2;
    int top = -1, bottom = -1;
    for (int y = 0; y < 15; ++y) {
        if (differs(column, y)) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    QCOMPARE(top, 2);
    QCOMPARE(bottom, 13);
}

void TolvaStyleTest::progressGrooveFillsBar()
{
    auto *bar = new QProgressBar(page.get());
    bar->setGeometry(40, 200, 410, 15);
    bar->setTextVisible(false);
    page->show();
    const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage centre = loadImage(QStringLiteral("progressbargroove_center.png"));
    // Away from the contents and the rounded ends, the groove's centre piece.
    for (int x = 40; x < 400; x += 7) {
        // Rows 0 and 14 must match the centre piece's column 0, in colour only.
        QCOMPARE(shot.pixel(x, 0) & 0xffffff, centre.pixel(0, 0) & 0xffffff);
        QCOMPARE(shot.pixel(x, 14) & 0xffffff, centre.pixel(0, 14) & 0xffffff);
    }
}

void TolvaStyleTest::percentageBesideTheContents_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("beside");
    // Left-aligned bars put the percentage in the right-hand strip. A centred bar draws it over
    // the contents.
    QTest::newRow("0, left") << 0 << int(Qt::AlignLeft) << true;
    QTest::newRow("24, left and centred vertically") << 24 << int(Qt::AlignLeft | Qt::AlignVCenter) << true;
    QTest::newRow("100, left") << 100 << int(Qt::AlignLeft) << true;
    QTest::newRow("50, centred") << 50 << int(Qt::AlignCenter) << false;
}

// The pages' bars show their percentage in a strip at the right end of the
// groove, which the contents never cover, not over the contents.
void TolvaStyleTest::percentageBesideTheContents()
{
    QFETCH(int, value);
    QFETCH(int, alignment);
    QFETCH(bool, beside);

    // A new bar is made for each shot and deleted after the grab, so two bars never overlap on the
    // page. Value -1 with the text off gives the empty groove.
    const auto shotOf = [this](int value, int alignment, bool text) {
        auto *bar = new QProgressBar(page.get());
        bar->setGeometry(40, 200, 410, 15);
        bar->setAlignment(Qt::Alignment(alignment));
        bar->setTextVisible(text);
        bar->setValue(value);
        page->show();
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        delete bar;
        return shot;
    };
    const QImage withText = shotOf(value, alignment, true);
    const QImage groove = shotOf(-1, alignment, false);
    const int strip = 410 - 40; // "100%" and its margin fit in 40 pixels
    // True if any pixel in columns from up to to (not included) differs from under.
    const auto drawnOver = [&](const QImage &under, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 15; ++y)
                if (withText.pixel(x, y) != under.pixel(x, y))
                    return true;
        return false;
    };
    if (beside) {
        QVERIFY2(drawnOver(groove, strip, 410), "no percentage in the strip");
        // The contents stop short of the strip, even at 100.
        for (int x = strip; x < 410; ++x)
            QCOMPARE(withText.pixel(x, 13) & 0xffffff, groove.pixel(x, 13) & 0xffffff);
        if (value == 0)
            QVERIFY2(!drawnOver(groove, 20, strip), "text over the bar");
    } else {
        // A centred bar is compared against itself with the text off, so only the text can differ.
        QVERIFY2(drawnOver(shotOf(value, alignment, false), 0, strip), "no percentage over the bar");
    }
}

void TolvaStyleTest::controlsDrawnOrNot_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("check box") << QStringLiteral("check") << false;
    QTest::newRow("radio button") << QStringLiteral("radio") << false;
    // Qt's file dialog, which the choosers show, needs its tool buttons.
    QTest::newRow("tool button") << QStringLiteral("tool") << true;
}

void TolvaStyleTest::controlsDrawnOrNot()
{
    QFETCH(QString, kind);
    QFETCH(bool, drawn);

    QWidget *control = nullptr;
    if (kind == QLatin1String("check")) {
        control = new QCheckBox(QStringLiteral("Check"), page.get());
    } else if (kind == QLatin1String("radio")) {
        control = new QRadioButton(QStringLiteral("Radio"), page.get());
    } else {
        auto *tool = new QToolButton(page.get());
        tool->setText(QStringLiteral("Tool"));
        control = tool;
    }
    control->setGeometry(10, 10, 100, 24);
    page->show();

    // Only what the widget paints itself, not the background it shows.
    QImage shot(control->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // Only DrawChildren is passed, without DrawWindowBackground, so any non-clear pixel was
    // painted by the control itself.
    control->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    bool painted = false;
    for (int y = 0; y < shot.height() && !painted; ++y)
        for (int x = 0; x < shot.width() && !painted; ++x)
            painted = qAlpha(shot.pixel(x, y)) != 0;
    QCOMPARE(painted, drawn);
}

void TolvaStyleTest::builders()
{
    const NinePieces frame(QStringLiteral("frame_"));
    // 23 by 17 is an odd size, not taken from any widget. The mask must be set so that the corners
    // are cut.
    const QPixmap nine = tolvastyle::makeNineSlicePixmap(23, 17, frame.tl, frame.tr, frame.bl,
                                                         frame.br, frame.t, frame.b, frame.l,
                                                         frame.r, frame.g);
    QCOMPARE(nine.size(), QSize(23, 17));
    QVERIFY(!nine.mask().isNull());
    QString why;
    QVERIFY2(showsSet(nine.toImage().convertToFormat(QImage::Format_ARGB32), frame, &why),
             qPrintable(why));

    const QImage left = loadImage(QStringLiteral("progressbarcontents_left.png"));
    const QImage centre = loadImage(QStringLiteral("progressbarcontents_center.png"));
    const QImage right = loadImage(QStringLiteral("progressbarcontents_right.png"));
    const QPixmap three = tolvastyle::makeThreeSlicePixmap(30, left, centre, right);
    // The three-slice pixmap takes its height from the left piece.
    QCOMPARE(three.size(), QSize(30, left.height()));
    const QImage threeImage = three.toImage().convertToFormat(QImage::Format_ARGB32);
    const int middle = left.height() / 2;
    // x = 2 reads the left piece's column 2, so the left piece starts at 0. The centre piece's
    // column 0 fills the middle. x = 26 reads the right piece's column 4, which places its start
    // at x = 22.
    QCOMPARE(threeImage.pixel(2, middle) & 0xffffff, left.pixel(2, middle) & 0xffffff);
    QCOMPARE(threeImage.pixel(15, middle) & 0xffffff, centre.pixel(0, middle) & 0xffffff);
    QCOMPARE(threeImage.pixel(26, middle) & 0xffffff, right.pixel(4, middle) & 0xffffff);

    // Too small for its pieces: nothing to draw, and no crash.
    QVERIFY(tolvastyle::makeThreeSlicePixmap(0, left, centre, right).isNull());
    const QPixmap tiny = tolvastyle::makeNineSlicePixmap(4, 4, frame.tl, frame.tr, frame.bl,
                                                         frame.br, frame.t, frame.b, frame.l,
                                                         frame.r, frame.g);
    // A 4 by 4 nine-slice request still returns a pixmap of that size.
    QCOMPARE(tiny.size(), QSize(4, 4));
}

TOLVA_UI_TEST_MAIN(TolvaStyleTest)
#include "tst_tolvastyle.moc"
