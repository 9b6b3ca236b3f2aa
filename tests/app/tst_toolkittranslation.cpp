// Qt's own texts (the choosers' file dialog) follow the program's language,
// and only where the program has a translation of its own.

#include "toolkittranslation.h"
#include "uitestmain.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

class ToolkitTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void fileDialogSpeaksTheProgramsLanguage_data();
    void fileDialogSpeaksTheProgramsLanguage();
};

void ToolkitTranslationTest::fileDialogSpeaksTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("lookIn");
    QTest::newRow("French") << "fr_FR" << true << QString::fromUtf8("Voir dans\u00a0:");
    QTest::newRow("French of another country") << "fr_CA" << true << QString::fromUtf8("Voir dans\u00a0:");
    QTest::newRow("German") << "de_DE" << true << "Suchen in:";
    // Qt speaks Italian, the program does not: the dialog stays English.
    QTest::newRow("no file of the program") << "it_IT" << false << "Look in:";
}

void ToolkitTranslationTest::fileDialogSpeaksTheProgramsLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, loaded);
    QFETCH(QString, lookIn);
    QTranslator program;
    const bool programSpeaks = program.load(QLatin1String("tolvaQTbackup_") + locale, QStringLiteral(TOLVA_RESOURCES));
    Q_UNUSED(programSpeaks)
    QTranslator translator;
    QCOMPARE(loadToolkitTranslation(translator, program, locale), loaded);
    if (loaded)
        QVERIFY(QCoreApplication::installTranslator(&translator));

    // The choosers' dialog as they make it: Qt's own widgets, not a portal's.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(label);
    QCOMPARE(label->text().simplified(), lookIn.simplified());
    QCoreApplication::removeTranslator(&translator);
}

TOLVA_UI_TEST_MAIN(ToolkitTranslationTest)
#include "tst_toolkittranslation.moc"
