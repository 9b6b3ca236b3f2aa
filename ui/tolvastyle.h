#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>

// The program's widget style: push buttons, frames and progress bars drawn
// from the skin images, dark blue button texts, a focus mark only on a push
// button reached with the keyboard, no panel outlines or default-button
// indicators. Everything else is Fusion's.
class tolvastyle : public QProxyStyle
{
public:
    tolvastyle();
    ~tolvastyle() override;

    void polish(QWidget *w) override;
    void unpolish(QWidget *w) override;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *opt, QPainter *p,
                     const QWidget *w = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *opt,
                         const QWidget *w = nullptr) const override;

    // A w x h pixmap from nine pieces, shaped by its heuristic mask.
    static QPixmap makeNineSlicePixmap(int w, int h, const QImage &topLeft, const QImage &topRight,
                                       const QImage &bottomLeft, const QImage &bottomRight,
                                       const QImage &top, const QImage &bottom, const QImage &left,
                                       const QImage &right, const QImage &gradient);
    // A pixmap of width w and the left piece's height from three pieces,
    // shaped by its heuristic mask.
    static QPixmap makeThreeSlicePixmap(int w, const QImage &left, const QImage &centre,
                                        const QImage &right);

    static const QColor buttonTextColor;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void skinFrame(QWidget *frame) const;
    void shapeButton(QWidget *button) const;
    // A dotted outline inside a push button that has the keyboard focus.
    static void drawFocusMark(QPainter *p, const QRect &button);

    // A set of nine in the order top-left, bottom-right, top-right,
    // bottom-left, top, left, right, bottom, gradient.
    static QPixmap nineSlice(int w, int h, const QImage *set);

    QImage buttonNormalImages[9];
    QImage buttonHoverImages[9];
    QImage buttonPressedImages[9];
    QImage frameImages[9];
    QImage progressGrooveImages[3];
    QImage progressContentsImages[3];
};
