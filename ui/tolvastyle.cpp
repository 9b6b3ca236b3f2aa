#include "tolvastyle.h"

#include "embeddedimages.h"
#include "skinpainting.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace {

enum NinePiece { TL, BR, TR, BL, T, L, R, B, G };

const char *const buttonNormalNames[9] = {
    "button_inactive_topleft.png",   "button_inactive_bottomright.png",
    "button_inactive_topright.png",  "button_inactive_bottomleft.png",
    "button_inactive_bordertop.png", "button_inactive_borderleft.png",
    "button_inactive_borderright.png", "button_inactive_borderbottom.png",
    "button_inactive_gradient.png",
};
const char *const buttonHoverNames[9] = {
    "button_active_topleft.png",   "button_active_bottomright.png",
    "button_active_topright.png",  "button_active_bottomleft.png",
    "button_active_bordertop.png", "button_active_borderleft.png",
    "button_active_borderright.png", "button_active_borderbottom.png",
    "button_active_gradient.png",
};
const char *const buttonPressedNames[9] = {
    "button_pressed_topleft.png",   "button_pressed_bottomright.png",
    "button_pressed_topright.png",  "button_pressed_bottomleft.png",
    "button_pressed_bordertop.png", "button_pressed_borderleft.png",
    "button_pressed_borderright.png", "button_pressed_borderbottom.png",
    "button_pressed_gradient.png",
};
const char *const frameNames[9] = {
    "frame_topleft.png",   "frame_bottomright.png", "frame_topright.png",
    "frame_bottomleft.png", "frame_bordertop.png",  "frame_borderleft.png",
    "frame_borderright.png", "frame_borderbottom.png", "frame_gradient.png",
};
const char *const progressGrooveNames[3] = {
    "progressbargroove_left.png", "progressbargroove_center.png", "progressbargroove_right.png",
};
const char *const progressContentsNames[3] = {
    "progressbarcontents_left.png", "progressbarcontents_center.png",
    "progressbarcontents_right.png",
};

template <int N>
void loadSet(QImage (&set)[N], const char *const (&names)[N])
{
    for (int i = 0; i < N; ++i)
        set[i] = loadImage(QString::fromLatin1(names[i]));
}

// Widgets are told apart by their exact class: a list view or a line edit
// is a frame too, but is not skinned like one.
bool isA(const QWidget *w, const char *className)
{
    return qstrcmp(w->metaObject()->className(), className) == 0;
}

// The builders start from a transparent image, so that the soft edges of
// pieces with an alpha channel stay soft.
QImage clearedImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

const QColor tolvastyle::buttonTextColor(0, 0, 100);

tolvastyle::tolvastyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    loadSet(buttonNormalImages, buttonNormalNames);
    loadSet(buttonHoverImages, buttonHoverNames);
    loadSet(buttonPressedImages, buttonPressedNames);
    loadSet(frameImages, frameNames);
    loadSet(progressGrooveImages, progressGrooveNames);
    loadSet(progressContentsImages, progressContentsNames);
}

tolvastyle::~tolvastyle() = default;

QPixmap tolvastyle::nineSlice(int w, int h, const QImage *set)
{
    return makeNineSlicePixmap(w, h, set[TL], set[TR], set[BL], set[BR], set[T], set[B], set[L],
                               set[R], set[G]);
}

QPixmap tolvastyle::makeNineSlicePixmap(int w, int h, const QImage &topLeft,
                                        const QImage &topRight, const QImage &bottomLeft,
                                        const QImage &bottomRight, const QImage &top,
                                        const QImage &bottom, const QImage &left,
                                        const QImage &right, const QImage &gradient)
{
    if (w <= 0 || h <= 0)
        return QPixmap();
    QImage image = clearedImage(w, h);
    {
        QPainter painter(&image);
        drawFrame(painter, QSize(w, h),
                  {topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, gradient},
                  {1, 1, EdgeLayout::FarEdges::ByOwnSize});
    }
    return shapedPixmap(image);
}

QPixmap tolvastyle::makeThreeSlicePixmap(int w, const QImage &left, const QImage &centre,
                                         const QImage &right)
{
    if (w <= 0 || left.height() <= 0)
        return QPixmap();
    QImage image = clearedImage(w, left.height());
    {
        QPainter painter(&image);
        for (int x = left.width(); x < w - right.width(); ++x)
            blit(painter, x, 0, centre);
        blit(painter, 0, 0, left);
        blit(painter, w - right.width(), 0, right);
    }
    return shapedPixmap(image);
}

