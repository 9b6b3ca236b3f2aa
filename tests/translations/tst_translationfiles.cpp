// The translation sources against the program's texts: lupdate run over the
// sources finds nothing a file lacks or keeps in vain, the French file
// translates every text, the translators kept what the program relies on,
// and the compiled French file answers in the contexts the program looks
// its texts up in.

#include "sizetext.h"
#include "tsfile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// initTestCase reads each committed translation file and runs lupdate over copies of them. The
// tests then compare the two sets of messages, check placeholders and the default name part, and
// look up translations in the compiled French file.
class TranslationFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void matchesTheSources_data();
    void matchesTheSources();
    void frenchTranslatesEveryText();
    void placeholdersKept_data();
    void placeholdersKept();
    void defaultNameKeepsItsDashes_data();
    void defaultNameKeepsItsDashes();

    void frenchInRunTimeContexts_data();
    void frenchInRunTimeContexts();
    void frenchSizeUnits_data();
    void frenchSizeUnits();

private:
    void addFileRows();

    // The copies go here, so the committed files are never rewritten.
    QTemporaryDir scratch;
    QStringList names;                // tolvaQTbackup_<locale>.ts
    QMap<QString, TsFile> committed;  // by file name
    QMap<QString, TsFile> extracted;  // the same files after lupdate
};

void TranslationFilesTest::initTestCase()
{
    QVERIFY(scratch.isValid());
    const QDir sources(QStringLiteral(TOLVA_TRANSLATION_SOURCES));
    names = sources.entryList({QStringLiteral("tolvaQTbackup_*.ts")}, QDir::Files, QDir::Name);
    // The French tests below need this file.
    QVERIFY2(names.contains(QLatin1String("tolvaQTbackup_fr.ts")), "no French translation file");

    // lupdate writes into copies, as the update target writes into the files.
    QStringList copies;
    for (const QString &name : std::as_const(names)) {
        const QString copy = scratch.filePath(name);
        QVERIFY(QFile::copy(sources.filePath(name), copy));
        // The copy gets owner read and write permission, so that lupdate can write it even if the
        // original was read-only.
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        copies << copy;
        // The committed version is read from the original, not from the copy that lupdate will
        // change.
        committed.insert(name, readTsFile(sources.filePath(name)));
        QVERIFY2(committed[name].error.isEmpty(), qPrintable(name + QLatin1String(": ") + committed[name].error));
    }
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.setWorkingDirectory(QStringLiteral(TOLVA_SOURCE_DIR));
    // The arguments are TOLVA_LUPDATE_ARGUMENTS split at '|', followed by "-ts" and every copy:
    // "a|b" gives a, b, -ts, copy1, copy2.
    lupdate.start(QStringLiteral(TOLVA_LUPDATE),
                  QStringLiteral(TOLVA_LUPDATE_ARGUMENTS).split(QLatin1Char('|'))
                      << QStringLiteral("-ts") << copies);
    // lupdate gets 60 seconds to finish.
    QVERIFY(lupdate.waitForFinished(60000));
    // A crash or a nonzero exit fails the whole test case, showing lupdate's merged output.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());
    for (const QString &name : std::as_const(names)) {
        // The same names, read back from the copies once lupdate has run.
        extracted.insert(name, readTsFile(scratch.filePath(name)));
        QVERIFY(extracted[name].error.isEmpty());
    }
}

void TranslationFilesTest::addFileRows()
{
    QTest::addColumn<QString>("name");
    // One row per translation file.
    for (const QString &name : std::as_const(names))
        QTest::newRow(qPrintable(name)) << name;
}

void TranslationFilesTest::matchesTheSources_data()
{
    addFileRows();
}

// A text added, changed or moved to another context in the code, and not
// brought into the file, shows as a message the update adds or drops.
void TranslationFilesTest::matchesTheSources()
{
    QFETCH(QString, name);
    QSet<QString> inFile;
    // Comparing sets of keys ignores the order of the messages and any repeated keys.
    for (const TsMessage &message : std::as_const(committed[name].messages))
        inFile << message.key();
    QSet<QString> inCode;
    for (const TsMessage &message : std::as_const(extracted[name].messages))
        inCode << message.key();

    QStringList problems;
    for (const QString &key : inCode - inFile)
        problems << QLatin1String("not in the file: ") + key;
    for (const QString &key : inFile - inCode)
        problems << QLatin1String("no longer in the code: ") + key;
    // Sorted, so the failure lists each kind of problem in a stable order.
    problems.sort();
    QVERIFY2(problems.isEmpty(),
             qPrintable(problems.join(QLatin1Char('\n'))
                        + QLatin1String("\nrun: cmake --build build --target tolvabackup_lupdate")));
}

