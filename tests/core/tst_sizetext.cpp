/*
 * Checks formatSize against a table: one decimal place, a division by 1024 for each unit up to TB,
 * and "..." for any count with the top bit set.
 */
#include "sizetext.h"

#include <QtTest>

class SizeTextTest : public QObject
{
    Q_OBJECT

private slots:
    void formatSize_data();
    void formatSize();
};

void SizeTextTest::formatSize_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << "0.0 B";
    QTest::newRow("512") << quint64(512) << "512.0 B";
    QTest::newRow("1023") << quint64(1023) << "1023.0 B";
    QTest::newRow("1024") << quint64(1024) << "1.0 KB";
    QTest::newRow("1536") << quint64(1536) << "1.5 KB";
    // 1048575/1024 is 1023.999, which shows as 1024.0 KB, so the unit is chosen before rounding.
    QTest::newRow("just below a megabyte") << quint64(1048575) << "1024.0 KB";
    QTest::newRow("a megabyte") << quint64(1048576) << "1.0 MB";
    QTest::newRow("just below a gigabyte") << (quint64(1) << 30) - 1 << "1024.0 MB";
    QTest::newRow("a terabyte") << (quint64(1) << 40) << "1.0 TB";
    // No unit exists above TB, so larger counts grow in TB.
    QTest::newRow("2^50 stays in terabytes") << (quint64(1) << 50) << "1024.0 TB";
    // (2^63-1)/2^40 is just under 8388608 and rounds to 8388608.0.
    QTest::newRow("largest count") << quint64(0x7fffffffffffffffULL) << "8388608.0 TB";
    QTest::newRow("top bit set") << (quint64(1) << 63) << "...";
    QTest::newRow("all bits set") << ~quint64(0) << "...";
}

void SizeTextTest::formatSize()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatSize(bytes), text);
}

QTEST_GUILESS_MAIN(SizeTextTest)
#include "tst_sizetext.moc"
