/*
 * A scope adds its folder to the way unless it is already there, and removes only what it added.
 */
#include "folderpath.h"

FolderPath::Scope::Scope(FolderPath &way, const Platform::FolderId &folder)
    : way(way)
{
    if (way.folders.contains(folder))
        return;
    way.folders.append(folder);
    entered = true;
}

FolderPath::Scope::~Scope()
{
    if (entered)
        way.folders.removeLast();
}
