// One start of the application's settings road: load the stored settings as
// the splash does, apply the changes given on the command line as a user
// would, print what was loaded, and exit, which writes the settings back.
//
//   settingsprobe [--target PATH] [--name PART] [--remove-sources] [--add PATH]...

#include "backupapplication.h"
#include "splashthread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv)
{
    auto *app = new BackupApplication(argc, argv);
    SplashThread loader(app->data());
    loader.startFor(nullptr);
    loader.wait();

    QJsonObject loaded;
    loaded.insert(QStringLiteral("targetIsNull"), app->data().targetPath().isNull());
    loaded.insert(QStringLiteral("target"), app->data().targetPath());
    loaded.insert(QStringLiteral("name"), app->data().backupFolderName());
    loaded.insert(QStringLiteral("sources"), QJsonArray::fromStringList(app->data().sources().keys()));
    std::fputs(QJsonDocument(loaded).toJson(QJsonDocument::Compact).constData(), stdout);

    const QStringList arguments = app->arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (option == QLatin1String("--target"))
            app->data().setTargetPath(arguments.value(++i));
        else if (option == QLatin1String("--name"))
            app->data().setBackupFolderName(arguments.value(++i));
        else if (option == QLatin1String("--add"))
            app->addSources({arguments.value(++i)});
        else if (option == QLatin1String("--remove-sources"))
            for (const QString &path : app->data().sources().keys())
                app->removeSource(path);
    }
    delete app;
    return 0;
}