// The program's every text, as lupdate finds it in its run-time context,
// has its French translation.
void TranslationFilesTest::frenchTranslatesEveryText()
{
    QStringList untranslated;
    // Reads the file after lupdate, so a text that lupdate has just added counts as untranslated.
    for (const TsMessage &message : std::as_const(extracted[QStringLiteral("tolvaQTbackup_fr.ts")].messages)) {
        if (!message.finished())
            untranslated << message.key();
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
}

void TranslationFilesTest::placeholdersKept_data()
{
    addFileRows();
}

// Each translation takes the same %1, %2 ... as its text, or the program's
// arg() puts its values in the wrong place or nowhere.
void TranslationFilesTest::placeholdersKept()
{
    QFETCH(QString, name);
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    // Returns a file's placeholders sorted, so that "%2 of %1" and "%1 of %2" both give [%1, %2],
    // while one dropped or doubled, as in "%1 %1" against "%1", makes the lists differ.
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    QStringList problems;
    for (const TsMessage &message : std::as_const(committed[name].messages)) {
        // Only finished translations are compared.
        if (message.finished() && placeholders(message.translation) != placeholders(message.source))
            problems << message.key() + QLatin1String(" -> ") + message.translation;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TranslationFilesTest::defaultNameKeepsItsDashes_data()
{
    addFileRows();
}

// The dashes of the name part separate it from the date and the number in
// every backup folder's name.
void TranslationFilesTest::defaultNameKeepsItsDashes()
{
    QFETCH(QString, name);
    const QList<TsMessage> &messages = committed[name].messages;
    // The default name part is looked for in the QObject context with the source "-MyBackup-".
    const auto found = std::find_if(messages.cbegin(), messages.cend(), [](const TsMessage &message) {
        return message.context == QLatin1String("QObject") && message.source == QLatin1String("-MyBackup-");
    });
    QVERIFY(found != messages.cend());
    if (!found->finished())
        QSKIP("the default name part is not translated in this file");
    // Starts and ends with a dash, has neither a slash nor whitespace anywhere, and the character
    // after the first dash is not a dash. "-Sauvegarde-" matches; "Sauvegarde", "--x-" and "-Ma
    // sauvegarde-" do not.
    static const QRegularExpression namePart(QStringLiteral("^-[^/\\s-][^/\\s]*-$"));
    QVERIFY2(namePart.match(found->translation).hasMatch(), qPrintable(found->translation));
}

void TranslationFilesTest::frenchInRunTimeContexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");
    // The French texts put a non-breaking space before "?" and ":", so the expected strings must
    // have one too.
    const QString nbsp(QChar(0x00a0));

    QTest::newRow("a refusal of the source table")
        << "BackupApplication" << "You can not backup a parent of the target folder." << QString()
        << "Impossible de sauvegarder un dossier parent du dossier cible.";
    QTest::newRow("the quit question")
        << "BackupApplication"
        << "Are you sure you want to quit?\nIf you quit the program now,\nyour data will not be saved."
        << QString()
        << QString(QLatin1String("Voulez-vous vraiment quitter") + nbsp
                   + QLatin1String("?\nSi vous quittez le programme maintenant,\n")
                   + QString::fromUtf8("vos données ne seront pas sauvegardées."));
    // This message is looked up with its disambiguation comment; without it, translate would not
    // find it.
    QTest::newRow("the default name part")
        << "QObject" << "-MyBackup-" << "This is the default backup folder name. Keep the '-'."
        << "-Sauvegarde-";
    QTest::newRow("a copy error")
        << "QObject" << "Could not write file: %1" << QString()
        << QString(QString::fromUtf8("Impossible d’écrire le fichier") + nbsp + QLatin1String(": %1"));
    QTest::newRow("a system error") << "QFile" << "Permission denied" << QString()
                                    << QString::fromUtf8("Permission refusée");
    QTest::newRow("a button of the main page") << "mainForm" << "Customize" << QString() << "Personnaliser";
    QTest::newRow("a chooser's prompt") << "customizeForm" << "Choose a target folder." << QString()
                                        << "Choisissez un dossier cible.";
    QTest::newRow("the box's Retry") << "alertForm" << "Retry" << QString() << QString::fromUtf8("Réessayer");
    QTest::newRow("a text with its value")
        << "targetFullNewDriveForm" << "The system needs %1 to complete the backup." << QString()
        << QString::fromUtf8("Le système a besoin de %1 pour terminer la sauvegarde.");
}

// The .qm file in the bundle, as the program loads it.
void TranslationFilesTest::frenchInRunTimeContexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(QString, expected);
    QTranslator french;
    // Loads tolvaQTbackup_fr from TOLVA_RESOURCES without installing it; translate is called on
    // this translator directly.
    QVERIFY(french.load(QStringLiteral("tolvaQTbackup_fr"), QStringLiteral(TOLVA_RESOURCES)));
    const QByteArray commentText = comment.toUtf8();
    // A null comment is passed as nullptr, meaning no disambiguation, and not as an empty string.
    QCOMPARE(french.translate(context.toUtf8().constData(), source.toUtf8().constData(),
                              comment.isNull() ? nullptr : commentText.constData()),
             expected);
}

void TranslationFilesTest::frenchSizeUnits_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // One decimal with a dot in every unit: 1536 bytes is 1.5 Ko, and 3 << 30 bytes is 3.0 Go.
    QTest::newRow("bytes") << quint64(512) << "512.0 o";
    QTest::newRow("kilobytes") << quint64(1536) << "1.5 Ko";
    QTest::newRow("megabytes") << (quint64(1) << 20) << "1.0 Mo";
    QTest::newRow("gigabytes") << (quint64(3) << 30) << "3.0 Go";
    QTest::newRow("terabytes") << (quint64(1) << 40) << "1.0 To";
}

// The units as formatSize looks them up, with the translation installed.
void TranslationFilesTest::frenchSizeUnits()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QTranslator french;
    QVERIFY(french.load(QStringLiteral("tolvaQTbackup_fr"), QStringLiteral(TOLVA_RESOURCES)));
    // Installed, because formatSize looks its units up through the application's translators.
    QVERIFY(QCoreApplication::installTranslator(&french));
    const QString shown = formatSize(bytes);
    // Removed before the comparison, since a failing QCOMPARE returns at once and would leave the
    // translator installed.
    QCoreApplication::removeTranslator(&french);
    QCOMPARE(shown, text);
}

// No widgets are needed, so the test runs with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TranslationFilesTest)
#include "tst_translationfiles.moc"
