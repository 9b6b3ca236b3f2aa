#include "tolvadialog.h"

#include "embeddedimages.h"
#include "skinpainting.h"

#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

enum SkinPiece {
    Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
    PinLeft, PinRight, Gradient, LogoSmall, LogoWithTitle, SkinPieceCount
};

const char *const skinImageNames[SkinPieceCount] = {
    "bordertop.png",   "borderbottom.png", "borderleft.png",   "borderright.png",
    "topleft.png",     "topright.png",     "bottomleft.png",   "bottomright.png",
    "pinleft.png",     "pinright.png",     "gradient.png",     "tolvalogosmall.png",
    "tolvalogosmallwithtitle.png",
};

// The window's skin tiles its top and bottom by two pixels whatever the
// piece's width, its sides by the side piece's height, and places its far
// edges by the corners.
void drawWindowFrame(QPainter &painter, const QSize &size, const QImage *skin)
{
    const FramePieces pieces{skin[TopLeft], skin[TopRight], skin[BottomLeft], skin[BottomRight],
                             skin[Top],     skin[Bottom],   skin[Left],       skin[Right],
                             skin[Gradient]};
    drawFrame(painter, size, pieces, {2, skin[Left].height(), EdgeLayout::FarEdges::ByCorners});
}

} // namespace

QImage tolvadialog::skinImages[13];
QPixmap *tolvadialog::normalBackground = nullptr;
QPixmap *tolvadialog::alertBackground = nullptr;
bool tolvadialog::imagesLoaded = false;
QPoint tolvadialog::windowCenter(-1, -1);
QPointer<tolvadialog> tolvadialog::currentPage;
QPointer<QAction> tolvadialog::quitCommand;

void tolvadialog::setQuitCommand(QAction *command)
{
    quitCommand = command;
}

tolvadialog::tolvadialog(QWidget *parent, const char *name, Qt::WindowFlags f)
    : QWidget(parent, f | Qt::Window | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    lastMousePos = QPoint(0, 0);
    if (!imagesLoaded)
        loadSkinImages();
    setAlert(false);
    // The collection has no icon image, so this leaves the default icon.
    const QPixmap icon = loadPixmap(QStringLiteral("tolvaIcon.png"));
    if (!icon.isNull())
        setWindowIcon(icon);
    if (quitCommand)
        addAction(quitCommand);
}

tolvadialog::~tolvadialog()
{
    if (currentPage && currentPage != this && currentPage->isVisible()) {
        currentPage->setWindowState(currentPage->windowState() | Qt::WindowActive);
        currentPage->activateWindow();
    }
}

void tolvadialog::setScreenFont()
{
    // The fixed layouts are made for Verdana 11 at one pixel per point.
    QFont screenFont = font();
    screenFont.setFamily(QStringLiteral("Verdana"));
    screenFont.setPixelSize(11);
    setFont(screenFont);
}

void tolvadialog::finishScreen(const QSize &size)
{
    resize(size.expandedTo(minimumSizeHint()));
    // Polished again, with the final geometry, when first shown.
    setAttribute(Qt::WA_WState_Polished, false);
}

void tolvadialog::loadSkinImages()
{
    for (int i = 0; i < SkinPieceCount; ++i)
        skinImages[i] = loadImage(QString::fromLatin1(skinImageNames[i]));
    delete normalBackground;
    delete alertBackground;
    normalBackground = new QPixmap;
    alertBackground = new QPixmap;
    imagesLoaded = true;
}

void tolvadialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    setWindowTitle(QStringLiteral("Tolva Backup"));

    QPixmap *background = alert ? alertBackground : normalBackground;
    if (background->isNull() || background->width() != width() || background->height() != height())
        buildBackground();
    const QBitmap shape = background->mask();
    if (!shape.isNull())
        setMask(shape);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(*background));
    setPalette(pal);
    setAutoFillBackground(true);

    if (windowCenter.x() == -1 && windowCenter.y() == -1) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        windowCenter = QPoint((available.left() + available.right()) / 2,
                              (available.top() + available.bottom()) / 2);
    }
    move(windowCenter.x() - width() / 2, windowCenter.y() - height() / 2);
    dragging = false;

    if (!alert)
        currentPage = this;
    rememberDefaultButtons();
    // Return and Enter press the default button, so it starts with the focus
    // where it can take it.
    if (QPushButton *button = visibleDefaultButton(); button && button->focusPolicy() != Qt::NoFocus)
        button->setFocus(Qt::ActiveWindowFocusReason);
}

void tolvadialog::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // The screen just shown replaces or covers the one that had the
    // keyboard, so it takes it over.
    if (visible)
        activateWindow();
}

