#include "startup.h"

#include "alertform.h"
#include "backupapplication.h"
#include "filehelpers.h"
#include "nodriveform.h"
#include "splashform.h"

void installScreens(BackupApplication &application)
{
    installAlertFormMessages(application);
    tolvadialog::setQuitCommand(application.quitCommand());
}

bool BackupApplication::init()
{
    {
        // Returns only once the settings are loaded into this object.
        splashForm splash;
        splash.exec();
    }

    // Ended (by a signal) over the splash or the no-drive box: no page and
    // no main loop follow.
    QString volume = firstExternalVolumePath();
    while (volume.isNull() && !endRequested) {
        nodriveForm box;
        if (box.exec() == 0)
            return false;
        volume = firstExternalVolumePath();
    }
    if (endRequested)
        return false;
    // A stored target stays the target, on this disk or another.
    if (tables.targetPath().isNull())
        tables.setTargetPath(volume);

    // No receiver yet: the first page to show the sources becomes it.
    sizeThread.start();
    appState = AppState::Running;
    return true;
}

void BackupApplication::quit()
{
    if (appState == AppState::StartingUp || quitDialogOpen || endRequested)
        return;
    quitDialogOpen = true;
    if (appState == AppState::BackupFinished) {
        endProgram();
    } else {
        alertForm box;
        box.setAlert(tr("Are you sure you want to quit?\nIf you quit the program now,\n"
                        "your data will not be saved."),
                     AlertMode::YesNo);
        if (box.exec() == 1)
            endProgram();
    }
    quitDialogOpen = false;
}

void BackupApplication::endProgram()
{
    endRequested = true;
    // The windows go at once; stopping the work they show may take a moment.
    const QWidgetList windows = topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    // Not QApplication::quit(): that does nothing before the main loop runs,
    // and an end signal may come during start-up.
    QCoreApplication::exit(0);
}
