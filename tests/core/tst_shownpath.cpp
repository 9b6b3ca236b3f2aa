// The paths shown for names of any bytes, and the way back to the bytes.

#include "platform/shownpath.h"

#include <QtTest>

class ShownPathTest : public QObject
{
    Q_OBJECT

private slots:
    // Every name shows as its own text on one line, one that leads back to
    // its bytes: bytes that are not UTF-8 and control characters as "\xhh",
    // a backslash that would read as one as "\x5c".
    void shownPaths_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("/home/me/a b.txt") << QStringLiteral("/home/me/a b.txt");
        // Valid UTF-8 of any length shows as its decoded text.
        QTest::newRow("UTF-8 of two, three and four bytes")
            << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
            << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
        // Each byte that is not part of valid UTF-8 becomes lowercase "\x" plus two hex digits.
        QTest::newRow("stray bytes") << QByteArray("bad\xff") << QStringLiteral("bad\\xff");
        QTest::newRow("the other stray byte") << QByteArray("bad\xfe") << QStringLiteral("bad\\xfe");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9/\xe9t\xe9") << QStringLiteral("caf\\xe9/\\xe9t\\xe9");
        // A sequence that is cut short is escaped byte by byte, and the ASCII that follows stays
        // as it is.
        QTest::newRow("sequence cut short at the end")
            << QByteArray("a\xe2\x82") << QStringLiteral("a\\xe2\\x82");
        QTest::newRow("sequence cut short by ASCII") << QByteArray("\xc3(") << QStringLiteral("\\xc3(");
        // Overlong forms, surrogates and code points past U+10FFFF count as invalid bytes, not as
        // characters.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
        QTest::newRow("overlong of three bytes")
            << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xe0\\x80\\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xf4\\x90\\x80\\x80");
        // A backslash that is not followed by "x" is shown as is.
        QTest::newRow("backslash") << QByteArray("a\\b\\x") << QStringLiteral("a\\b\\x");
        // A backslash followed by "x" becomes "\x5c", so "\x41" in a name cannot read back as the
        // byte 'A'.
        QTest::newRow("backslash that reads as an escape")
            << QByteArray("a\\x41\\xff") << QStringLiteral("a\\x5cx41\\x5cxff");
        // The backslash is followed by the byte 0xff, not by "x", so it stays and the byte is
        // escaped; reading back, "\\" is kept and "\xff" gives the byte.
        QTest::newRow("backslash before a stray byte") << QByteArray("\\\xff") << QStringLiteral("\\\\xff");
        QTest::newRow("newlines")
            << QByteArray("/home/me/dir\nwith\nnewlines") << QStringLiteral("/home/me/dir\\x0awith\\x0anewlines");
        QTest::newRow("carriage return and tab") << QByteArray("a\rb\tc") << QStringLiteral("a\\x0db\\x09c");
        QTest::newRow("first and last C0 controls, escape sequence")
            << QByteArray("\x01\x1b[31m\x1f") << QStringLiteral("\\x01\\x1b[31m\\x1f");
        QTest::newRow("DEL") << QByteArray("a\x7f") << QStringLiteral("a\\x7f");
        // The explicit length keeps the NUL and the "b" that follows it.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QStringLiteral("a\\x00b");
        QTest::newRow("control between UTF-8 and a stray byte")
            << QByteArray("caf\xc3\xa9\n\xff") << QString::fromUtf8("caf\xc3\xa9\\x0a\\xff");
        QTest::newRow("backslash before a control") << QByteArray("\\\n") << QStringLiteral("\\\\x0a");
        QTest::newRow("backslash that reads as an escaped control")
            << QByteArray("a\\x0a") << QStringLiteral("a\\x5cx0a");
    }

    void shownPaths()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // The QByteArray overload, the C-string overload and nativePath must agree for each row.
        QCOMPARE(Platform::shownPath(bytes), shown);
        if (!bytes.contains('\0')) // a C string ends at its first NUL
            QCOMPARE(Platform::shownPath(bytes.constData()), shown);
        // nativePath must undo the escaping exactly, giving back the original bytes.
        QCOMPARE(Platform::nativePath(shown), bytes);
    }
};

QTEST_APPLESS_MAIN(ShownPathTest)
#include "tst_shownpath.moc"
