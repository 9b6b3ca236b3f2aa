#include "backupdata.h"

#include <QDate>
#include <QDir>

// Backup folders are named <ISO date><name part><two-digit number>.

static QRegularExpression backupPattern(const QString &datePattern, const QString &namePart)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(
        datePattern + QRegularExpression::escape(namePart) + QLatin1String("\\d{2}")));
}

static QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QRegularExpression BackupData::backupFolderRegExp() const
{
    return backupPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"), folderNamePart);
}

QRegularExpression BackupData::todayBackupFolderRegExp() const
{
    return backupPattern(QRegularExpression::escape(today()), folderNamePart);
}

QString BackupData::nextBackupFolderName() const
{
    // The date is read once: a name made across midnight must not count one
    // day's folders and carry the next day's date.
    const QString date = today();
    const QRegularExpression todays = backupPattern(QRegularExpression::escape(date), folderNamePart);
    // Files count like folders: a name that is taken cannot be created.
    const QStringList names = QDir(targetFolder, QString(), QDir::IgnoreCase,
                                   QDir::Dirs | QDir::Files | QDir::Drives).entryList();
    int highest = 0;
    for (const QString &name : names) {
        if (todays.match(name).hasMatch())
            highest = qMax(highest, QStringView(name).right(2).toInt());
    }
    const int next = highest + 1;
    return date + folderNamePart + (next <= 9 ? QLatin1String("0") : QLatin1String(""))
        + QString::number(next);
}
