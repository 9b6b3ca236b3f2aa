#pragma once

#include "copyplace.h"
#include "folderwalk.h"
#include "platform/handles.h"

#include <QList>
#include <QString>

#include <memory>

#include <sys/stat.h>

class SourceReach;

// The walk through one source folder. Each folder is made in the backup as
// the walk enters it, with the owner's bits alone, and is handed back once
// all its entries are handed over, to get its source's permission bits and
// times and its flush (so that a folder without write permission can still
// be filled); the folders of the backup the walk is in are kept open
// meanwhile.
class SourceWalk : public FolderWalk::Visitor
{
public:
    // What the walk hands its entries to.
    class Copier
    {
    public:
        // Asked before each entry: once true the walk goes back up.
        virtual bool stopped() const = 0;
        // A file, pipe or device; with followLink a link at from is
        // followed, and status is what it leads to.
        virtual void copyFile(const CopyPlace &from, const struct stat &status, bool followLink,
                              const CopyPlace &to, bool mayHaveFork) = 0;
        virtual void copyLink(const CopyPlace &from, const CopyPlace &to) = 0;
        // A folder of the backup whose entries are all handed over; source
        // is its source folder's status as the walk entered it, key its
        // entry in the copy-error table.
        virtual void folderFilled(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                                  const struct stat &source) = 0;
        virtual void recordError(const QString &key, const QString &message) = 0;

    protected:
        ~Copier() = default;
    };

    // The source folder's copy is made as to; its entries and folders go to
    // copier.
    SourceWalk(Copier &copier, const SourceReach &reach, const CopyPlace &to);

    void walk(int folder, const QString &path);

private:
    static FolderWalk::Policy policy(const SourceReach &reach);

    bool stopped() const override;
    bool enter(const FolderWalk::Folder &source) override;
    void ahead(const FolderWalk::Entry &entry) override;
    FolderWalk::Next visit(const FolderWalk::Entry &entry) override;
    void leave(const FolderWalk::Folder &source, bool listed) override;
    void refused(const FolderWalk::Folder &source, FolderWalk::Refusal why, int errnum) override;

    // A folder of the backup the walk is in.
    struct Folder
    {
        std::shared_ptr<const Platform::Handle> folder;
        QString path;
        bool forks; // whether the files of its source folder may have forks
        struct stat source; // its source folder's status as the walk entered it
    };

    Copier &copier;
    const SourceReach &reach;
    const CopyPlace first;
    QList<Folder> into;
    FolderWalk folders{policy(reach), *this};
};
