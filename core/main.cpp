#include "alertform.h"
#include "backupapplication.h"
#include "tolvastyle.h"

#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QTranslator translator;
    auto *application = new BackupApplication(argc, argv);
    QApplication::setStyle(new tolvastyle);
    installAlertFormMessages(*application);
    // Without a file for the locale every text stays as written.
    const bool translated =
        translator.load(QLatin1String("tolvaQTbackup_") + QLocale::system().name(),
                        QCoreApplication::applicationDirPath() + QLatin1String("/../Resources/"));
    Q_UNUSED(translated)
    application->installTranslator(&translator);

    const int result = 0;
    delete application; // writes the settings
    return result;
}
