/*
 * Tests how BackupData picks the next backup folder name and how it recognises older backups. Each
 * nextName row makes folders and files in a fresh temporary target, with "%t" and "%y" in the
 * names turned into today's and yesterday's ISO dates. It then points the shared BackupData at
 * that target with the row's name part and compares nextBackupFolderName with the expanded
 * expected name. oldBackupPattern sets only the name part and checks whether backupFolderRegExp
 * matches a whole name of any date.
 */
#include "backupdata.h"

#include <QtTest>

#include <QDate>
#include <QTemporaryDir>

// Names of backup folders against real entries in a temporary target.
class BackupFolderNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void nextName_data();
    void nextName();
    void missingTargetStartsAtOne();

    void oldBackupPattern_data();
    void oldBackupPattern();

private:
    // One object for every test and row, so each test sets the name part, and the target where it
    // is read, before asking.
    BackupData app;
};

// ISO form, such as 2004-12-31, which is the form the rows' folder names begin with.
static QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

static QString yesterday()
{
    return QDate::currentDate().addDays(-1).toString(Qt::ISODate);
}

void BackupFolderNamesTest::nextName_data()
{
    QTest::addColumn<QString>("namePart");
    QTest::addColumn<QStringList>("folders"); // "%t" stands for today, "%y" for yesterday
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    const QString part = QStringLiteral("-MyBackup-");
    QTest::newRow("empty target") << part << QStringList() << QStringList() << "%t-MyBackup-01";
    // The next number is one past the highest of today's: with 01 and 07 present it is 08, not 02.
    QTest::newRow("gaps are not filled")
        << part << QStringList{"%t-MyBackup-01", "%t-MyBackup-07"} << QStringList()
        << "%t-MyBackup-08";
    QTest::newRow("other days do not count")
        << part << QStringList{"%y-MyBackup-05"} << QStringList() << "%t-MyBackup-01";
    QTest::newRow("no leading zero from ten on")
        << part << QStringList{"%t-MyBackup-09"} << QStringList() << "%t-MyBackup-10";
    QTest::newRow("name part in another case")
        << part << QStringList{"%t-mybackup-03"} << QStringList() << "%t-MyBackup-01";
    QTest::newRow("a file counts like a folder")
        << part << QStringList() << QStringList{"%t-MyBackup-04"} << "%t-MyBackup-05";
    // 100 is not a two-digit number, so only 02 counts and 03 follows.
    QTest::newRow("three digits are not matched")
        << part << QStringList{"%t-MyBackup-100", "%t-MyBackup-02"} << QStringList()
        << "%t-MyBackup-03";
    QTest::newRow("past 99 gives 100")
        << part << QStringList{"%t-MyBackup-99"} << QStringList() << "%t-MyBackup-100";
    QTest::newRow("other name parts do not count")
        << part << QStringList{"%t-Photos-06", "%t-MyBackup-x-02"} << QStringList()
        << "%t-MyBackup-01";
    // Only the first folder holds the name part exactly; an x for the full stop or missing
    // parentheses keep 08 and 09 out, so 04 gives 05.
    QTest::newRow("regular-expression characters stand for themselves")
        << QStringLiteral("-My.Backup (2)+[a]{1}*?\\^$|-")
        << QStringList{"%t-My.Backup (2)+[a]{1}*?\\^$|-04", "%t-MyxBackup (2)+[a]{1}*?\\^$|-08",
                       "%t-My.Backup 2+[a]{1}*?\\^$|-09"}
        << QStringList() << "%t-My.Backup (2)+[a]{1}*?\\^$|-05";
}

static QString expand(QString name)
{
    // replace changes name in place and returns it, so the two replacements chain on the same
    // string.
    return name.replace(QLatin1String("%t"), today()).replace(QLatin1String("%y"), yesterday());
}

void BackupFolderNamesTest::nextName()
{
    QFETCH(QString, namePart);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir target;
    QVERIFY(target.isValid());
    // mkdir fails on a name that already exists, and QVERIFY then ends the row.
    for (const QString &folder : folders)
        QVERIFY(QDir(target.path()).mkdir(expand(folder)));
    for (const QString &file : files) {
        // Opening for writing creates an empty file; it is closed when entry goes out of scope.
        QFile entry(target.filePath(expand(file)));
        QVERIFY(entry.open(QIODevice::WriteOnly));
    }
    app.setTargetPath(target.path());
    app.setBackupFolderName(namePart);
    QCOMPARE(app.nextBackupFolderName(), expand(expected));
}

void BackupFolderNamesTest::missingTargetStartsAtOne()
{
    // A target that does not exist counts like an empty one: numbering starts at 01.
    app.setTargetPath(QStringLiteral("/nonexistent/target"));
    app.setBackupFolderName(QStringLiteral("-MyBackup-"));
    QCOMPARE(app.nextBackupFolderName(), today() + QLatin1String("-MyBackup-01"));
}

void BackupFolderNamesTest::oldBackupPattern_data()
{
    QTest::addColumn<QString>("namePart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    const QString part = QStringLiteral("-MyBackup-");
    // Unlike nextName, any date matches here, not only today's.
    QTest::newRow("any date") << part << "2004-12-31-MyBackup-02" << true;
    QTest::newRow("three digits") << part << "2004-12-31-MyBackup-100" << false;
    QTest::newRow("one digit") << part << "2004-12-31-MyBackup-2" << false;
    QTest::newRow("something before") << part << "x2004-12-31-MyBackup-02" << false;
    QTest::newRow("something after") << part << "2004-12-31-MyBackup-02x" << false;
    QTest::newRow("other case") << part << "2004-12-31-mybackup-02" << false;
    const QString special = QStringLiteral("-My.Backup (2)-");
    QTest::newRow("literal full stop and parentheses") << special << "2004-12-31-My.Backup (2)-02"
                                                       << true;
    QTest::newRow("full stop is no wildcard") << special << "2004-12-31-MyxBackup (2)-02" << false;
    QTest::newRow("parentheses are no group") << special << "2004-12-31-My.Backup 2-02" << false;
}

void BackupFolderNamesTest::oldBackupPattern()
{
    QFETCH(QString, namePart);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    app.setBackupFolderName(namePart);
    // The rows with text before or after show the match must cover the whole name.
    QCOMPARE(app.backupFolderRegExp().match(name).hasMatch(), matches);
}

QTEST_GUILESS_MAIN(BackupFolderNamesTest)
#include "tst_backupfoldernames.moc"
