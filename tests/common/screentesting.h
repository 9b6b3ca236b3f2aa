#pragma once

#include "backupapplication.h"
#include "tolvadialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

// Waits for condition while the posted events stay queued, so that no screen
// receives them before the test goes on.
template <class Condition>
bool waitWithoutEvents(Condition condition)
{
    const QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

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

// The visible modal boxes (splash, preparing, no-drive and message boxes).
inline QList<tolvadialog *> shownBoxes()
{
    QList<tolvadialog *> boxes;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *box = qobject_cast<tolvadialog *>(window); box && box->isAlert() && box->isVisible())
            boxes << box;
    }
    return boxes;
}

inline tolvadialog *shownBox()
{
    const QList<tolvadialog *> boxes = shownBoxes();
    return boxes.isEmpty() ? nullptr : boxes.first();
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
// of its calls: each box, when it shows, gets the next answer of the queue,
// a click on a button or an action run with the box open (which may open
// further boxes). What the boxes said is kept: the message box's text, or
// the object name of any other box.
class BoxAnswers : public QObject
{
public:
    BoxAnswers()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, this, [this] { answerShownBox(); });
        poll.start();
    }

    void push(const char *buttonName) { answers.push_back({QByteArray(buttonName), {}, {}}); }
    // An action for the next box, or for the next box of that object name.
    void pushAction(std::function<void(tolvadialog *)> action, const char *boxName = nullptr)
    {
        answers.push_back({QByteArray(), QByteArray(boxName), std::move(action)});
    }

    bool allAnswered() const { return answers.empty(); }
    QStringList seen;

private:
    struct Answer
    {
        QByteArray button;
        QByteArray boxName;
        std::function<void(tolvadialog *)> action;
    };

    void answerShownBox()
    {
        if (answers.empty())
            return;
        tolvadialog *box = nullptr;
        const QList<tolvadialog *> boxes = shownBoxes();
        for (tolvadialog *candidate : boxes) {
            if (!answered.contains(candidate))
                box = candidate;
        }
        const Answer &next = answers.front();
        if (!box || (!next.boxName.isEmpty() && box->objectName().toLatin1() != next.boxName))
            return;
        auto *button = box->findChild<QPushButton *>(QString::fromLatin1(next.button));
        if (!next.action && !(button && button->isVisible() && button->isEnabled()))
            return;

        const Answer answer = next;
        answers.pop_front();
        answered << box;
        auto *label = box->findChild<QLabel *>(QStringLiteral("alertTextLabel"));
        seen << (label ? label->text() : box->objectName());
        // Run from a timer of its own: the poll timer does not fire again
        // while its own handler is on the stack, and the answer may open a
        // box that the next answer is for.
        QPointer<tolvadialog> target(box);
        QTimer::singleShot(0, this, [target, answer] {
            if (!target)
                return;
            if (answer.action)
                answer.action(target);
            else
                clickChild(target, answer.button.constData());
        });
    }

    QTimer poll;
    std::deque<Answer> answers;
    QList<QPointer<tolvadialog>> answered;
};

// Saves a picture of screen as <name>.png in TOLVA_SCREENSHOT_DIR (the build
// tree's tests/ui/screenshots), for a person to look at; name may start with
// a folder.
inline bool saveScreenshot(QWidget *screen, const QString &name)
{
    const QString file = QDir(qEnvironmentVariable("TOLVA_SCREENSHOT_DIR", QDir::currentPath()))
                             .filePath(name + QLatin1String(".png"));
    if (!screen || !QDir().mkpath(QFileInfo(file).path()))
        return false;
    return screen->grab().toImage().save(file);
}

// Makes paths the whole source table, as the user would by removing every
// source and adding these.
inline void setSources(const QStringList &paths)
{
    BackupApplication *application = BackupApplication::instance();
    const QStringList old = application->data().sources().keys();
    for (const QString &path : old)
        application->removeSource(path);
    if (!paths.isEmpty())
        application->addSources(paths);
}
