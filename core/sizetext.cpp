#include "sizetext.h"

#include <QObject>

QString formatSize(quint64 bytes)
{
    double x = double(qint64(bytes));
    if (x < 0)
        return QStringLiteral("...");

    // A free function has no class of its own: the units are translated in
    // the context "QObject" and marked so for lupdate.
    static const char *const units[] = {
        QT_TRANSLATE_NOOP("QObject", "B"),  QT_TRANSLATE_NOOP("QObject", "KB"),
        QT_TRANSLATE_NOOP("QObject", "MB"), QT_TRANSLATE_NOOP("QObject", "GB"),
        QT_TRANSLATE_NOOP("QObject", "TB"),
    };
    // The unit is chosen on the exact value, so 1048575 bytes are 1024.0 KB;
    // from 1024 TB on the figure grows and the unit stays.
    int step = 0;
    while (step < 4 && x >= 1024) {
        x /= 1024;
        ++step;
    }
    const QString unit = QObject::tr(units[step]);
    return QString::number(x, 'f', 1) + QLatin1Char(' ') + unit;
}
