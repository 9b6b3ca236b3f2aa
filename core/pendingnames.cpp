/*
 * Holds, for each open folder, the keys of files named in it until that folder is flushed, keyed
 * by the handle's address so that one handle shared through several pointers counts once. The
 * first add for a folder keeps its shared handle open; take and takeAll hand the keys back and let
 * it go.
 */
#include "pendingnames.h"

bool PendingNames::add(const Folder &folder, const QString &key)
{
    // try_emplace adds an empty entry only for an unseen handle, so a repeated folder just gains
    // another key.
    auto [at, isNew] = byFolder.try_emplace(folder.get());
    if (isNew)
        at->second.folder = folder;
    at->second.keys.append(key);
    return isNew;
}

QStringList PendingNames::take(const Platform::Handle *folder)
{
    const auto at = byFolder.find(folder);
    if (at == byFolder.end())
        return {};
    QStringList keys = std::move(at->second.keys);
    byFolder.erase(at);
    return keys;
}

std::vector<std::pair<PendingNames::Folder, QStringList>> PendingNames::takeAll()
{
    std::vector<std::pair<Folder, QStringList>> all;
    all.reserve(byFolder.size());
    for (auto &[handle, named] : byFolder)
        all.emplace_back(std::move(named.folder), std::move(named.keys));
    byFolder.clear();
    return all;
}

int PendingNames::anyFolder() const
{
    return byFolder.empty() ? -1 : byFolder.begin()->second.folder->get();
}
