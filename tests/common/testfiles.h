#pragma once

// Test files of a chosen size, as holes or as data, and what the program
// writes beside them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Gives the entry at path a mode and a modification (and access) time;
// whether both were set.
inline bool setModeAndTime(const QByteArray &path, mode_t mode, time_t seconds, long nanoseconds = 0)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::chmod(path.constData(), mode) == 0 && ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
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

// What a copy's hidden name adds to the real one: ".tolva-", then the
// run's own part.
inline const QString &copyRunPart()
{
    static const QString pattern = QStringLiteral("\\.tolva-[a-z0-9]{6}-[a-z0-9]+$");
    return pattern;
}

// Whether name is one a copy is written under until its data is on the
// disk: a dot, the real name, the run's part.
inline bool isCopyInProgress(const QString &name)
{
    static const QRegularExpression hidden(QStringLiteral("^\\..+") + copyRunPart());
    return hidden.match(name).hasMatch();
}

// The folders in folder named like backups of the default name part.
// A sparse file of size bytes whose only data is dataBytes at dataAt.
inline bool writeSparseFile(const QString &path, qint64 size, qint64 dataAt, qint64 dataBytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size) && file.seek(dataAt)
        && file.write(QByteArray(dataBytes, 'x')) == dataBytes;
}

// What the tree at path takes on its disk as du tells it (allocated blocks,
// links as links, on path's own file system): what removing it frees.
inline quint64 diskUsageOf(const QString &path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-x"), QStringLiteral("-B1"), path});
    if (!du.waitForFinished(60000) || du.exitCode() != 0)
        return 0;
    return du.readAllStandardOutput().split('\t').value(0).toULongLong();
}

// What the entries at paths take on their disks, each as it is (a link as
// a link), as the disk tells it.
inline quint64 blocksOf(const QStringList &paths)
{
    quint64 sum = 0;
    for (const QString &path : paths) {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            qFatal("no %s", qPrintable(path));
        sum += quint64(status.st_blocks) * 512;
    }
    return sum;
}

inline QStringList backupFolders(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-MyBackup-\\d{2}$"));
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(name);
}

// Gives the owner back every folder below path (and path itself), so that
// a scratch folder a test restricted can be removed.
inline void makeRemovable(const QString &path)
{
    ::chmod(QFile::encodeName(path).constData(), 0700);
    const QFileInfo self(path);
    if (!self.isDir() || self.isSymLink())
        return;
    for (const QFileInfo &entry :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir() && !entry.isSymLink())
            makeRemovable(entry.filePath());
    }
}

// A folder given to another user (nobody) with mode, for as long as this
// lives; root only, else given stays false. The program makes the user's own
// folders writable before it empties them, never someone else's: a file in
// such a folder of mode 0555 cannot be removed once permissions bind.
class OtherUsersFolder
{
public:
    OtherUsersFolder(const QString &path, mode_t mode) : path(QFile::encodeName(path))
    {
        given = ::geteuid() == 0 && ::lstat(this->path.constData(), &before) == 0
            && ::chown(this->path.constData(), 65534, 65534) == 0 && ::chmod(this->path.constData(), mode) == 0;
    }
    ~OtherUsersFolder()
    {
        if (given && ::chown(path.constData(), before.st_uid, before.st_gid) == 0)
            ::chmod(path.constData(), before.st_mode & 07777);
    }
    OtherUsersFolder(const OtherUsersFolder &) = delete;
    OtherUsersFolder &operator=(const OtherUsersFolder &) = delete;

    bool given = false;

private:
    const QByteArray path;
    struct stat before {};
};