void tolvadialog::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (!alert && e->spontaneous() && isVisible() && currentPage == this)
        windowCenter = pos() + QPoint(width() / 2, height() / 2);
}

// Qt takes the default away from an auto-default button as soon as it loses
// the focus in a window that is not a QDialog; the screen's default stays.
static const char *const screenDefaultProperty = "tolvaScreenDefault";

void tolvadialog::rememberDefaultButtons()
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isDefault())
            button->setProperty(screenDefaultProperty, true);
    }
}

QPushButton *tolvadialog::visibleDefaultButton() const
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        const bool isDefault = button->isDefault() || button->property(screenDefaultProperty).toBool();
        if (isDefault && button->isVisibleTo(this) && button->isEnabled())
            return button;
    }
    return nullptr;
}

void tolvadialog::buildBackground()
{
    const int w = width();
    const int h = height();
    const QImage *skin = skinImages;
    const QImage &pinLeft = skin[PinLeft], &pinRight = skin[PinRight];

    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        drawWindowFrame(painter, size(), skin);

        blit(painter, 9, 19, pinLeft);
        blit(painter, 9, h - pinLeft.height() - 19, pinLeft);
        blit(painter, w - pinRight.width() - 9, 19, pinRight);
        blit(painter, w - pinRight.width() - 9, h - pinRight.height() - 19, pinRight);

        const QImage &logo = alert ? skin[LogoSmall] : skin[LogoWithTitle];
        blit(painter, w / 2 - logo.width() / 2, alert ? 10 : 20, logo);
    }

    QPixmap *background = alert ? alertBackground : normalBackground;
    *background = shapedPixmap(image);
}

void tolvadialog::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    dragging = true;
    lastMousePos = e->globalPosition().toPoint();
}

void tolvadialog::mouseMoveEvent(QMouseEvent *e)
{
    QWidget::mouseMoveEvent(e);
    // The left button alone: no other button and no modifier key.
    if (!dragging || alert || e->buttons() != Qt::LeftButton || e->modifiers() != Qt::NoModifier)
        return;

    const QPoint global = e->globalPosition().toPoint();
    windowCenter += global - lastMousePos;
    // The window's top stays below the menu bar.
    if (windowCenter.y() - height() / 2 > 21)
        lastMousePos.setY(global.y());
    else
        windowCenter.setY(height() / 2 + 22);
    lastMousePos.setX(global.x());
    move(windowCenter.x() - width() / 2, windowCenter.y() - height() / 2);
}

void tolvadialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (alert)
            reject();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & ~Qt::KeypadModifier)) {
        if (!returnPressesButtons)
            return;
        // The button the user moved to with Tab is the one Return means.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        if (!focused || !focused->isVisibleTo(this) || !focused->isEnabled())
            focused = nullptr;
        if (QPushButton *button = focused ? focused : visibleDefaultButton()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void tolvadialog::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange
        && metaObject()->indexOfSlot("languageChange()") >= 0)
        QMetaObject::invokeMethod(this, "languageChange", Qt::DirectConnection);
}

void tolvadialog::closeEvent(QCloseEvent *e)
{
    if (alert && loop) {
        e->accept();
        reject();
        return;
    }
    if (!alert && e->spontaneous()) {
        e->ignore();
        // Queued: the command may ask its question, which must not run
        // inside the window system's close handling.
        if (quitCommand && quitCommand->isEnabled())
            QTimer::singleShot(0, quitCommand.data(), &QAction::trigger);
        return;
    }
    QWidget::closeEvent(e);
}

void tolvadialog::setAlert(const bool a)
{
    alert = a;
    // X11 window managers keep a box above its page only when it is a dialog
    // window, the only kind for which Qt names the page it belongs to.
    const Qt::WindowFlags kind = a ? Qt::Dialog : Qt::Window;
    if (windowType() != kind) {
        const bool shown = isVisible();
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | kind);
        if (shown)
            show();
    }
    setWindowModality(a ? Qt::ApplicationModal : Qt::NonModal);
}

int tolvadialog::exec()
{
    result = 0;
    // Transient for the page it opens over: it stays above that page and has
    // no task-bar entry of its own.
    if (currentPage && currentPage != this && currentPage->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(currentPage->windowHandle());
    }
    show();
    QEventLoop eventLoop;
    loop = &eventLoop;
    QPointer<tolvadialog> self(this);
    eventLoop.exec(QEventLoop::DialogExec);
    if (!self)
        return 0;
    loop = nullptr;
    return result;
}

void tolvadialog::accept()
{
    done(1);
}

void tolvadialog::reject()
{
    done(0);
}

void tolvadialog::done(int r)
{
    result = r;
    hide();
    if (loop)
        loop->exit(r);
}
