#pragma once

#include "backuptypes.h"
#include "computesourcessizethread.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <functional>

// The application object: the program's data, its sizing thread and the
// page now shown. Every part reaches it through qApp.
class BackupApplication : public QApplication
{
    Q_OBJECT

public:
    BackupApplication(int &argc, char **argv);
    ~BackupApplication() override;

    static BackupApplication *instance()
    {
        return static_cast<BackupApplication *>(QCoreApplication::instance());
    }

    static QString trUtf8(const char *text, const char *comment = nullptr)
    {
        return tr(text, comment);
    }

    bool notify(QObject *receiver, QEvent *e) override;

    // The start-up sequence: settings, an external disk, the sizing thread.
    // False when the user gave up waiting for a disk.
    bool init();

    // Ends the program as a confirmed Quit does: every running event loop
    // ends, nested ones too, and nothing that their callers go on to do
    // makes a page or starts work any more. Deleting this object then stops
    // the running copy or deletion, removes this run's unfinished folder and
    // writes the settings.
    void endProgram();

    // The application-wide Quit command (Ctrl+Q), on every screen.
    QAction *quitCommand() { return &quitAction; }
    void setQuitCommandEnabled(bool enabled) { quitAction.setEnabled(enabled); }

    QWidget *currentPage() const { return currentForm; }

    // Sources, target and space.
    QMap<QString, SourceSize> sources() const; // a consistent snapshot
    void addSources(const QStringList &paths);
    void removeSource(const QString &path);
    void setSourceSize(const QString &path, quint64 size);
    quint64 neededSpace() const;
    const QString &targetPath() const { return targetFolder; }
    void setTargetPath(const QString &path);
    const QString &backupFolderName() const { return folderNamePart; }
    void setBackupFolderName(const QString &name) { folderNamePart = name; }
    quint64 freeSpace() const;
    quint64 selectedDeleteSize() const;
    QMap<QString, DeleteCandidate> &deleteCandidates() { return candidateMap; }
    QStringList &deleteErrors() { return deleteErrorList; }
    QMap<QString, QString> &copyErrors() { return copyErrorMap; }

    // Backup folder names.
    QRegularExpression backupFolderRegExp() const;
    QRegularExpression todayBackupFolderRegExp() const;
    QString nextBackupFolderName() const;

    ComputeSourcesSizeThread &sourcesSizeThread() { return sizeThread; }

    // The core's messages to the user go through here; mode 0 is OK only,
    // 1 Yes/No, 2 Retry/Cancel. Returns 1 for accept, 0 for reject.
    using MessagePresenter = std::function<int(const QString &text, int mode)>;
    void setMessagePresenter(MessagePresenter presenter);
    int showMessage(const QString &text, int mode);

    void writeSettings() const;

public slots:
    void showNormalMode();
    void showCustomizeMode();
    void quit();
    void backupNow();
    void deleteNow();
    void backupComplete();
    void deleteComplete();
    void showPrepareDeleteMode();
    void showTargetFullDeleteMode();
    void showTargetFullNewDriveMode();
    void showTargetFullCustomMode();
    void showDeleteInProgressMode();
    void showDeleteErrorMode();
    void showCopyInProgressMode();
    void showCompleteSuccessMode();
    void showCompleteWithErrorsMode();
    void showErrorReportMode();

private:
    enum class SizingReceiver { No, Yes };
    // The steps every mode slot shares once its page exists.
    void showPage(QWidget *page, SizingReceiver sizing);
    template <class Page>
    void showMode(SizingReceiver sizing);
    bool targetAccessible() const;

    ComputeSourcesSizeThread sizeThread;
    QWidget *currentForm = nullptr; // the page now shown; owned
    // Pages replaced and waiting for their deferred deletion: they decide
    // nothing more, so worker events still reaching them are dropped.
    QSet<QObject *> retiredPages;
    int appState = 0;
    bool quitDialogOpen = false;
    // From endProgram() until the outermost event loop has returned.
    bool endRequested = false;
    QMap<QString, SourceSize> sourceMap; // guarded by sourceLock
    mutable QMutex sourceLock;
    QString targetFolder;
    QString folderNamePart;
    QMap<QString, DeleteCandidate> candidateMap;
    QStringList deleteErrorList;
    QMap<QString, QString> copyErrorMap;
    MessagePresenter messagePresenter;
    QAction quitAction;
};
