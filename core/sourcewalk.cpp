#include "sourcewalk.h"

#include "copyerrors.h"
#include "copyflusher.h"
#include "filedata.h"
#include "platform/finderinfo.h"
#include "platform/shownpath.h"
#include "sourcereach.h"

#include <cerrno>

FileCopyThread::SourceWalk::SourceWalk(FileCopyThread &copy, CopyFlusher &flusher, const SourceReach &reach,
                                       const Place &to)
    : copy(copy), flusher(flusher), reach(reach), first(to)
{
}

void FileCopyThread::SourceWalk::walk(int folder, const QString &path)
{
    folders.walkOpen(folder, path);
}

FolderWalk::Policy FileCopyThread::SourceWalk::policy(const SourceReach &reach)
{
    FolderWalk::Policy policy = reach.policy(true);
    // Each entry is looked at one step ahead, so that the next file can
    // be read in while this one is written.
    policy.lookAhead = true;
    return policy;
}

bool FileCopyThread::SourceWalk::stopped() const
{
    return copy.stopRequested || flusher.writesRefused() != 0;
}

bool FileCopyThread::SourceWalk::enter(const FolderWalk::Folder &source)
{
    const Place to = into.isEmpty()
        ? first
        : Place{into.last().folder->get(), source.name,
                into.last().path + QLatin1Char('/') + Platform::shownPath(source.name)};
    struct stat status;
    if (::fstat(source.descriptor, &status) != 0) {
        copy.recordError(source.path, folderReadingError(errno));
        return false;
    }
    // For the owner alone until it gets its source's bits: the files of a
    // private folder must not be open to everyone meanwhile, nor in a
    // backup cut short.
    if (::mkdirat(to.folder, to.name.constData(), 0700) != 0) {
        copy.recordError(source.path, folderCreationError(errno));
        return false;
    }
    auto dest = std::make_shared<const Platform::Handle>(Platform::openFolder(to.folder, to.name, false));
    if (!*dest) {
        copy.recordError(source.path, folderCreationError(errno));
        return false;
    }
    into.append({std::move(dest), to.path, Platform::folderMayHoldForks(source.path), status});
    return true;
}

void FileCopyThread::SourceWalk::ahead(const FolderWalk::Entry &entry)
{
    readSoon(entry.folder, entry.name, *entry.status);
}

FolderWalk::Next FileCopyThread::SourceWalk::visit(const FolderWalk::Entry &entry)
{
    const QString &path = entry.path();
    if (!entry.status) {
        copy.recordError(path, readingError(entry.lookError)); // gone meanwhile, or not to be looked at
        return FolderWalk::Next::Done;
    }
    struct stat leads;
    const SourceReach::Kind kind = reach.kindOf(folders, entry, &leads);
    if (kind == SourceReach::Kind::Folder)
        return FolderWalk::Next::Enter;
    if (kind == SourceReach::Kind::LinkedFolder)
        return FolderWalk::Next::EnterThroughLink;
    if (kind == SourceReach::Kind::LinkAbove) {
        copy.recordError(path, loopError());
        return FolderWalk::Next::Done;
    }
    const Folder &dest = into.last();
    const QByteArray name(entry.name);
    const Place from{entry.folder, name, path};
    // The same name in the backup: path less the source folder's path.
    QString toPath = dest.path;
    toPath.append(QStringView(path).mid(entry.folderPath.size()));
    const Place to{dest.folder->get(), name, toPath, dest.folder};
    if (kind == SourceReach::Kind::LinkedAlias)
        copy.copyFileAt(from, leads, true, to, dest.forks);
    else if (kind == SourceReach::Kind::Link)
        copy.copyLink(from, to);
    else
        copy.copyFileAt(from, *entry.status, false, to, dest.forks);
    return FolderWalk::Next::Done;
}

void FileCopyThread::SourceWalk::leave(const FolderWalk::Folder &source, bool listed)
{
    const Folder dest = into.takeLast();
    // Once, after the last entry: names of files counted as copied
    // survive a power cut on every file system.
    if (listed && !copy.stopRequested)
        flusher.folder(dest.folder, source.path, dest.source);
}

void FileCopyThread::SourceWalk::refused(const FolderWalk::Folder &source, FolderWalk::Refusal why, int errnum)
{
    switch (why) {
    case FolderWalk::Refusal::NotOpened:
    case FolderWalk::Refusal::NotListed:
    case FolderWalk::Refusal::OtherMount:
        copy.recordError(source.path, folderReadingError(errnum));
        return;
    case FolderWalk::Refusal::Skipped:
        copy.recordError(source.path, QObject::tr("Could not copy folder: %1")
                                          .arg(QObject::tr("It is where the backup is written")));
        return;
    case FolderWalk::Refusal::OnTheWay:
        copy.recordError(source.path, loopError()); // the same folder again further down (a bind mount)
        return;
    }
}
