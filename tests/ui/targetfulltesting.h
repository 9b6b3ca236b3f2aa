#pragma once

// What the full-target tests share: a target folder on the test's external
// loop volume, old backup folders and sources of chosen sizes, a filter that
// records the deletion events reaching a page, and a click on a row's box.

// umockdev's GLib headers come before Qt's keywords are defined.
#include "externaldisk.h"

#include "backupapplication.h"
#include "events.h"
#include "loopvolumes.h"
#include "screentesting.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <memory>

// Files of bytesEach in the folder, named 0000, 0001, ...
inline bool writeFiles(const QString &folder, int count, qint64 bytesEach, Fill fill)
{
    for (int i = 0; i < count; ++i) {
        if (!writeFile(folder + QStringLiteral("/%1").arg(i, 4, 10, QLatin1Char('0')), bytesEach, fill))
            return false;
    }
    return true;
}

// The regular files below folder, by their paths.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Records the deletion events that reach a page, before the page sees them.
class DeletionEvents : public QObject
{
public:
    explicit DeletionEvents(QObject *page) { page->installEventFilter(this); }

    QStringList paths; // of every progress event, the last one's empty path included
    QList<int> percents;
    int doneEvents = 0;
    // Called with each progress event's number (from 1) before the page
    // sees the event.
    std::function<void(int)> onProgress;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == DeleteAdvanceEvent::eventType) {
            const auto *progress = static_cast<DeleteAdvanceEvent *>(e);
            paths << progress->fileName;
            percents << progress->percent;
            if (onProgress)
                onProgress(int(paths.size()));
        } else if (e->type() == DeleteDoneEvent::eventType) {
            ++doneEvents;
        }
        return false;
    }
};

// A real click on the check box of a list's row, where the style draws it.
inline void clickCheckBox(QTreeWidget *list, QTreeWidgetItem *item)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    option.checkState = item->checkState(0);
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// The row of a list whose first column is text, or null.
inline QTreeWidgetItem *rowNamed(QTreeWidget *list, const QString &text)
{
    const QList<QTreeWidgetItem *> rows = list->findItems(text, Qt::MatchExactly, 0);
    return rows.size() == 1 ? rows.first() : nullptr;
}

inline QStringList rowTexts(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// A target folder on the test's external volume, with a space in its name,
// and one source folder elsewhere. start() in initTestCase (after
// REQUIRE_LOOP_VOLUME), reset() before each test.
class FullTarget
{
public:
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    QString target;  // ends with "/"
    QString sources; // the one source folder

    BackupApplication &app() { return *BackupApplication::instance(); }

    bool start()
    {
        disk = std::make_unique<ExternalDisk>(volume.device);
        target = volume.mountPoint + QStringLiteral("/My Backups/");
        sources = sourceRoot.path() + QStringLiteral("/Documents");
        return sourceRoot.isValid() && app().init();
    }

    // Back on the main page with the pages before it gone, an empty target,
    // no candidates or errors, and no sources.
    bool reset()
    {
        app().showNormalMode();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app().data().deleteCandidates().clear();
        app().data().deleteErrors().clear();
        ::setSources({});
        app().data().setTargetPath(target);
        makeWritable(target);
        return QDir(target).removeRecursively() && QDir().mkpath(target)
            && QDir(sources).removeRecursively();
    }

    // Whether folder permissions bind this process (not so for root with
    // its DAC override): a test's locked folder then really is locked.
    bool permissionsApply()
    {
        const QString locked = target + QStringLiteral(".probe");
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        const bool applies = !QFile(locked + QStringLiteral("/x")).open(QIODevice::WriteOnly);
        makeWritable(locked);
        QDir(locked).removeRecursively();
        return applies;
    }

    QString oldBackup(const QString &name) const { return target + name; }

    // The sources hold bytes in one file; the sizing starts at once.
    bool setSources(qint64 bytes, Fill fill)
    {
        if (!writeFile(sources + QStringLiteral("/report.bin"), bytes, fill))
            return false;
        app().addSources({sources});
        return true;
    }

    // The backup folders made on the target today.
    QStringList madeToday()
    {
        return QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .filter(app().data().todayBackupFolderRegExp());
    }

    // needed - free, as the pages compute it.
    qint64 shortfall() { return qint64(app().data().neededSpace() - app().data().freeSpace()); }

private:
    static void makeWritable(const QString &folder)
    {
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (QFileInfo::exists(folder))
            QFile::setPermissions(folder, QFile::permissions(folder) | open);
        QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile::setPermissions(path, QFile::permissions(path) | open);
        }
    }

    std::unique_ptr<ExternalDisk> disk;
    QTemporaryDir sourceRoot;
};
