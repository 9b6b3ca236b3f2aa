#include "backupapplication.h"
#include "startup.h"
#include "tolvastyle.h"

#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QTranslator translator;
    auto *application = new BackupApplication(argc, argv);
    QApplication::setStyle(new tolvastyle);
    installScreens(*application);
    // Without a file for the locale every text stays as written.
    const bool translated =
        translator.load(QLatin1String("tolvaQTbackup_") + QLocale::system().name(),
                        QCoreApplication::applicationDirPath() + QLatin1String("/../Resources/"));
    Q_UNUSED(translated)
    application->installTranslator(&translator);

    int result = 0;
    if (application->init()) {
        application->showNormalMode();
        result = application->exec();
    }
    delete application; // writes the settings
    return result;
}
