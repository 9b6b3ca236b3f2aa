// The two choosers of the customize page, driven through their dialogs: the
// sources of several files and folders at once, and the target folder that
// only an external disk can hold.

// First: umockdev pulls in GLib, which clashes with Qt's keywords.
#include "externaldisk.h"

#include "choosers.h"
#include "filedialogtesting.h"
#include "loopvolumes.h"
#include "screentesting.h"
#include "uitestmain.h"

#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <memory>

namespace {

void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("contents");
}

QString cleaned(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

class ChoosersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sourcesComeInSelectionOrder();
    void cancelChoosesNothing_data();
    void cancelChoosesNothing();
    void targetChooserOpensAt_data();
    void targetChooserOpensAt();
    void targetChooserShowsOnlyExternalItems();
    void chosenFolderKeepsItsName();
    void folderOffTheExternalDiskIsRefused();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    QString onDisk(const QString &name) const { return volume.mountPoint + QLatin1Char('/') + name; }

    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
    QStringList madeOnDisk;
};

void ChoosersTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
}

void ChoosersTest::init()
{
    disk = std::make_unique<ExternalDisk>(volume.device);
    app().setTargetPath(QString());
}

void ChoosersTest::cleanup()
{
    disk.reset();
    for (const QString &name : std::as_const(madeOnDisk))
        QDir(onDisk(name)).removeRecursively();
    madeOnDisk.clear();
}

void ChoosersTest::sourcesComeInSelectionOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("a-folder")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("d-folder")));
    makeFile(folder.filePath(QStringLiteral("b-file.txt")));
    makeFile(folder.filePath(QStringLiteral("c-file.txt")));
    const QStringList clicked{QStringLiteral("c-file.txt"), QStringLiteral("a-folder"),
                              QStringLiteral("b-file.txt")};

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, folder.path()); },
        [&](QFileDialog *dialog) { return clickEntries(dialog, clicked); },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Open); },
    };
    const QStringList chosen = chooseSources(QStringLiteral("Choose sources to backup."));

    QVERIFY(steps.allDone());
    QStringList expected;
    for (const QString &name : clicked)
        expected << folder.filePath(name);
    QCOMPARE(chosen, expected);
}

void ChoosersTest::cancelChoosesNothing_data()
{
    QTest::addColumn<bool>("target");
    QTest::newRow("sources") << false;
    QTest::newRow("target") << true;
}

void ChoosersTest::cancelChoosesNothing()
{
    QFETCH(bool, target);
    madeOnDisk << QStringLiteral("Backups");
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Backups")));
    app().setTargetPath(volume.mountPoint);

    FileDialogSteps steps{
        // The target chooser opens at the target already.
        [&](QFileDialog *dialog) { return target || typeNameAndReturn(dialog, volume.mountPoint); },
        // A selection that the cancel throws away.
        [&](QFileDialog *dialog) { return clickEntries(dialog, {QStringLiteral("Backups")}); },
        [&](QFileDialog *dialog) { return clickDialogButton(dialog, QDialogButtonBox::Cancel); },
    };
    if (target) {
        const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."));
        QVERIFY(chosen.isNull());
    } else {
        QVERIFY(chooseSources(QStringLiteral("Choose sources to backup.")).isEmpty());
    }
    QVERIFY(steps.allDone());
}

void ChoosersTest::targetChooserOpensAt_data()
{
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<QString>("target"); // on the disk; made when it ends with "/"
    QTest::addColumn<QString>("expected"); // on the disk, or an absolute path

    QTest::newRow("the stored target") << true << "Backups/" << "Backups";
    QTest::newRow("the volume when the target is gone") << true << "Gone" << "";
    QTest::newRow("the volume when there is no target") << true << QString() << "";
    QTest::newRow("the root when no disk is plugged") << false << "Backups/" << "/";
}

void ChoosersTest::targetChooserOpensAt()
{
    QFETCH(bool, plugged);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    if (target.endsWith(QLatin1Char('/'))) {
        madeOnDisk << target;
        QVERIFY(QDir(volume.mountPoint).mkdir(target));
    }
    if (!target.isNull())
        app().setTargetPath(onDisk(target));
    if (!plugged)
        disk->unplug();

    QString opened;
    FileDialogSteps steps{[&](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        return clickDialogButton(dialog, QDialogButtonBox::Cancel);
    }};
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder.")).isNull());

    QVERIFY(steps.allDone());
    QCOMPARE(opened, expected.startsWith(QLatin1Char('/')) ? expected : cleaned(onDisk(expected)));
}

void ChoosersTest::targetChooserShowsOnlyExternalItems()
{
    const QString parent = QFileInfo(volume.mountPoint).absolutePath();
    const QString volumeName = QFileInfo(volume.mountPoint).fileName();
    QList<QUrl> sidebar;
    QStringList shownInParent;
    int readInParent = 0;

    FileDialogSteps steps{
        [&](QFileDialog *dialog) {
            sidebar = dialog->sidebarUrls();
            auto *up = dialog->findChild<QWidget *>(QStringLiteral("toParentButton"));
            QTest::mouseClick(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
            return true;
        },
        // The parent holds the test's own files and folders besides the
        // mount folder; wait until they are read.
        [&](QFileDialog *dialog) {
            auto *filter = qobject_cast<QSortFilterProxyModel *>(dialog->proxyModel());
            auto *files = qobject_cast<QFileSystemModel *>(filter->sourceModel());
            readInParent = files->rowCount(files->index(parent));
            if (dialog->directory().absolutePath() != parent || readInParent < 3
                || !shownEntry(dialog, volumeName).isValid())
                return false;
            shownInParent = shownEntries(dialog);
            return clickDialogButton(dialog, QDialogButtonBox::Cancel);
        },
    };
    QVERIFY(chooseTargetFolder(QStringLiteral("Choose a target folder.")).isNull());

    QVERIFY(steps.allDone());
    QCOMPARE(sidebar, QList<QUrl>{QUrl::fromLocalFile(volume.mountPoint)});
    QVERIFY(readInParent >= 3);
    QCOMPARE(shownInParent, QStringList{volumeName});
}

void ChoosersTest::chosenFolderKeepsItsName()
{
    const QString name = QStringLiteral("Sicherung Ä é ß");
    madeOnDisk << name;
    QVERIFY(QDir(volume.mountPoint).mkdir(name));
    QVERIFY(QDir(volume.mountPoint).mkdir(QStringLiteral("Other")));
    madeOnDisk << QStringLiteral("Other");
    app().setTargetPath(volume.mountPoint);

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return clickEntries(dialog, {name}); },
        [&](QFileDialog *dialog) {
            saveScreenshot(dialog, QStringLiteral("chooser-target"));
            return clickDialogButton(dialog, QDialogButtonBox::Open);
        },
    };
    const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."));

    QVERIFY(steps.allDone());
    QCOMPARE(chosen, onDisk(name));
}

void ChoosersTest::folderOffTheExternalDiskIsRefused()
{
    QTemporaryDir internal;
    QVERIFY(internal.isValid());

    FileDialogSteps steps{
        [&](QFileDialog *dialog) { return typeNameAndReturn(dialog, internal.path()); },
    };
    const QString chosen = chooseTargetFolder(QStringLiteral("Choose a target folder."));

    QVERIFY(steps.allDone());
    QVERIFY(chosen.isNull());
}

TOLVA_UI_TEST_MAIN(ChoosersTest)
#include "tst_choosers.moc"
