/*
 * Tests two behaviours of the application object: hover events repaint a push button but leave a
 * label alone, and an installed translator is used for the application's messages. PaintCounter
 * wraps a widget class to count its paint events. translationContexts installs a German translator
 * and captures message text through setMessagePresenter instead of showing a box. It then adds a
 * parent of the target as a source, checks the translated refusal, and removes the translator.
 */
#include "apptestmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTranslator>

namespace {
// Counts each paint and then forwards it, so the widget still draws normally.
template <typename Widget>
class PaintCounter : public Widget
{
public:
    using Widget::Widget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        Widget::paintEvent(event);
    }
};
} // namespace

class BackupApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void hoverRepaint_data();
    void hoverRepaint();
    void translationContexts();

private:
    BackupApplication &app = *BackupApplication::instance();
};

void BackupApplicationTest::hoverRepaint_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::newRow("enter") << QEvent::Enter;
    QTest::newRow("leave") << QEvent::Leave;
}

void BackupApplicationTest::hoverRepaint()
{
    QFETCH(QEvent::Type, type);
    QWidget window;
    window.resize(200, 100);
    auto *button = new PaintCounter<QPushButton>(QStringLiteral("OK"), &window);
    auto *label = new PaintCounter<QLabel>(QStringLiteral("text"), &window);
    label->move(0, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(button->paints > 0 && label->paints > 0);
    // Lets trailing paints from the first exposure land before the counts are taken; otherwise a
    // late label paint would break the comparison below.
    QTest::qWait(50);
    const int buttonPaints = button->paints;
    const int labelPaints = label->paints;

    QEvent buttonEvent(type);
    QApplication::sendEvent(button, &buttonEvent);
    QEvent labelEvent(type);
    QApplication::sendEvent(label, &labelEvent);
    QTRY_VERIFY(button->paints > buttonPaints);
    // A label has no hover look, so the same event must not repaint it.
    QCOMPARE(label->paints, labelPaints);
}

void BackupApplicationTest::translationContexts()
{
    QTranslator german;
    QVERIFY(german.load(QStringLiteral("tolvaQTbackup_de"), QStringLiteral(TOLVA_RESOURCES)));
    app.installTranslator(&german);

    QString shown;
    app.setMessagePresenter([&](const QString &text, AlertMode) {
        shown = text;
        return 1;
    });
    app.data().setTargetPath(QStringLiteral("/media/disk/"));
    // "/media" holds the target "/media/disk/", so this add is refused and the presenter records
    // the message.
    app.addSources({QStringLiteral("/media")});
    app.sourcesSizeThread().stop();
    QCOMPARE(shown, QStringLiteral("Ein übergeordneter Ordner des Zielordners kann nicht gesichert werden."));
    QCOMPARE(BackupApplication::trUtf8("You can not backup a parent of the target folder."), shown);
    QCOMPARE(QObject::tr("-MyBackup-", "This is the default backup folder name. Keep the '-'."),
             QStringLiteral("-Sicherung-"));

    // Once the translator is removed, tr falls back to the English source text.
    app.removeTranslator(&german);
    QCOMPARE(BackupApplication::tr("You can not backup a parent of the target folder."),
             QStringLiteral("You can not backup a parent of the target folder."));
}

TOLVA_APP_TEST_MAIN(BackupApplicationTest)
#include "tst_backupapplication.moc"
