#pragma once

#include "platform/handles.h"

#include <QList>

// The folders a walk has entered on its way down from its start, by device
// and inode, so that a link leading back to one of them is not entered again.
class FolderPath
{
public:
    bool contains(const Platform::FolderId &folder) const { return folders.contains(folder); }

    // Enters the folder for as long as the scope lives; the scope is false
    // when the folder is already on the way.
    class Scope
    {
    public:
        Scope(FolderPath &way, const Platform::FolderId &folder);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        explicit operator bool() const { return entered; }

    private:
        FolderPath &way;
        bool entered = false;
    };

private:
    QList<Platform::FolderId> folders;
};
