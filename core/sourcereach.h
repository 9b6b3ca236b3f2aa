#pragma once

#include "folderwalk.h"
#include "platform/handles.h"

#include <QList>

#include <sys/stat.h>

// What a walk through one source folder reaches: the rules of the copy,
// which its sizing walks by too, so that the size a backup is said to need
// is what the copy writes. Links to folders are walked as the folders they
// lead to, but for a link back up the way (kept as a link) and one to a
// folder that holds the source (refused: it would hold the source again);
// the fenced folders (the target, the backup being written) and a folder
// met again further down are never entered.
class SourceReach
{
public:
    // The source folder is open as sourceFolder.
    SourceReach(int sourceFolder, QList<Platform::FolderId> fenced);

    // The walk's policy for these rules; the order and the looks at entries
    // are the walk's own.
    FolderWalk::Policy policy(bool sorted) const;

    // What an entry that was looked at is to the copy.
    enum class Kind {
        Folder,
        LinkedFolder, // a link to a folder, walked as that folder
        LinkAbove, // a link to a folder that holds the source: refused
        LinkedAlias, // a link to a Finder alias file, copied as that file
        Link, // any other link, recreated as a link
        Other, // a file, a pipe, a device
    };
    // For LinkedFolder and LinkedAlias *leads is the status of what the link
    // leads to.
    Kind kindOf(const FolderWalk &walk, const FolderWalk::Entry &entry, struct stat *leads) const;

private:
    QList<Platform::FolderId> fenced;
    QList<Platform::FolderId> enclosing; // the folders that hold the source
};
