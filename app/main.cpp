#include "backupapplication.h"
#include "platform/endsignals.h"
#include "startup.h"
#include "tolvastyle.h"
#include "toolkittranslation.h"

#include <QIcon>
#include <QLocale>
#include <QTranslator>

#include <vector>

int main(int argc, char **argv)
{
    // X11 takes a window's instance name from argv[0], which is "AppRun" when
    // the bundle starts the program; Qt sees a copy under the program's name.
    char programName[] = "tolvabackup";
    std::vector<char *> arguments(argv, argv + argc + 1);
    if (argc > 0)
        arguments[0] = programName;

    QTranslator translator;
    QTranslator toolkitTranslator;
    auto *application = new BackupApplication(argc, arguments.data());
    // The window class and the desktop entry that task bars match it with.
    QGuiApplication::setApplicationName(QLatin1String(programName));
    QGuiApplication::setDesktopFileName(QLatin1String(programName));
    // The bundle's icon, the one its desktop entry names.
    QGuiApplication::setWindowIcon(
        QIcon(QCoreApplication::applicationDirPath() + QLatin1String("/../../tolvabackup.png")));
    // Logout and shutdown end the program as a confirmed Quit does, also
    // during start-up: before the splash starts the first worker.
    onEndSignals(application, [application] { application->endProgram(); });
    QApplication::setStyle(new tolvastyle);
    installScreens(*application);
    // Without a file for the locale every text stays as written.
    const QString resources = QCoreApplication::applicationDirPath() + QLatin1String("/../Resources/");
    const bool translated = translator.load(QLatin1String("tolvaQTbackup_") + QLocale::system().name(), resources);
    Q_UNUSED(translated)
    // Qt's own texts first: the translator installed last is asked first, so
    // the program's file has the last word on texts both know.
    if (loadToolkitTranslation(toolkitTranslator, translator, QLocale::system().name()))
        application->installTranslator(&toolkitTranslator);
    application->installTranslator(&translator);

    int result = 0;
    if (application->init()) {
        application->showNormalMode();
        result = application->exec();
    }
    delete application; // writes the settings
    return result;
}
