#pragma once

#include "tolvadialog.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <deque>

// The visible screen of class Screen, or null.
template <class Screen>
Screen *shownScreen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *screen = qobject_cast<Screen *>(window); screen && screen->isVisible())
            return screen;
    }
    return nullptr;
}

// The visible modal box (splash, preparing, no-drive or message box), or null.
inline tolvadialog *shownBox()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *box = qobject_cast<tolvadialog *>(window); box && box->isAlert() && box->isVisible())
            return box;
    }
    return nullptr;
}

// A real click at the middle of a child of screen found by its object name.
inline bool clickChild(QWidget *screen, const char *objectName)
{
    auto *button = screen ? screen->findChild<QWidget *>(QString::fromLatin1(objectName)) : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

// Answers the modal boxes that the program opens while a test waits in one
// of its calls: each box, when it shows, gets a click on the next button in
// the queue. What the boxes said is kept: the message box's text, or the
// object name of any other box.
class BoxAnswers : public QObject
{
public:
    BoxAnswers()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, this, [this] { answerShownBox(); });
        poll.start();
    }

    // A button to press in the next box; an action instead of a button runs
    // with the box open (a test may then leave it open for a while).
    void push(const char *buttonName) { answers.push_back({QByteArray(buttonName), {}}); }
    void pushAction(std::function<bool(tolvadialog *)> action)
    {
        answers.push_back({QByteArray(), std::move(action)});
    }

    bool allAnswered() const { return answers.empty(); }
    QStringList seen;

private:
    struct Answer
    {
        QByteArray button;
        std::function<bool(tolvadialog *)> action; // true once done with the box
    };

    void answerShownBox()
    {
        tolvadialog *box = shownBox();
        if (!box || answers.empty() || box == lastBox)
            return;
        Answer &answer = answers.front();
        if (answer.action) {
            if (!answer.action(box))
                return;
        } else if (!clickChild(box, answer.button.constData())) {
            return;
        }
        auto *label = box->findChild<QLabel *>(QStringLiteral("alertTextLabel"));
        seen << (label ? label->text() : box->objectName());
        lastBox = box;
        answers.pop_front();
    }

    QTimer poll;
    std::deque<Answer> answers;
    QPointer<tolvadialog> lastBox;
};

// Saves a picture of screen as <name>.png in TOLVA_SCREENSHOT_DIR (the build
// tree's tests/ui/screenshots), for a person to look at.
inline bool saveScreenshot(QWidget *screen, const QString &name)
{
    const QString path = qEnvironmentVariable("TOLVA_SCREENSHOT_DIR", QDir::currentPath());
    if (!screen || !QDir().mkpath(path))
        return false;
    return screen->grab().toImage().save(QDir(path).filePath(name + QLatin1String(".png")));
}
