#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAction;
class QEventLoop;
class QImage;
class QPixmap;
class QPushButton;

// The program's own window: frameless, painted from the skin images, shaped
// by its background, dragged by the mouse, centred on one position shared by
// every screen. A screen is a page of the application's single window or an
// alert box, a small modal box over it.
class tolvadialog : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isAlert READ isAlert WRITE setAlert)

public:
    tolvadialog(QWidget *parent, const char *name, Qt::WindowFlags f = {});
    ~tolvadialog() override;

    // Shows the box and runs its own event loop until done(); 1 after
    // accept(), 0 after reject() or when the loop is ended from outside.
    int exec();

    bool isAlert() const { return alert; }

    void setVisible(bool visible) override;

    // The program's Quit command: added to every screen built afterwards, so
    // that its shortcut works over any of them, and triggered by a window
    // manager's close request on a page.
    static void setQuitCommand(QAction *command);

public slots:
    void setAlert(const bool);
    void accept();
    void reject();
    void done(int result);

protected:
    // Steps that every screen's constructor shares: the screen font before
    // the children exist, the final size and a fresh polish afterwards.
    void setScreenFont();
    void finishScreen(const QSize &size);
    // A screen on which Return presses nothing, neither the focused nor the
    // default button.
    void ignoreReturnKey() { returnPressesButtons = false; }

    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // A page that the window manager moved opens the next screen there.
    void moveEvent(QMoveEvent *e) override;
    // Qt tells a widget of a newly installed translation here; every screen
    // answers with its languageChange() slot.
    void changeEvent(QEvent *e) override;
    // A window manager's close request on a running box answers it with
    // reject(), so that exec() never waits on a box that is gone; on a page
    // it is the Quit command. A close from the program itself (the end of
    // the program closes every window) always goes through.
    void closeEvent(QCloseEvent *e) override;

private:
    void rememberDefaultButtons();
    QPushButton *visibleDefaultButton() const;
    void buildBackground();
    static void loadSkinImages();

    QPoint lastMousePos;
    bool dragging = false;
    bool alert = false;
    bool returnPressesButtons = true;
    int result = 0;
    QEventLoop *loop = nullptr; // the loop of a running exec()

    static QImage skinImages[13];
    static QPixmap *normalBackground;
    static QPixmap *alertBackground;
    static bool imagesLoaded;
    static QPoint windowCenter;
    // The page shown last: the application's main window, activated again
    // when a box over it goes away.
    static QPointer<tolvadialog> currentPage;
    static QPointer<QAction> quitCommand;
};
