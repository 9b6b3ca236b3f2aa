#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

// The visible file dialog, or null.
inline QFileDialog *shownFileDialog()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QListView *fileListView(QFileDialog *dialog)
{
    return dialog->findChild<QListView *>(QStringLiteral("listView"));
}

// The entry called name in the folder that the dialog shows; invalid while
// the folder is still being read, or when the dialog does not show it.
inline QModelIndex shownEntry(QFileDialog *dialog, const QString &name)
{
    QListView *view = fileListView(dialog);
    const QAbstractItemModel *model = view->model();
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex entry = model->index(row, 0, folder);
        if (entry.data().toString() == name)
            return entry;
    }
    return {};
}

// Names of every entry that the dialog shows in its folder now.
inline QStringList shownEntries(QFileDialog *dialog)
{
    QListView *view = fileListView(dialog);
    const QAbstractItemModel *model = view->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

// Real clicks on the entries in this order, the later ones with Ctrl held;
// false, and no click, while any of them is not shown yet.
inline bool clickEntries(QFileDialog *dialog, const QStringList &names)
{
    QList<QModelIndex> entries;
    for (const QString &name : names) {
        const QModelIndex entry = shownEntry(dialog, name);
        if (!entry.isValid())
            return false;
        entries << entry;
    }
    QListView *view = fileListView(dialog);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const QModelIndex &entry : entries) {
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(entry).center());
        modifiers = Qt::ControlModifier;
    }
    return true;
}

// Types text into the dialog's name field and presses Return, as a user
// goes to a folder (or, in folder mode, chooses one) by its path. False
// until the field has the keyboard focus, as it has when a user types.
inline bool typeNameAndReturn(QFileDialog *dialog, const QString &text)
{
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field)
        return false;
    if (!field->hasFocus()) {
        dialog->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// A real click on one of the dialog's buttons (Open, which reads "Choose" in
// folder mode, or Cancel); false while it is not enabled.
inline bool clickDialogButton(QFileDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *button = buttons ? buttons->button(which) : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

// Works the file dialog that the program opens while the test waits in one
// of its calls: each step runs, with the dialog shown, until it returns true
// (a step returns false to wait, for instance for a folder to be read).
class FileDialogSteps : public QObject
{
public:
    using Step = std::function<bool(QFileDialog *)>;

    explicit FileDialogSteps(std::initializer_list<Step> list)
        : steps(list)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, this, [this] { runStep(); });
        poll.start();
    }

    bool allDone() const { return steps.empty(); }

private:
    void runStep()
    {
        QFileDialog *dialog = shownFileDialog();
        if (!dialog)
            return;
        if (steps.empty()) {
            // A dialog that outlives its last step would hold the test for
            // good: the test's own checks then tell what went wrong.
            if (++idlePolls > 1000)
                dialog->reject();
            return;
        }
        if (steps.front()(dialog))
            steps.pop_front();
    }

    QTimer poll;
    std::deque<Step> steps;
    int idlePolls = 0;
};
