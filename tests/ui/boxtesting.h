#pragma once

// Running a modal box from a test: acting on it once its loop runs, and
// the Escape key as the user presses it.

#include "tolvadialog.h"

#include <QTimer>
#include <QtTest>

#include <functional>

// Runs the box and, once its loop runs, acts on it.
inline int runBox(tolvadialog &box, const std::function<void()> &action)
{
    QTimer::singleShot(0, &box, action);
    return box.exec();
}

inline void pressEscape(QWidget &box)
{
    // Into the widget that has the focus, from where it reaches the box.
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(target, Qt::Key_Escape);
}
