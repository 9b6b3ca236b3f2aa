// The bundle as `cmake --install` writes it: the AppDir layout, the
// translations, and a desktop entry that names the installed bundle and
// passes desktop-file-validate, for any folder the bundle is installed in.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <climits>
#include <unistd.h>

namespace {

QString bundle()
{
    return QString::fromUtf8(qgetenv("TOLVA_BUNDLE"));
}

// The entry's value of key in [Desktop Entry], read by hand: QSettings
// would treat the blanks, quotes and backslashes of the values its own way.
QString desktopValue(const QString &entryFile, const QString &key)
{
    QFile file(entryFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// The program an Exec value starts: the string escapes undone, then the one
// quoted argument's own escapes.
QString execProgram(const QString &exec)
{
    QString unescaped;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == QLatin1Char('\\') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('\\'))
            ++i;
        unescaped += exec.at(i);
    }
    if (!unescaped.startsWith(QLatin1Char('"')) || !unescaped.endsWith(QLatin1Char('"')))
        return unescaped;
    QString program;
    for (int i = 1; i < unescaped.size() - 1; ++i) {
        if (unescaped.at(i) == QLatin1Char('\\'))
            ++i;
        program += unescaped.at(i);
    }
    return program;
}

bool validates(const QString &entryFile, QString *complaint)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entryFile});
    if (!validate.waitForFinished(10000))
        return false;
    *complaint = QString::fromUtf8(validate.readAll());
    return validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0
        && complaint->isEmpty();
}

} // namespace

class BundleTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void translationsLoad_data();
    void translationsLoad();
    void desktopEntryNamesTheInstalledBundle();
    void desktopEntryForAnyFolder_data();
    void desktopEntryForAnyFolder();
};

void BundleTest::layout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("application") << "usr/bin/tolvabackup" << true;
    QTest::newRow("launcher") << "usr/bin/tolvabackupd" << true;
    QTest::newRow("AppRun") << "AppRun" << true;
    QTest::newRow("desktop entry") << "tolvabackup.desktop" << false;
    QTest::newRow("icon") << "tolvabackup.png" << false;
}

void BundleTest::layout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo entry(QDir(bundle()).filePath(path));
    QVERIFY2(entry.isFile(), qPrintable(entry.filePath()));
    QCOMPARE(entry.isExecutable(), executable);
    if (path == QLatin1String("AppRun")) {
        // A relative link, so that the bundle can be moved as a whole.
        QCOMPARE(entry.symLinkTarget(), QDir(bundle()).filePath(QStringLiteral("usr/bin/tolvabackup")));
        char link[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(entry.filePath()).constData(), link, sizeof link);
        QCOMPARE(QByteArray(link, int(qMax<ssize_t>(length, 0))), QByteArray("usr/bin/tolvabackup"));
    }
    if (path == QLatin1String("tolvabackup.png")) {
        const QImage icon(entry.filePath());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.width(), icon.height());
        QVERIFY(icon.width() >= 128);
    }
}

void BundleTest::translationsLoad_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("comment");
    QTest::newRow("de") << "de_DE" << "QObject" << "-MyBackup-"
                        << "This is the default backup folder name. Keep the '-'.";
    QTest::newRow("fr") << "fr_FR" << "mainForm" << "Customize" << "";
}

// The application's own lookup: the name with the locale, in usr/Resources
// beside the executable's folder.
void BundleTest::translationsLoad()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, text);
    QFETCH(QString, comment);
    QTranslator translator;
    QVERIFY(translator.load(QLatin1String("tolvaQTbackup_") + locale,
                            bundle() + QLatin1String("/usr/bin/../Resources/")));
    const QString translated = translator.translate(context.toLatin1().constData(), text.toUtf8().constData(),
                                                    comment.toUtf8().constData());
    QVERIFY2(!translated.isEmpty() && translated != text, qPrintable(translated));
}

void BundleTest::desktopEntryNamesTheInstalledBundle()
{
    const QString entry = QDir(bundle()).filePath(QStringLiteral("tolvabackup.desktop"));
    QString complaint;
    QVERIFY2(validates(entry, &complaint), qPrintable(complaint));
    QCOMPARE(execProgram(desktopValue(entry, QStringLiteral("Exec"))),
             QDir(bundle()).filePath(QStringLiteral("AppRun")));
    QCOMPARE(desktopValue(entry, QStringLiteral("Icon")),
             QDir(bundle()).filePath(QStringLiteral("tolvabackup.png")));
    // Task bars match the program's windows to the entry by their class.
    QCOMPARE(desktopValue(entry, QStringLiteral("StartupWMClass")), QStringLiteral("tolvabackup"));
}

// The entry written for folders whose names need the Exec escapes.
void BundleTest::desktopEntryForAnyFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("blank") << "Tolva Backup";
    QTest::newRow("quote and dollar") << "the \"best\" $HOME";
    QTest::newRow("backslash and backtick") << "back\\slash `tick`";
    QTest::newRow("not ASCII") << QString::fromUtf8("Sauvegarde é");
}

void BundleTest::desktopEntryForAnyFolder()
{
    QFETCH(QString, folder);
    QTemporaryDir scratch;
    const QString at = scratch.filePath(folder);
    const QString entry = scratch.filePath(QStringLiteral("tolvabackup.desktop"));
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::ForwardedChannels);
    cmake.start(QStringLiteral(TOLVA_CMAKE),
                {QLatin1String("-DBUNDLE=") + at, QLatin1String("-DTEMPLATE=") + QLatin1String(TOLVA_DESKTOP_TEMPLATE),
                 QLatin1String("-DOUTPUT=") + entry, QStringLiteral("-P"), QStringLiteral(TOLVA_DESKTOP_SCRIPT)});
    QVERIFY(cmake.waitForFinished(30000));
    QCOMPARE(cmake.exitCode(), 0);
    QString complaint;
    QVERIFY2(validates(entry, &complaint), qPrintable(complaint));
    QCOMPARE(execProgram(desktopValue(entry, QStringLiteral("Exec"))), at + QLatin1String("/AppRun"));
}

QTEST_GUILESS_MAIN(BundleTest)
#include "tst_bundle.moc"
