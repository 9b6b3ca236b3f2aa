/*
 * Tests for and copies a file's resource fork. hasResourceFork stats the path and asks the
 * platform for the fork's size. copyResourceFork takes the two files copyFile opened, closes them
 * and renames them to their fork paths. It then streams the fork across through raw descriptors,
 * syncs it, and carries over the Finder information and permission bits.
 */
#include "resourceforkcopy.h"

#include "filedata.h"
#include "platform/finderinfo.h"
#include "platform/handles.h"
#include "platform/shownpath.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// By the bytes of the path shown: QFile would open the text as it is.
Platform::Handle openPath(const QString &path, int flags)
{
    int descriptor;
    // Retried while a signal interrupts the call, so an interruption is not taken for a failed
    // open.
    do
        descriptor = ::open(Platform::nativePath(path).constData(), flags | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    return Platform::Handle(descriptor);
}

} // namespace

bool hasResourceFork(const QString &path)
{
    struct stat status;
    if (::stat(Platform::nativePath(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return Platform::resourceForkSize(path) != 0;
}

bool copyResourceFork(QFile *source, QFile *dest)
{
    const QString sourcePath = source->fileName();
    const QString destPath = dest->fileName();
    source->close();
    dest->close();
    source->setFileName(Platform::resourceForkPath(sourcePath));
    dest->setFileName(Platform::resourceForkPath(destPath));

    {
        const Platform::Handle from = openPath(source->fileName(), O_RDONLY);
        // The destination fork is opened only once the source fork has opened; otherwise to stays
        // empty and the copy returns false.
        const Platform::Handle to = from ? openPath(dest->fileName(), O_WRONLY | O_CREAT | O_TRUNC)
                                         : Platform::Handle();
        if (!to || !copyStream(from.get(), to.get()) || !syncFile(to.get()))
            return false;
    }

    // The catalog information: Finder information and permission bits.
    QByteArray finderInfo;
    if (Platform::readFinderInfo(sourcePath, &finderInfo)
        && !Platform::writeFinderInfo(destPath, finderInfo))
        return false;
    struct stat status;
    if (::stat(Platform::nativePath(sourcePath).constData(), &status) != 0)
        return false;
    // Only the mode's low twelve bits (permissions, setuid, setgid, sticky) are carried over,
    // never the file type bits.
    return ::chmod(Platform::nativePath(destPath).constData(), status.st_mode & 07777) == 0;
}
