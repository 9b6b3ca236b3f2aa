#pragma once

#include "filecopythread.h"
#include "folderwalk.h"
#include "platform/handles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

#include <sys/stat.h>

class CopyFlusher;
class SourceReach;

// An entry reached through the folder that holds it: that folder's handle,
// the entry's name as bytes, and its whole path as shown. In the backup,
// holder owns that handle, so that the folder stays open until the flush of
// a file copied into it is done.
struct FileCopyThread::Place
{
    int folder;
    QByteArray name;
    QString path;
    std::shared_ptr<const Platform::Handle> holder = {};
};

// The walk through one source folder. Each folder is made in the backup as
// the walk enters it, with the owner's bits alone, and gets its source's
// permission bits and times and its flush once all its entries are handed
// over (so that a folder without write permission can still be filled);
// the folders of the backup the walk is in are kept open meanwhile.
class FileCopyThread::SourceWalk : public FolderWalk::Visitor
{
public:
    // The source folder's copy is made as to; its entries go to copy, and
    // its folders, once filled, to flusher.
    SourceWalk(FileCopyThread &copy, CopyFlusher &flusher, const SourceReach &reach, const Place &to);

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

    FileCopyThread &copy;
    CopyFlusher &flusher;
    const SourceReach &reach;
    const Place first;
    QList<Folder> into;
    FolderWalk folders{policy(reach), *this};
};
