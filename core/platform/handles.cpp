#include "handles.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

void Handle::reset(int other)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = other;
}

FolderId idOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

static Handle openAt(int parent, const QByteArray &name, int flags, bool followLink)
{
    if (!followLink)
        flags |= O_NOFOLLOW;
    int descriptor;
    do
        descriptor = ::openat(parent, name.constData(), flags | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    return Handle(descriptor);
}

Handle openFolder(int parent, const QByteArray &name, bool followLink)
{
    return openAt(parent, name, O_RDONLY | O_DIRECTORY, followLink);
}

Handle openForReading(int parent, const QByteArray &name, bool followLink)
{
    // Not blocking: a pipe put in a file's place must not hold the walk.
    return openAt(parent, name, O_RDONLY | O_NOCTTY | O_NONBLOCK, followLink);
}

Handle createFile(int parent, const QByteArray &name)
{
    int descriptor;
    do
        descriptor = ::openat(parent, name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (descriptor < 0 && errno == EINTR);
    return Handle(descriptor);
}

bool statAt(int parent, const QByteArray &name, struct stat *status, bool followLink)
{
    return ::fstatat(parent, name.constData(), status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool folderNames(int folder, QList<QByteArray> *names)
{
    // The listing gets a descriptor of its own, so that the caller's stays.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return false;
    DIR *stream = ::fdopendir(own);
    if (!stream) {
        const int errnum = errno;
        ::close(own);
        errno = errnum;
        return false;
    }
    names->clear();
    errno = 0;
    while (const dirent *entry = ::readdir(stream)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names->append(QByteArray(name));
    }
    const int errnum = errno;
    ::closedir(stream);
    if (errnum != 0) {
        errno = errnum;
        return false;
    }

    struct Named
    {
        QString text;
        QByteArray bytes;
    };
    QList<Named> sorted;
    sorted.reserve(names->size());
    for (const QByteArray &name : std::as_const(*names))
        sorted.append({QFile::decodeName(name), name});
    std::sort(sorted.begin(), sorted.end(), [](const Named &a, const Named &b) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.bytes < b.bytes;
    });
    for (qsizetype i = 0; i < sorted.size(); ++i)
        (*names)[i] = sorted[i].bytes;
    return true;
}

bool linkText(int parent, const QByteArray &name, QByteArray *text)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(parent, name.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return false;
        if (length < buffer.size()) {
            buffer.truncate(length);
            *text = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool syncFolder(int folder)
{
    int result;
    do
        result = ::fsync(folder);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

} // namespace Platform
