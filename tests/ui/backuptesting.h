#pragma once

// umockdev pulls in GLib, which must come before Qt's keywords.
#include "externaldisk.h"

#include "backupapplication.h"
#include "events.h"
#include "loopvolumes.h"
#include "screentesting.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <memory>

// What the copy pages' tests share: the program started on the loop volume,
// real sources, the backup folders on the target, and a look at the worker's
// events as they reach a page.

// Starts the program with volume as its external disk and target folder;
// the disk stays external while the returned object lives. Null when the
// start failed.
inline std::unique_ptr<ExternalDisk> startOnExternalTarget(BackupApplication &app,
                                                           const LoopVolume &volume)
{
    auto disk = std::make_unique<ExternalDisk>(volume.device);
    if (!app.init())
        return nullptr;
    app.data().setTargetPath(volume.mountPoint);
    app.data().setBackupFolderName(QStringLiteral("-MyBackup-"));
    return disk;
}

inline QByteArray fileContents(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(contents) == contents.size();
}

// Makes paths the whole source list and waits until their sizes are known.
inline void useSources(BackupApplication &app, const QStringList &paths)
{
    setSources(paths);
    app.sourcesSizeThread().wait();
}

// The backup folders in the target folder.
inline QStringList backupFolders(const BackupApplication &app)
{
    QStringList names = QDir(app.data().targetPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("lost+found"));
    return names;
}

inline void removeBackupFolders(const BackupApplication &app)
{
    for (const QString &name : backupFolders(app))
        QDir(app.data().targetPath() + name).removeRecursively();
}

// Leaves the page now shown for a fresh main page and lets the old one go,
// ending whatever it still ran.
inline void backToMainPage(BackupApplication &app)
{
    app.showNormalMode();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Watches the copy worker's events arrive at a page, before the page sees
// them.
class CopyEventWatcher : public QObject
{
public:
    explicit CopyEventWatcher(QObject *page) : page(page) { page->installEventFilter(this); }

    int doneEvents = 0;
    int progressEvents = 0;
    int lastPercent = -1;
    int highestPercent = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == page && e->type() == BackupThreadCopyDoneEvent::eventType)
            ++doneEvents;
        if (watched == page && e->type() == BackupThreadCopyAdvanceEvent::eventType) {
            ++progressEvents;
            lastPercent = static_cast<BackupThreadCopyAdvanceEvent *>(e)->percent;
            highestPercent = qMax(highestPercent, lastPercent);
        }
        return false;
    }

private:
    QPointer<QObject> page;
};
