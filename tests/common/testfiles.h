#pragma once

// Test files of a chosen size, as holes or as data.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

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
