#pragma once

#include "platform/handles.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The files that took their names since the last sync or flush that made
// their folder's entries durable, by folder: a rename is on the disk only
// once its folder is. Each folder is held open while it is here, so that
// it can still be flushed on its own when a sync fails.
class PendingNames
{
public:
    using Folder = std::shared_ptr<const Platform::Handle>;

    // The file with error key key took its name in folder. Returns whether
    // the folder is new here, one more descriptor held.
    bool add(const Folder &folder, const QString &key);
    // The keys of the files named in folder, which is let go.
    QStringList take(const Platform::Handle *folder);
    // Every folder with its keys; none is held here any more.
    std::vector<std::pair<Folder, QStringList>> takeAll();

    std::size_t folders() const { return byFolder.size(); }
    bool empty() const { return byFolder.empty(); }
    // One of the folders held, to flush; -1 when there is none.
    int anyFolder() const;

private:
    struct Named
    {
        Folder folder;
        QStringList keys;
    };
    std::unordered_map<const Platform::Handle *, Named> byFolder;
};
