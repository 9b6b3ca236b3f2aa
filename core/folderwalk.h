#pragma once

#include "folderpath.h"
#include "platform/handles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/stat.h>

// A walk down a folder tree. Every folder is reached through the descriptor
// of the folder that holds it and every name is bytes, so that names that
// are not UTF-8 and paths longer than the system takes in one call are
// walked too. How the walk goes down is its policy; what it does with each
// entry, and with each folder before and after its entries, is its
// visitor's.
class FolderWalk
{
public:
    struct Policy
    {
        // Each folder's entries in the order shown to the user (ignoring
        // case, then by bytes), or as the file system lists them where the
        // order cannot matter.
        bool sorted = true;
        // Each entry looked at (its own status: a link is not followed)
        // before the visitor gets it, and with lookAhead one entry early, so
        // that the visitor may start on the next entry while it handles this.
        bool lookAtEntries = false;
        bool lookAhead = false;
        // A folder already on the way down (by device and inode) is not
        // entered again: a link or a bind mount back up would never end.
        bool guardLoops = false;
        // A folder on another mount than the first folder's is not entered,
        // as with "rm --one-file-system".
        bool keepToMount = false;
        // With keepToMount, the mount to keep to in place of the first
        // folder's own: a first folder that is a mount point is not entered.
        std::optional<Platform::MountId> mountToKeep;
        // Folders never entered, the first one included.
        QList<Platform::FolderId> skipped;
    };

    // Why a folder was not walked.
    enum class Refusal {
        NotOpened, // it cannot be opened or looked at; errnum says why
        Skipped, // one of the policy's skipped folders
        OnTheWay, // it is already on the way down
        OtherMount,
        NotListed, // entered, but its entries cannot be read; errnum says why
    };

    // A folder of the walk: the folder that holds it (AT_FDCWD when name is
    // a path of its own; -1 for a folder the caller opened), and once open
    // its own descriptor (else -1).
    struct Folder
    {
        int parent;
        const QByteArray &name;
        const QString &path; // as shown
        int descriptor;
    };

    // An entry of the folder being walked.
    struct Entry
    {
        Entry(int folder, const char *name, unsigned char type, const struct stat *status,
              int lookError, const QString &folderPath)
            : folder(folder), name(name), type(type), status(status), lookError(lookError),
              folderPath(folderPath)
        {
        }

        int folder;
        const char *name;
        unsigned char type; // as the listing tells it: DT_DIR, DT_REG, ..., DT_UNKNOWN
        const struct stat *status; // with lookAtEntries, when the look succeeded; else null
        int lookError; // errno of a failed look
        const QString &folderPath;

        // The entry's path as shown (Platform::shownPath), made when first
        // asked for.
        const QString &path() const;

    private:
        mutable QString shown;
    };

    // What the walk does with an entry once the visitor has had it.
    enum class Next { Done, Enter, EnterThroughLink };

    class Visitor
    {
    public:
        // Asked before each folder and entry: once true the walk goes back up
        // without another entry, leaving each folder it is in.
        virtual bool stopped() const { return false; }
        // A folder the policy lets in, before its entries are read; false
        // keeps the walk out of it.
        virtual bool enter(const Folder &) { return true; }
        // The entry after the one about to be visited (lookAhead only), when
        // its look succeeded.
        virtual void ahead(const Entry &) {}
        virtual Next visit(const Entry &entry) = 0;
        // After the entries of a folder entered; listed is false when they
        // could not be read.
        virtual void leave(const Folder &, bool listed) { Q_UNUSED(listed); }
        virtual void refused(const Folder &, Refusal, int errnum) { Q_UNUSED(errnum); }

    protected:
        ~Visitor() = default;
    };

    FolderWalk(Policy policy, Visitor &visitor);

    // Walks the folder name inside parent (AT_FDCWD: name is a path of its
    // own); a link at name is followed only with followLink.
    void walk(int parent, const QByteArray &name, const QString &path, bool followLink);
    // Walks a folder the caller opened and keeps open.
    void walkOpen(int folder, const QString &path);

    // True when the walk is inside folder (guardLoops only).
    bool isOnTheWay(const Platform::FolderId &folder) const { return way.contains(folder); }

private:
    void walkFolder(const Folder &folder);
    void walkEntries(const Folder &folder);

    const Policy policy;
    Visitor &visitor;
    FolderPath way;
    Platform::MountId keptMount; // keepToMount only
    int depth = 0;
};