void tolvastyle::polish(QWidget *w)
{
    // Labels and progress bars need nothing: Qt draws a child widget over
    // its parent's background unless it fills its own.
    if (isA(w, "QLabel") || isA(w, "QProgressBar"))
        return;

    if (isA(w, "QFrame")) {
        skinFrame(w);
        w->setAutoFillBackground(true);
        // The screens never resize a frame, but a layout (Qt's file dialog)
        // sizes its widgets after polishing them.
        w->installEventFilter(this);
        return;
    }

    if (isA(w, "QPushButton")) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Active, QPalette::ButtonText, buttonTextColor);
        pal.setColor(QPalette::Inactive, QPalette::ButtonText, buttonTextColor);
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(Qt::gray));
        w->setPalette(pal);
        shapeButton(w);
        w->installEventFilter(this);
    }
}

void tolvastyle::skinFrame(QWidget *frame) const
{
    const QPixmap skin = nineSlice(frame->width(), frame->height(), frameImages);
    QPalette pal = frame->palette();
    pal.setBrush(QPalette::Window, QBrush(skin));
    frame->setPalette(pal);
    const QBitmap shape = skin.mask();
    if (!shape.isNull())
        frame->setMask(shape);
    else
        frame->clearMask();
}

void tolvastyle::shapeButton(QWidget *button) const
{
    const QBitmap shape = nineSlice(button->width(), button->height(), buttonNormalImages).mask();
    if (!shape.isNull())
        button->setMask(shape);
    else
        button->clearMask();
}

bool tolvastyle::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (isA(w, "QFrame"))
            skinFrame(w);
        else if (isA(w, "QPushButton"))
            shapeButton(w);
    }
    return QProxyStyle::eventFilter(watched, e);
}

void tolvastyle::unpolish(QWidget *w)
{
    if (isA(w, "QLabel") || isA(w, "QProgressBar"))
        return;

    if (isA(w, "QFrame")) {
        w->removeEventFilter(this);
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
        w->clearMask();
        return;
    }

    if (isA(w, "QPushButton")) {
        w->removeEventFilter(this);
        w->setPalette(QPalette());
        w->clearMask();
        return;
    }

    QProxyStyle::unpolish(w);
}

void tolvastyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                               const QWidget *w) const
{
    switch (pe) {
    case PE_PanelButtonCommand: {
        const QImage *set = buttonNormalImages;
        if (opt->state & (State_Sunken | State_On))
            set = buttonPressedImages;
        else if ((opt->state & State_Enabled) && (opt->state & State_MouseOver))
            set = buttonHoverImages;
        p->drawPixmap(opt->rect, nineSlice(opt->rect.width(), opt->rect.height(), set));
        return;
    }
    // A frame's whole look is the skin that polish() gave it.
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
    case PE_Frame:
    case PE_FrameGroupBox:
        return;
    default:
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
}

namespace {

// A horizontal bar whose text is not centred shows its percentage beside the
// contents, as the program's pages ask, rather than over them.
bool percentageBeside(const QStyleOptionProgressBar *bar)
{
    return bar->textVisible && (bar->state & QStyle::State_Horizontal)
        && !(bar->textAlignment & Qt::AlignHCenter);
}

} // namespace

QRect tolvastyle::subElementRect(SubElement element, const QStyleOption *opt, const QWidget *w) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(opt);
    if ((element == SE_ProgressBarContents || element == SE_ProgressBarLabel) && bar
        && percentageBeside(bar)) {
        // Wide enough for "100%" whatever the value, so the contents keep
        // one scale from start to end.
        const int strip = qMax(bar->fontMetrics.horizontalAdvance(bar->text),
                               bar->fontMetrics.horizontalAdvance(QStringLiteral("100%")))
            + 6;
        QRect r = bar->rect;
        if (element == SE_ProgressBarContents)
            r.setRight(r.right() - strip);
        else
            r.setLeft(r.right() - strip + 1);
        return visualRect(bar->direction, bar->rect, r);
    }
    return QProxyStyle::subElementRect(element, opt, w);
}

void tolvastyle::drawFocusMark(QPainter *p, const QRect &button)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(buttonTextColor, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(button.adjusted(5, 4, -6, -5));
    p->restore();
}

