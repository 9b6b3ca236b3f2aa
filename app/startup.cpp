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

    QString volume = firstExternalVolumePath();
    while (volume.isNull()) {
        nodriveForm box;
        if (box.exec() == 0)
            return false;
        volume = firstExternalVolumePath();
    }
    // A stored target stays the target, on this disk or another.
    if (targetFolder.isNull())
        setTargetPath(volume);

    // No receiver yet: the first page to show the sources becomes it.
    sizeThread.start();
    appState = 1;
    return true;
}

void BackupApplication::quit()
{
    if (appState == 0 || quitDialogOpen)
        return;
    quitDialogOpen = true;
    if (appState == 2) {
        QApplication::quit();
    } else {
        alertForm box;
        box.setAlert(tr("Are you sure you want to quit?\nIf you quit the program now,\n"
                        "your data will not be saved."),
                     1);
        if (box.exec() == 1)
            QApplication::quit();
    }
    quitDialogOpen = false;
}
