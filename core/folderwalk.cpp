/*
 * Walks a tree depth first. walk opens a folder by name in its holder's descriptor. walkFolder
 * checks the folder against the policy and asks the visitor in. walkEntries lists it, looks at
 * entries as the policy asks, visits each and calls walk again for those to be entered. The way
 * down, the kept mount and the depth are shared by every level. Each folder the visitor enters
 * gets exactly one leave.
 */
#include "folderwalk.h"

#include "platform/shownpath.h"

#include <cerrno>
#include <optional>

// Built on the first call and kept, so the conversion is done only for entries whose path is asked
// for.
const QString &FolderWalk::Entry::path() const
{
    if (shown.isNull())
        shown = folderPath + QLatin1Char('/') + Platform::shownPath(name);
    return shown;
}

FolderWalk::FolderWalk(Policy policy, Visitor &visitor)
    : policy(std::move(policy)), visitor(visitor)
{
}

void FolderWalk::walk(int parent, const QByteArray &name, const QString &path, bool followLink)
{
    if (visitor.stopped())
        return;
    const Platform::Handle folder = Platform::openFolder(parent, name, followLink);
    if (!folder) {
        const int errnum = errno;
        visitor.refused({parent, name, path, -1}, Refusal::NotOpened, errnum);
        return;
    }
    walkFolder({parent, name, path, folder.get()});
}

void FolderWalk::walkOpen(int folder, const QString &path)
{
    if (visitor.stopped())
        return;
    static const QByteArray noName;
    walkFolder({-1, noName, path, folder});
}

void FolderWalk::walkFolder(const Folder &folder)
{
    // The scope lives until this function returns, so the folder stays on the way through all its
    // subfolders and leaves it after them.
    std::optional<FolderPath::Scope> inside; // on the way while its entries are walked
    if (policy.guardLoops || !policy.skipped.isEmpty()) {
        struct stat self;
        if (::fstat(folder.descriptor, &self) != 0) {
            const int errnum = errno;
            visitor.refused(folder, Refusal::NotOpened, errnum);
            return;
        }
        const Platform::FolderId id = Platform::idOf(self);
        if (policy.skipped.contains(id)) {
            visitor.refused(folder, Refusal::Skipped, 0);
            return;
        }
        // A false scope means the id is already on the way, as when a followed link leads back to
        // a folder above.
        if (policy.guardLoops && !inside.emplace(way, id)) {
            visitor.refused(folder, Refusal::OnTheWay, 0);
            return;
        }
    }
    if (policy.keepToMount) {
        Platform::MountId own;
        if (!Platform::mountOf(folder.descriptor, &own)) {
            const int errnum = errno;
            visitor.refused(folder, Refusal::NotOpened, errnum);
            return;
        }
        // Depth 0 is the first folder of a walk, and only there is the mount to keep chosen.
        if (depth == 0)
            keptMount = policy.mountToKeep.value_or(own);
        if (own != keptMount) {
            visitor.refused(folder, Refusal::OtherMount, 0);
            return;
        }
    }
    if (!visitor.enter(folder))
        return;
    ++depth;
    walkEntries(folder);
    --depth;
}

namespace {
struct Look
{
    struct stat status;
    int error = 0;
};

Look lookAt(int folder, const char *name)
{
    Look look;
    if (!Platform::statAt(folder, name, &look.status, false))
        look.error = errno;
    return look;
}
} // namespace

void FolderWalk::walkEntries(const Folder &folder)
{
    Platform::FolderListing listing;
    // leave still follows, so a visitor's enter always gets its matching leave, as TreeSize needs
    // for its per-folder stack.
    if (!listing.read(folder.descriptor)) {
        const int errnum = errno;
        visitor.refused(folder, Refusal::NotListed, errnum);
        visitor.leave(folder, false);
        return;
    }
    if (policy.sorted)
        listing.sortByName();

    const int descriptor = folder.descriptor;
    const Platform::FolderEntry *const end = listing.end();
    const auto entryOf = [&](const Platform::FolderEntry *at, const Look *look) {
        const bool looked = look && look->error == 0;
        return Entry(descriptor, at->name, at->type, looked ? &look->status : nullptr,
                     look ? look->error : 0, folder.path);
    };
    // With lookAhead each entry is looked at once, one step early. For entries a, b and c, a is
    // looked at here, b while a is visited, and c while b is.
    Look next;
    if (policy.lookAhead && listing.begin() != end)
        next = lookAt(descriptor, listing.begin()->name);
    for (const Platform::FolderEntry *at = listing.begin(); at != end; ++at) {
        // A stop breaks off the listing but still reaches the leave below.
        if (visitor.stopped())
            break;
        Look current;
        if (policy.lookAhead) {
            current = next;
            if (at + 1 != end) {
                next = lookAt(descriptor, at[1].name);
                if (next.error == 0)
                    visitor.ahead(entryOf(at + 1, &next));
            }
        } else if (policy.lookAtEntries) {
            current = lookAt(descriptor, at->name);
        }
        const Entry entry = entryOf(at, policy.lookAtEntries || policy.lookAhead ? &current : nullptr);
        const Next step = visitor.visit(entry);
        // EnterThroughLink sets followLink, so a link at that name is followed only then.
        if (step != Next::Done)
            walk(descriptor, QByteArray(at->name), entry.path(), step == Next::EnterThroughLink);
    }
    visitor.leave(folder, true);
}
