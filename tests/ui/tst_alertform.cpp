/*
 * Tests the alert box: the widget tree that its form builds, how setAlert shows buttons and picks
 * a default for each mode, the value that exec returns for each answer, retranslation, and the
 * application's messages shown through the box. runBox and pressEscape drive a box while its modal
 * loop runs. A zero-delay timer queues the test's action, so that action acts on a box already
 * shown. Out-of-range modes must log a debug message, which the tests expect by name.
 */
#include "alertform.h"
#include "uitestmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Runs the box and, once its loop runs, acts on it.
int runBox(tolvadialog &box, const std::function<void()> &action)
{
    // The zero timer fires only once exec has shown the box and entered its loop. With the box as
    // the timer's context, the action is dropped if the box goes away first.
    QTimer::singleShot(0, &box, action);
    return box.exec();
}

void pressEscape(QWidget &box)
{
    // Into the widget that has the focus, from where it reaches the box.
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    // Nothing is clicked, so the result is whatever rejecting gives, which the Escape rows of
    // results_data expect as 0.
    QTest::keyClick(target, Qt::Key_Escape);
}

} // namespace

class AlertFormTest : public QObject
{
    Q_OBJECT

private slots:
    void widgetTable();
    void namedBoxKeepsItsName();
    void modes_data();
    void modes();
    void results_data();
    void results();
    void messageText();
    void languageChangeRestoresPlaceholder();
    void installedTranslationRetranslates();
    void coreMessagesUseTheBox();
};

void AlertFormTest::widgetTable()
{
    // A default box keeps the texts, sizes and names laid down by its form.
    alertForm box;
    QCOMPARE(box.objectName(), QStringLiteral("alertForm"));
    QCOMPARE(box.windowTitle(), QStringLiteral("alertForm"));
    QCOMPARE(box.size(), QSize(400, 190));
    QCOMPARE(box.minimumSize(), QSize(400, 190));
    QCOMPARE(box.font().family(), QStringLiteral("Verdana"));
    QCOMPARE(box.font().pixelSize(), 11);
    QVERIFY(box.isAlert());
    QCOMPARE(box.windowModality(), Qt::ApplicationModal);
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);

    QCOMPARE(box.frame9->parentWidget(), &box);
    QCOMPARE(box.frame9->geometry(), QRect(30, 35, 340, 130));
    QCOMPARE(box.frame9->frameShape(), QFrame::StyledPanel);
    QCOMPARE(box.frame9->frameShadow(), QFrame::Raised);

    // The children of the frame, in the order they were made.
    QStringList order;
    // children() lists the frame's children in the order they were created, which is also their
    // stacking order: later children paint above earlier ones.
    for (QObject *child : box.frame9->children())
        order << child->objectName();
    QCOMPARE(order, QStringList({QStringLiteral("yesPushButton"), QStringLiteral("noPushButton"),
                                 QStringLiteral("pixmapLabel1"), QStringLiteral("alertTextLabel"),
                                 QStringLiteral("okPushButton")}));

    QCOMPARE(box.yesPushButton->geometry(), QRect(82, 100, 80, 24));
    QCOMPARE(box.noPushButton->geometry(), QRect(182, 100, 80, 24));
    QCOMPARE(box.okPushButton->geometry(), QRect(132, 100, 80, 24));
    QCOMPARE(box.pixmapLabel1->geometry(), QRect(159, 6, 27, 23));
    QCOMPARE(box.alertTextLabel->geometry(), QRect(7, 33, 330, 65));
    QCOMPARE(box.yesPushButton->text(), QStringLiteral("Yes"));
    QCOMPARE(box.noPushButton->text(), QStringLiteral("No"));
    QCOMPARE(box.okPushButton->text(), QStringLiteral("OK"));
    QCOMPARE(box.alertTextLabel->text(),
             QStringLiteral("This is a long alert message to test the text placement and how it "
                            "will fit in the control."));
    QCOMPARE(box.noPushButton->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(box.noPushButton->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // No and OK are both marked default. The modes test shows that only one of them is visible at
    // a time.
    QVERIFY(box.noPushButton->isDefault());
    QVERIFY(box.okPushButton->isDefault());
    QVERIFY(!box.yesPushButton->isDefault());
    QCOMPARE(box.pixmapLabel1->pixmap().size(), QSize(27, 23));
    QVERIFY(!box.pixmapLabel1->hasScaledContents());
    QCOMPARE(box.pixmapLabel1->alignment(), Qt::AlignCenter);
    QCOMPARE(box.alertTextLabel->alignment(), Qt::AlignCenter);
    QVERIFY(box.alertTextLabel->wordWrap());
    // Every widget in the frame must share the box's font.
    for (QWidget *w : box.frame9->findChildren<QWidget *>())
        QCOMPARE(w->font(), box.font());

    // Showing the box replaces the form's title with the application's title.
    box.show();
    QCOMPARE(box.windowTitle(), QStringLiteral("Tolva Backup"));
}

void AlertFormTest::namedBoxKeepsItsName()
{
    // The second argument names the box.
    alertForm box(nullptr, "question");
    QCOMPARE(box.objectName(), QStringLiteral("question"));
}

void AlertFormTest::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("no");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("yesText");
    QTest::addColumn<QString>("noText");
    QTest::addColumn<bool>("wrong");

    QTest::newRow("0: OK") << 0 << true << false << false << QStringLiteral("okPushButton")
                           << QStringLiteral("Yes") << QStringLiteral("No") << false;
    QTest::newRow("1: Yes and No") << 1 << false << true << true << QStringLiteral("noPushButton")
                                   << QStringLiteral("Yes") << QStringLiteral("No") << false;
    QTest::newRow("2: Retry and Cancel")
        << 2 << false << true << true << QStringLiteral("noPushButton") << QStringLiteral("Retry")
        << QStringLiteral("Cancel") << false;
    // Out-of-range modes leave all three buttons visible and keep Yes and No. No default is
    // checked for them.
    QTest::newRow("3: wrong") << 3 << true << true << true << QString() << QStringLiteral("Yes")
                              << QStringLiteral("No") << true;
    QTest::newRow("-1: wrong") << -1 << true << true << true << QString() << QStringLiteral("Yes")
                               << QStringLiteral("No") << true;
}

