#pragma once

#include "applicationinterface.h"
#include "backupdata.h"
#include "computesourcessizethread.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QStringList>

// The application object: the program's data, its sizing thread, the page
// now shown and the steps from page to page. The pages reach it through
// ApplicationInterface, the workers get its data.
class BackupApplication : public QApplication, public ApplicationInterface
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

    QWidget *currentPage() const override { return currentForm; }
    BackupData &data() override { return tables; }
    const BackupData &data() const override { return tables; }

    // The sizing restarts after each change of the source list or target.
    void addSources(const QStringList &paths) override;
    void removeSource(const QString &path) override;
    void setTargetPath(const QString &path) override;

    ComputeSourcesSizeThread &sourcesSizeThread() { return sizeThread; }

    void setMessagePresenter(MessagePresenter presenter) override;
    int showMessage(const QString &text, AlertMode mode) override;

public slots:
    void showNormalMode() override;
    void showCustomizeMode() override;
    void quit() override;
    void backupNow() override;
    void deleteNow() override;
    void backupComplete() override;
    void deleteComplete() override;
    void showPrepareDeleteMode() override;
    void showTargetFullDeleteMode() override;
    void showTargetFullNewDriveMode() override;
    void showTargetFullCustomMode() override;
    void showDeleteInProgressMode() override;
    void showDeleteErrorMode() override;
    void showCopyInProgressMode() override;
    void showCompleteSuccessMode() override;
    void showCompleteWithErrorsMode() override;
    void showErrorReportMode() override;

private:
    enum class SizingReceiver { No, Yes };
    // The steps every mode slot shares once its page exists.
    void showPage(QWidget *page, SizingReceiver sizing);
    template <class Page>
    void showMode(SizingReceiver sizing);
    bool targetAccessible() const;

    BackupData tables;
    ComputeSourcesSizeThread sizeThread{tables};
    QWidget *currentForm = nullptr; // the page now shown; owned
    // Pages replaced and waiting for their deferred deletion: they decide
    // nothing more, so worker events still reaching them are dropped.
    QSet<QObject *> retiredPages;
    // What Quit does: nothing during start-up, ask while running, end at
    // once after a finished backup.
    enum class AppState { StartingUp = 0, Running = 1, BackupFinished = 2 };
    AppState appState = AppState::StartingUp;
    bool quitDialogOpen = false;
    // From endProgram() until the outermost event loop has returned.
    bool endRequested = false;
    MessagePresenter messagePresenter;
    QAction quitAction;
};
