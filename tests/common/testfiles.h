#pragma once

// Test files of a chosen size, as holes or as data, and what the program
// writes beside them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Sparse files have their size without using the volume's room: they make
// sources and old backups that only have to be measured. Filled files take
// real room, which a deletion gives back.
enum class Fill { Sparse, Data };

inline bool writeFile(const QString &path, qint64 bytes, Fill fill)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (fill == Fill::Sparse)
        return file.resize(bytes);
    const QByteArray block(4096, 'x');
    for (qint64 left = bytes; left > 0; left -= block.size()) {
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    return file.flush();
}

// A file's bytes, or a marker where it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// The hidden names in folder that copies of name ("*": of any file) are
// written under until their data is on the disk.
inline QStringList copiesInProgress(const QString &folder, const QString &name = QStringLiteral("*"))
{
    return QDir(folder).entryList({QLatin1Char('.') + name + QStringLiteral(".tolva-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// The folders in folder named like backups of the default name part.
inline QStringList backupFolders(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-MyBackup-\\d{2}$"));
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(name);
}
