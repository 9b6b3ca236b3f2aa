#pragma once

// The threads this process runs, as Linux names them.

#include "testfiles.h"

#include <QDir>
#include <QString>
#include <QStringList>

// The threads of process (a pid, or this one's "self"); a thread that ends
// while it is read stands as "<unreadable>".
inline QStringList threadNames(const QString &process = QStringLiteral("self"))
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/") + process + QStringLiteral("/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names << QString::fromUtf8(contents(tasks.filePath(task) + QStringLiteral("/comm")).trimmed());
    return names;
}
