#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// The folders a walk has entered on its way down from its start, by device
// and inode, so that a link leading back to one of them is not entered again.
class FolderPath
{
public:
    // Enters the folder at path for as long as the scope lives; the scope is
    // false when the folder is already on the way or cannot be looked at.
    class Scope
    {
    public:
        Scope(FolderPath &way, const QString &path);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        explicit operator bool() const { return entered; }

    private:
        FolderPath &way;
        bool entered = false;
    };

private:
    struct Id
    {
        dev_t device;
        ino_t inode;
        bool operator==(const Id &other) const
        {
            return device == other.device && inode == other.inode;
        }
    };
    QList<Id> folders;
};