void AlertFormTest::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, ok);
    QFETCH(bool, yes);
    QFETCH(bool, no);
    QFETCH(QString, defaultButton);
    QFETCH(QString, yesText);
    QFETCH(QString, noText);
    QFETCH(bool, wrong);

    alertForm box;
    // Besides hiding the message, ignoreMessage fails the row if setAlert does not log it.
    if (wrong)
        QTest::ignoreMessage(QtDebugMsg, "SetAlert::wrong param");
    box.setAlert(QStringLiteral("Message"), static_cast<AlertMode>(mode));
    box.show();

    QCOMPARE(box.okPushButton->isVisible(), ok);
    QCOMPARE(box.yesPushButton->isVisible(), yes);
    QCOMPARE(box.noPushButton->isVisible(), no);
    QCOMPARE(box.yesPushButton->text(), yesText);
    QCOMPARE(box.noPushButton->text(), noText);
    QCOMPARE(box.okPushButton->text(), QStringLiteral("OK"));
    if (!defaultButton.isEmpty())
        QVERIFY(box.findChild<QPushButton *>(defaultButton)->isDefault());
    // With Yes and No shown, the choice must fall to No, never to Yes.
    if (mode == 1 || mode == 2)
        QVERIFY(!box.yesPushButton->isDefault());
}

void AlertFormTest::results_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");

    // OK, Yes and Retry give 1, while No, Cancel and Escape give 0. In mode 3 all three buttons
    // are shown, so each of them can be clicked.
    QTest::newRow("0, OK") << 0 << QStringLiteral("okPushButton") << 1;
    QTest::newRow("0, Escape") << 0 << QString() << 0;
    QTest::newRow("1, Yes") << 1 << QStringLiteral("yesPushButton") << 1;
    QTest::newRow("1, No") << 1 << QStringLiteral("noPushButton") << 0;
    QTest::newRow("1, Escape") << 1 << QString() << 0;
    QTest::newRow("2, Retry") << 2 << QStringLiteral("yesPushButton") << 1;
    QTest::newRow("2, Cancel") << 2 << QStringLiteral("noPushButton") << 0;
    QTest::newRow("2, Escape") << 2 << QString() << 0;
    QTest::newRow("3, OK") << 3 << QStringLiteral("okPushButton") << 1;
    QTest::newRow("3, Yes") << 3 << QStringLiteral("yesPushButton") << 1;
    QTest::newRow("3, No") << 3 << QStringLiteral("noPushButton") << 0;
}

void AlertFormTest::results()
{
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(int, result);

    alertForm box;
    if (mode == 3)
        QTest::ignoreMessage(QtDebugMsg, "SetAlert::wrong param");
    box.setAlert(QStringLiteral("Are you sure?"), static_cast<AlertMode>(mode));
    bool visible = false;
    const int r = runBox(box, [&] {
        // Read inside the loop, this shows that exec showed the box before the action ran.
        visible = box.isVisible();
        if (answer.isEmpty())
            pressEscape(box);
        else
            QTest::mouseClick(box.findChild<QPushButton *>(answer), Qt::LeftButton);
    });
    QVERIFY(visible);
    QCOMPARE(r, result);
    // Answering hides the box again before exec returns.
    QVERIFY(!box.isVisible());
}

