/*
 * Classifies what a walk through a source folder meets, for both the copy and its sizing. The
 * constructor records the fenced folders and every folder above the source. policy hands the
 * fenced folders to the walk as skipped ones. kindOf follows each link once to sort it into a link
 * on the walk's way, one above the source, one to be walked into, one to an alias file, or a plain
 * link.
 */
#include "sourcereach.h"

#include "filehelpers.h"

namespace {

// The folders that hold this one, up to the root of its file system tree.
QList<Platform::FolderId> foldersAbove(int folder)
{
    QList<Platform::FolderId> above;
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return above;
    Platform::FolderId last = Platform::idOf(status);
    // Each step opens the parent of the last handle; a failed open or fstat ends the climb and
    // keeps the folders found so far.
    for (Platform::Handle up = Platform::openFolder(folder, "..", false);
         up && ::fstat(up.get(), &status) == 0;
         up = Platform::openFolder(up.get(), "..", false)) {
        const Platform::FolderId id = Platform::idOf(status);
        // The contains check also ends a climb that comes back to a folder already listed.
        if (id == last || above.contains(id))
            break; // "/" is its own parent
        above << id;
        last = id;
    }
    return above;
}

} // namespace

SourceReach::SourceReach(int sourceFolder, QList<Platform::FolderId> fenced)
    : fenced(std::move(fenced)), enclosing(foldersAbove(sourceFolder))
{
}

FolderWalk::Policy SourceReach::policy(bool sorted) const
{
    FolderWalk::Policy policy;
    policy.sorted = sorted;
    policy.lookAtEntries = true;
    policy.guardLoops = true;
    policy.skipped = fenced;
    return policy;
}

SourceReach::Kind SourceReach::kindOf(const FolderWalk &walk, const FolderWalk::Entry &entry,
                                      struct stat *leads) const
{
    const struct stat &status = *entry.status;
    if (S_ISDIR(status.st_mode))
        return Kind::Folder;
    if (!S_ISLNK(status.st_mode))
        return Kind::Other;
    // leads receives the status of what the link points to; a failure means the link is dangling.
    if (!Platform::statAt(entry.folder, entry.name, leads, true))
        return Kind::Link; // leads nowhere
    if (S_ISDIR(leads->st_mode)) {
        const Platform::FolderId id = Platform::idOf(*leads);
        // A folder already on the walk's way would be entered again endlessly, so the link stays a
        // link.
        if (walk.isOnTheWay(id))
            return Kind::Link;
        return enclosing.contains(id) ? Kind::LinkAbove : Kind::LinkedFolder;
    }
    if (S_ISREG(leads->st_mode) && isAliasFile(entry.path()))
        return Kind::LinkedAlias;
    return Kind::Link;
}
