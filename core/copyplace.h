#pragma once

#include "platform/handles.h"

#include <QByteArray>
#include <QString>

#include <memory>

// An entry of the copy reached through the folder that holds it: that
// folder's handle, the entry's name as bytes, and its whole path as shown.
// In the backup, holder owns that handle, so that the folder stays open
// until the flush of a file copied into it is done.
struct CopyPlace
{
    int folder;
    QByteArray name;
    QString path;
    std::shared_ptr<const Platform::Handle> holder = {};
};