void AlertFormTest::messageText()
{
    alertForm box;
    const QString text = QStringLiteral("The target folder is not accessible!");
    box.setAlert(text, AlertMode::OkOnly);
    QCOMPARE(box.alertTextLabel->text(), text);

    alertForm empty;
    // A null message leaves the label empty rather than keeping the form's text.
    empty.setAlert(QString(), AlertMode::OkOnly);
    QVERIFY(empty.alertTextLabel->text().isEmpty());

    // A long message wraps: it needs several lines of the label's width.
    alertForm longBox;
    longBox.setAlert(QStringLiteral("Are you sure you want to quit? If you quit the program now, "
                                    "your data will not be saved, and every source will have to "
                                    "be copied again."),
                     AlertMode::YesNo);
    const QFontMetrics metrics(longBox.alertTextLabel->font());
    // 330 is the label's width. The message must wrap to at least two lines yet still fit the
    // label's 65-pixel height.
    QVERIFY(longBox.alertTextLabel->heightForWidth(330) >= 2 * metrics.height());
    QVERIFY(longBox.alertTextLabel->heightForWidth(330) <= 65);
}

void AlertFormTest::languageChangeRestoresPlaceholder()
{
    alertForm box;
    box.setAlert(QStringLiteral("Message"), AlertMode::RetryCancel);
    // Handling the language change re-applies the form's texts. This replaces the message, the
    // Retry text and the shown title with the form's own texts.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&box, &change);
    QCOMPARE(box.alertTextLabel->text(),
             QStringLiteral("This is a long alert message to test the text placement and how it "
                            "will fit in the control."));
    QCOMPARE(box.yesPushButton->text(), QStringLiteral("Yes"));
    QCOMPARE(box.windowTitle(), QStringLiteral("alertForm"));
}

void AlertFormTest::installedTranslationRetranslates()
{
    // A translation into French of the box's own context only.
    struct French : QTranslator
    {
        // The translator reports itself non-empty, and it returns a null string for every other
        // context and text, leaving them untranslated.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *text, const char *, int) const override
        {
            if (qstrcmp(context, "alertForm") != 0)
                return QString();
            if (qstrcmp(text, "Yes") == 0)
                return QStringLiteral("Oui");
            if (qstrcmp(text, "Retry") == 0)
                return QStringLiteral("Réessayer");
            return QString();
        }
    } french;

    alertForm box;
    box.setAlert(QStringLiteral("Message"), AlertMode::YesNo);
    box.show();
    QVERIFY(QCoreApplication::installTranslator(&french));
    // The language change reaches the box through events, so the check waits for it.
    QTRY_COMPARE(box.yesPushButton->text(), QStringLiteral("Oui"));
    QCOMPARE(box.noPushButton->text(), QStringLiteral("No"));
    // Retranslating replaced the message with the form's text.
    QVERIFY(box.alertTextLabel->text() != QStringLiteral("Message"));
    // The texts set by setAlert are translated too.
    alertForm retry;
    // A box made while the translator is installed gets setAlert's Retry text translated at once.
    retry.setAlert(QStringLiteral("Message"), AlertMode::RetryCancel);
    QCOMPARE(retry.yesPushButton->text(), QStringLiteral("Réessayer"));
    QVERIFY(QCoreApplication::removeTranslator(&french));
    // Removing the translator changes the language again, and the box returns to English.
    QTRY_COMPARE(box.yesPushButton->text(), QStringLiteral("Yes"));
}

void AlertFormTest::coreMessagesUseTheBox()
{
    // Routes the application's messages through the alert box.
    installAlertFormMessages(*BackupApplication::instance());
    QString shownText;
    bool yesShown = false;
    // The timer fires inside showMessage's modal loop, where the box is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<alertForm *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownText = box->alertTextLabel->text();
        yesShown = box->yesPushButton->isVisible();
        QTest::mouseClick(box->yesPushButton, Qt::LeftButton);
    });
    QCOMPARE(BackupApplication::instance()->showMessage(QStringLiteral("Quit?"), AlertMode::YesNo),
             1);
    QCOMPARE(shownText, QStringLiteral("Quit?"));
    QVERIFY(yesShown);
    // After the answer, no modal box is left open.
    QVERIFY(!QApplication::activeModalWidget());
}

TOLVA_UI_TEST_MAIN(AlertFormTest)
#include "tst_alertform.moc"