void tolvastyle::drawControl(ControlElement element, const QStyleOption *opt, QPainter *p,
                             const QWidget *w) const
{
    // Without Qt's hover tracking the option does not say whether the mouse
    // is over the widget; the application repaints buttons on enter and leave.
    const State mouseOver = (w && w->underMouse()) ? State_MouseOver : State_None;

    switch (element) {
    case CE_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
            QStyleOptionButton option(*button);
            option.state |= mouseOver;
            drawPrimitive(PE_PanelButtonCommand, &option, p, w);
            // Qt draws a push button's label as part of the same element.
            drawControl(CE_PushButtonLabel, &option, p, w);
            // Only once the user moves with the keyboard: Return presses the
            // focused button, so he must see which one that is.
            if ((option.state & State_HasFocus) && (option.state & State_KeyboardFocusChange))
                drawFocusMark(p, option.rect);
        }
        return;
    case CE_PushButtonBevel:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
            QStyleOptionButton option(*button);
            option.state |= mouseOver;
            drawPrimitive(PE_PanelButtonCommand, &option, p, w);
        }
        return;
    case CE_PushButtonLabel:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
            // The label is laid out over the whole button.
            QStyleOptionButton option(*button);
            option.state |= mouseOver;
            if (w)
                option.rect = w->rect();
            QProxyStyle::drawControl(element, &option, p, w);
        }
        return;
    case CE_ProgressBar:
        // Fusion lays the bar out without asking this style for the parts'
        // rectangles, so the percentage strip would be lost; the parts are
        // laid out and drawn here instead.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(opt)) {
            QStyleOptionProgressBar part(*bar);
            const std::pair<SubElement, ControlElement> parts[] = {
                {SE_ProgressBarGroove, CE_ProgressBarGroove},
                {SE_ProgressBarContents, CE_ProgressBarContents},
                {SE_ProgressBarLabel, CE_ProgressBarLabel}};
            for (const auto &[rectangle, control] : parts) {
                if (control == CE_ProgressBarLabel && !bar->textVisible)
                    continue;
                part.rect = subElementRect(rectangle, bar, w);
                drawControl(control, &part, p, w);
            }
        }
        return;
    case CE_ProgressBarGroove: {
        const QRect whole = w ? w->rect() : opt->rect;
        p->drawPixmap(whole, makeThreeSlicePixmap(whole.width(), progressGrooveImages[0],
                                                  progressGrooveImages[1],
                                                  progressGrooveImages[2]));
        return;
    }
    case CE_ProgressBarContents: {
        const auto *bar = qobject_cast<const QProgressBar *>(w);
        const auto *option = qstyleoption_cast<const QStyleOptionProgressBar *>(opt);
        if (!bar && !option)
            return;
        const int value = bar ? bar->value() : option->progress;
        const QRect &r = opt->rect;
        const int slices = progressContentsImages[0].width() + progressContentsImages[1].width()
                           + progressContentsImages[2].width();
        // In 64 bits, so that no range of values can overflow; the bars of
        // this program run from 0 to 100.
        const qint64 q = (qint64(r.right() - r.x() - slices - 4) * value) / 100;
        const int length = int(r.x() + 2 + slices + q);
        const QPixmap contents = makeThreeSlicePixmap(length, progressContentsImages[0],
                                                      progressContentsImages[1],
                                                      progressContentsImages[2]);
        p->drawPixmap(QRect(QPoint(r.x() + 2, r.y() + 2), QPoint(r.x() + 2 + length - 1,
                                                                  r.y() + r.bottom() - 1)),
                      contents);
        return;
    }
    case CE_ProgressBarLabel:
        // In its own strip at the right end of the groove (subElementRect),
        // where the contents never reach, so it needs no second colour.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(opt)) {
            if (!percentageBeside(bar)) {
                QStyleOptionProgressBar option(*bar);
                option.state |= mouseOver;
                QProxyStyle::drawControl(element, &option, p, w);
                return;
            }
            drawItemText(p, bar->rect, Qt::AlignCenter, bar->palette, bar->state & State_Enabled,
                         bar->text, QPalette::WindowText);
        }
        return;
    // No screen holds one of these; they are not drawn at all.
    case CE_CheckBox:
    case CE_CheckBoxLabel:
    case CE_RadioButton:
    case CE_RadioButtonLabel:
    case CE_TabBarTab:
    case CE_TabBarTabShape:
    case CE_TabBarTabLabel:
        return;
    default:
        // The composite progress bar, frames, item views, scroll bars, and
        // the menus, headers and tool buttons of Qt's file dialog, which the
        // choosers show, are Fusion's; the composite bar calls back into the
        // parts above.
        QProxyStyle::drawControl(element, opt, p, w);
    }
}
