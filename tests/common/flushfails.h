#pragma once

// What a test needs of the flushfails preload (flushfails.c beside this):
// whether it is there, and the log of the flushes it saw.

#include "scopedenv.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

// Whether the preload is loaded: its switches and the files named to fail
// work only then.
#define REQUIRE_FLUSHFAILS()                                                    \
    do {                                                                        \
        if (!qgetenv("LD_PRELOAD").contains("flushfails"))                      \
            QSKIP("needs the flushfails preload (see the test's CMakeLists.txt)"); \
    } while (false)

// Every flush the preload makes while this lives, a line each: "f " or
// "d " (a file or a folder flushed) or "s " (a sync of a file system),
// then the path.
class FlushLog
{
public:
    explicit FlushLog(const QString &file) : file(file), setting("TOLVA_FLUSH_LOG", QFile::encodeName(file)) {}
    QStringList lines() const
    {
        if (!QFileInfo::exists(file))
            return {};
        return QString::fromUtf8(contents(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The names of the files flushed anywhere below folder, once a flush.
    QStringList filesFlushedBelow(const QString &folder) const
    {
        QStringList names;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("f ")) && line.contains(folder + QLatin1Char('/')))
                names << QFileInfo(line.mid(2)).fileName();
        }
        return names;
    }

private:
    QString file;
    ScopedEnv setting;
};
