#pragma once

#include <QString>
#include <QStringList>

// The customize page's two choosers, each an application-modal file dialog.

// Files and folders to back up, several of both kinds in one choice, in the
// order the user selected them; an empty list when the user cancels.
QStringList chooseSources(const QString &prompt);

// A folder on an external disk for the backups. The dialog offers only items
// on external volumes and opens at target, else at the first external
// volume, else at "/". A null string when the user cancels or the folder
// chosen does not lie on an external disk.
QString chooseTargetFolder(const QString &prompt, const QString &target);
