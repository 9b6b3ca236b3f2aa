// Every screen in every translation: the fixed pages and boxes leave each
// translated text the room its widget has, and the messages shown in the
// message box and the error report fit there. A picture of each screen goes
// to TOLVA_SCREENSHOT_DIR/<locale>/ for a person to look at.

#include "alertform.h"
#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "customizeform.h"
#include "errorreportform.h"
#include "mainform.h"
#include "nodriveform.h"
#include "preparingform.h"
#include "screentesting.h"
#include "splashform.h"
#include "targetfulldeletecustomform.h"
#include "targetfulldeleteerrorform.h"
#include "targetfulldeleteform.h"
#include "targetfulldeleteinprogressform.h"
#include "targetfullnewdriveform.h"
#include "targetfullprepareform.h"
#include "tsfile.h"
#include "uitestmain.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTranslator>

#include <functional>
#include <map>
#include <memory>

namespace {

using ScreenMaker = std::function<std::unique_ptr<QWidget>()>;

// Returns a factory that builds a new, default-constructed screen on each call, so every test row
// gets its own widget and none is shared between rows.
template <class Screen>
ScreenMaker make()
{
    return [] { return std::make_unique<Screen>(); };
}

ScreenMaker alertWith(const char *context, const char *text, AlertMode mode)
{
    // The context and text pointers are captured by value and translated only when the maker runs,
    // not when the map is built, so the translator installed for the row decides the language.
    return [=] {
        auto box = std::make_unique<alertForm>();
        box->setAlert(QCoreApplication::translate(context, text), mode);
        // Turns the box into a QWidget pointer, the result type every ScreenMaker has.
        return std::unique_ptr<QWidget>(std::move(box));
    };
}

// The screens by name, each as it looks once it opened with the data that
// init() of the test sets.
const std::map<QString, ScreenMaker> &screens()
{
    // Built once, on the first call. The keys are the row names that screenTextsFit_data and
    // hotKeyStaysOnOneLine_data use, and at() on a key missing here throws std::out_of_range.
    // std::map keeps them sorted, so the rows come in alphabetical order. The three alert entries
    // differ only in text, context and AlertMode; with the fifteen forms that makes eighteen
    // screens.
    static const std::map<QString, ScreenMaker> all = {
        {QStringLiteral("alertForm-ok"),
         alertWith("BackupApplication",
                   "Several source folders could not be added to the list. "
                   "Remember that a source folder cannot contain another source folder.",
                   AlertMode::OkOnly)},
        {QStringLiteral("alertForm-yesno"),
         alertWith("BackupApplication",
                   "Are you sure you want to quit?\nIf you quit the program now,\nyour data will not be saved.",
                   AlertMode::YesNo)},
        {QStringLiteral("alertForm-retry"), alertWith("backupInProgressForm", "Are you sure you want to cancel?",
                                                      AlertMode::RetryCancel)},
        {QStringLiteral("nodriveForm"), make<nodriveForm>()},
        {QStringLiteral("splashForm"), make<splashForm>()},
        {QStringLiteral("preparingForm"), make<preparingForm>()},
        {QStringLiteral("mainForm"), make<mainForm>()},
        {QStringLiteral("customizeForm"), make<customizeForm>()},
        {QStringLiteral("backupInProgressForm"), make<backupInProgressForm>()},
        {QStringLiteral("completeSuccessForm"), make<completeSuccessForm>()},
        {QStringLiteral("completeWithErrorsForm"), make<completeWithErrorsForm>()},
        {QStringLiteral("errorReportForm"), make<errorReportForm>()},
        {QStringLiteral("targetFullPrepareForm"), make<targetFullPrepareForm>()},
        {QStringLiteral("targetFullDeleteForm"), make<targetFullDeleteForm>()},
        {QStringLiteral("targetFullNewDriveForm"), make<targetFullNewDriveForm>()},
        {QStringLiteral("targetFullDeleteCustomForm"), make<targetFullDeleteCustomForm>()},
        {QStringLiteral("targetFullDeleteInProgressForm"), make<targetFullDeleteInProgressForm>()},
        {QStringLiteral("targetFullDeleteErrorForm"), make<targetFullDeleteErrorForm>()},
    };
    return all;
}

// A pattern that a widget's text matches when it shows text, with any
// value in place of its %1, %2 ...
QRegularExpression shownAs(const QString &text)
{
    // Matches a percent sign followed by one or more digits, such as %1 or %12.
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QString pattern;
    qsizetype from = 0;
    // Each literal piece between placeholders is escaped and each placeholder becomes ".*". For
    // "Needs %1 on %2." the pattern is "Needs .* on .*\." and from moves past each placeholder in
    // turn.
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pattern += QRegularExpression::escape(text.mid(from, match.capturedStart() - from))
                   + QLatin1String(".*");
        from = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(from));
    // Anchoring makes the whole widget text match, not just a part. DotMatchesEverything lets a
    // value span line breaks. The pattern for "Needs %1 on %2." matches "Needs 1.0 Go on
    // /media/x." but not "Needs 1.0 Go".
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// Why the widget's text does not fit into it, or nothing when it does.
QString overflow(const QWidget *widget)
{
    // The size the layout gave the widget; the caller shows the screen first, so this is the real
    // size.
    const QSize room = widget->size();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        // initFrom copies the button's rect, font and state, so the style computes the contents
        // rectangle the button actually paints into, padding taken off.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int width =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        // Buttons do not wrap, so the whole text must fit on one line. A text 130 px wide in a
        // contents rect of 120 px gives "130 px wide, the button has 120".
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        return needed <= width ? QString()
                               : QStringLiteral("%1 px wide, the button has %2").arg(needed).arg(width);
    }
    // A widget that is neither a button nor a label counts as fitting.
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!label)
        return QString();
    // Without word wrap a label shows its lines as they are; with it, the
    // longest word must fit across and the lines down.
    const QSize needed = label->wordWrap()
        ? QSize(label->minimumSizeHint().width(), label->heightForWidth(room.width()))
        : label->sizeHint();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return QString();
    return QStringLiteral("%1 x %2 px, the label has %3 x %4")
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The lines of a word-wrapped label's text as the label lays it out, in
// the plain text's positions: (start, length) per line.
QList<QPair<int, int>> labelLines(const QLabel *label, QString *plain)
{
    // Rebuilds the label's text in a QTextDocument, with the label's font, no margin and word
    // wrap, so that the line breaks can be read back from the layout.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    // mightBeRichText is the same test QLabel applies to its default automatic text format, so
    // HTML labels are parsed as HTML here too.
    if (Qt::mightBeRichText(label->text()))
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    // contentsRect leaves out the label's frame and margins, so the text is broken at the width
    // the label really has for it.
    document.setTextWidth(label->contentsRect().width());
    // Asking for its size lays the document out.
    if (document.size().isEmpty())
        return {};
    *plain = document.toPlainText();
    QList<QPair<int, int>> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's start in the document is its block's start plus the line's offset within
            // that block.
            lines.append({block.position() + line.textStart(), line.textLength()});
        }
    }
    return lines;
}

} // namespace

// The data functions make one row per locale found in initTestCase. init gives every row the same
// application data, each row installs its own translation through speak, and cleanup removes it
// again so that the next row starts untranslated.
class TextsFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void screenTextsFit_data();
    void screenTextsFit();
    void messagesFit_data();
    void messagesFit();
    void defaultBackupNameFits_data();
    void defaultBackupNameFits();
    void hotKeyStaysOnOneLine_data();
    void hotKeyStaysOnOneLine();

private:
    // All rows work on the one application object that BackupApplication::instance() returns.
    BackupApplication &app() { return *BackupApplication::instance(); }
    void addLanguageColumn();
    bool speak(const QString &locale);
    // The texts of the messages of context as the locale shows them.
    QStringList shownTexts(const QString &locale, const QString &context) const;

    // Holds target/Backups and the two source folders, and is removed together with the test
    // object.
    QTemporaryDir folder;
    QStringList locales; // of the translation files
    QMap<QString, TsFile> files; // by locale
    // One translator is reused: speak loads the row's file into it and installs it, and cleanup
    // takes it out.
    QTranslator translator;
};

void TextsFitTest::initTestCase()
{
    QVERIFY(folder.isValid());
    const QDir sources(QStringLiteral(TOLVA_TRANSLATION_SOURCES));
    // Sorted by name, so the locales, and with them the rows, come in alphabetical order;
    // "tolvaQTbackup_fr.ts" yields "fr".
    const QStringList names = sources.entryList({QStringLiteral("tolvaQTbackup_*.ts")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString locale = name.mid(14).chopped(3); // between "tolvaQTbackup_" and ".ts"
        files.insert(locale, readTsFile(sources.filePath(name)));
        // A file that cannot be read stops the whole test case, naming that file.
        QVERIFY2(files[locale].error.isEmpty(), qPrintable(name));
        locales << locale;
    }
    // mkpath also creates the parent folder target, which init makes the target path.
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("target/Backups"))));
    for (const char *source : {"Documents", "Pictures"})
        QVERIFY(QDir().mkpath(folder.filePath(QLatin1String(source))));
}

void TextsFitTest::init()
{
    // Two sources, a backup that needs nearly a gigabyte more than the disk
    // has, old backups of which one is proposed, and a failed deletion:
    // every text that depends on data has a long value.
    app().data().setTargetPath(folder.filePath(QStringLiteral("target/Backups")));
    app().data().setBackupFolderName(QStringLiteral("-MyBackup-"));
    setSources({folder.filePath(QStringLiteral("Documents")), folder.filePath(QStringLiteral("Pictures"))});
    // Stopped before the sizes are set by hand below, so the screens show those values.
    app().sourcesSizeThread().stop();
    // Documents alone takes up all the free space, and Pictures adds 2^30 - 2^20 = 1 072 693 248
    // bytes (1023 MiB): that is the shortfall the target-full screens show.
    app().data().setSourceSize(folder.filePath(QStringLiteral("Documents")), app().data().freeSpace());
    app().data().setSourceSize(folder.filePath(QStringLiteral("Pictures")), (quint64(1) << 30) - (quint64(1) << 20));
    // Two old backups of 2^29 bytes (512 MiB) and 2^28 bytes (256 MiB).
    app().data().deleteCandidates() = {
        {QStringLiteral("2023-01-02-MyBackup-01"), {true, true, quint64(1) << 29}},
        {QStringLiteral("2023-02-03-MyBackup-01"), {false, false, quint64(1) << 28}},
    };
    app().data().deleteErrors() = {folder.filePath(QStringLiteral("target/Backups/2023-01-02-MyBackup-01/a file"))};
}

void TextsFitTest::cleanup()
{
    QCoreApplication::removeTranslator(&translator);
}

bool TextsFitTest::speak(const QString &locale)
{
    // load looks for tolvaQTbackup_<locale> in TOLVA_RESOURCES and drops whatever the translator
    // held before. Installing only after a successful load keeps a failed row from running with an
    // empty translator installed.
    return translator.load(QLatin1String("tolvaQTbackup_") + locale, QStringLiteral(TOLVA_RESOURCES))
           && QCoreApplication::installTranslator(&translator);
}

QStringList TextsFitTest::shownTexts(const QString &locale, const QString &context) const
{
    QStringList texts;
    // value() gives an empty TsFile for an unknown locale, so there are then no texts.
    const QList<TsMessage> messages = files.value(locale).messages;
    for (const TsMessage &message : messages) {
        // Only finished translations count as the screen's fixed texts.
        if (message.context == context && message.finished())
            texts << message.translation;
    }
    return texts;
}

void TextsFitTest::addLanguageColumn()
{
    // The locale is the first column of every data function.
    QTest::addColumn<QString>("locale");
}

void TextsFitTest::screenTextsFit_data()
{
    addLanguageColumn();
    QTest::addColumn<QString>("screen");
    // One row per locale and screen: three locales and the eighteen screens make 54 rows.
    for (const QString &locale : std::as_const(locales)) {
        for (const auto &screen : screens())
            QTest::newRow(qPrintable(locale + QLatin1String(": ") + screen.first)) << locale << screen.first;
    }
}

void TextsFitTest::screenTextsFit()
{
    QFETCH(QString, locale);
    QFETCH(QString, screen);
    // Installed before the screen is built, so the screen is built with the locale's texts.
    QVERIFY(speak(locale));
    // The copy's messages come translated into its table.
    app().data().copyErrors() = {{folder.filePath(QStringLiteral("Documents/a file")),
                           QObject::tr("Could not open file for reading: %1")
                               .arg(QCoreApplication::translate("QFile", "Permission denied"))}};
    const std::unique_ptr<QWidget> shown = screens().at(screen)();
    // Shown, so that the layouts give every widget its real size before overflow measures it.
    shown->show();
    QVERIFY(saveScreenshot(shown.get(), locale + QLatin1Char('/') + screen));

    // The screen's class name is the context of its own texts, such as "mainForm". On the alert
    // rows, the message comes from another context and is therefore not counted here; messagesFit
    // checks it.
    const QStringList fixed = shownTexts(locale, QString::fromLatin1(shown->metaObject()->className()));
    QStringList problems;
    int checked = 0;
    const QList<QWidget *> widgets = shown->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        // Only labels and buttons that would be visible inside the screen are measured.
        if (!widget->isVisibleTo(shown.get()) || (!label && !button))
            continue;
        const QString text = label ? label->text() : button->text();
        // A fixed text such as "Needs %1" matches the label text "Needs 1.0 Go" whatever value
        // fills it.
        const bool isFixed = std::any_of(fixed.cbegin(), fixed.cend(), [&](const QString &candidate) {
            return shownAs(candidate).match(text).hasMatch();
        });
        if (!isFixed)
            continue; // data: names and sizes
        // Counts every measured fixed text, whether it fits or not.
        ++checked;
        const QString why = overflow(widget);
        if (!why.isEmpty())
            problems << widget->objectName() + QLatin1String(" \"") + text + QLatin1String("\": ") + why;
    }
    // Without this check, a screen whose texts matched none of the file's would pass without
    // anything having been measured.
    QVERIFY2(checked > 0, "no fixed text found on the screen");
    // Every overflowing widget is listed in one failure, by object name, text and sizes.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TextsFitTest::messagesFit_data()
{
    addLanguageColumn();
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // The core's messages and the cancel question go to the message box,
    // the copy's to the error report (the size units and the default name
    // part are short and fit there too).
    for (const QString &locale : std::as_const(locales)) {
        const QList<TsMessage> messages = files.value(locale).messages;
        for (const TsMessage &message : messages) {
            // Every BackupApplication message goes to the box, and so does the cancel question,
            // whatever its context, since only its source is compared.
            const bool boxed = message.context == QLatin1String("BackupApplication")
                || message.source == QLatin1String("Are you sure you want to cancel?");
            if (boxed || message.context == QLatin1String("QObject")) {
                // The row names carry at most 40 characters of the source, so long messages still
                // give readable names.
                QTest::newRow(qPrintable(locale + QLatin1String(": ") + message.context + QLatin1String(": ")
                                         + message.source.left(40)))
                    << locale << message.context << message.source;
            }
        }
    }
}

void TextsFitTest::messagesFit()
{
    QFETCH(QString, locale);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QVERIFY(speak(locale));
    // A value as long as any the program puts in.
    const QString value = QCoreApplication::translate("QFile", "No space left on device");
    // Translated with the message's own context and no disambiguation comment.
    QString text = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    // Only %1 is filled: in English, "Could not write file: %1" becomes "Could not write file: No
    // space left on device".
    if (text.contains(QLatin1String("%1")))
        text = text.arg(value);

    std::unique_ptr<QWidget> screen;
    QLabel *label = nullptr;
    if (context == QLatin1String("QObject")) {
        // Set before the report is created, since the label compared below must show this text.
        app().data().copyErrors() = {{folder.filePath(QStringLiteral("Documents/a file")), text}};
        auto report = std::make_unique<errorReportForm>();
        // The label belongs to the screen; the raw pointer stays valid for as long as screen holds
        // it.
        label = report->errorDescriptionTextLabel;
        screen = std::move(report);
    } else {
        auto box = std::make_unique<alertForm>();
        // Every boxed message is shown in YesNo mode.
        box->setAlert(text, AlertMode::YesNo);
        label = box->alertTextLabel;
        screen = std::move(box);
    }
    screen->show();
    // Makes sure that overflow measures this very message and not some other text in the label.
    QCOMPARE(label->text(), text);
    const QString why = overflow(label);
    QVERIFY2(why.isEmpty(), qPrintable(text + QLatin1String(": ") + why));
}


void TextsFitTest::defaultBackupNameFits_data()
{
    addLanguageColumn();
    // One row per locale.
    for (const QString &locale : std::as_const(locales))
        QTest::newRow(qPrintable(locale)) << locale;
}

// The main page names the next backup folder (date, default name part,
// number) in a label of its own; in every translation the whole name shows.
void TextsFitTest::defaultBackupNameFits()
{
    QFETCH(QString, locale);
    QVERIFY(speak(locale));
    // The translated default name part, looked up with its disambiguation comment, becomes the
    // backup name before the page is built.
    app().data().setBackupFolderName(QObject::tr("-MyBackup-", "This is the default backup folder name. Keep the '-'."));
    mainForm page;
    page.show();
    const auto *name = page.findChild<QLabel *>(QStringLiteral("targetFolderNameTextLabel"));
    QVERIFY(name);
    // The label must contain the whole translated name part, or the name shown is not the one
    // being checked.
    QVERIFY2(name->text().contains(app().data().backupFolderName()), qPrintable(name->text()));
    const QString why = overflow(name);
    QVERIFY2(why.isEmpty(), qPrintable(name->text() + QLatin1String(": ") + why));
}

void TextsFitTest::hotKeyStaysOnOneLine_data()
{
    addLanguageColumn();
    QTest::addColumn<QString>("screen");
    // For each of the two screens there is one row with an empty locale, for the untranslated
    // text, and then one row per locale.
    for (const char *screen : {"completeSuccessForm", "completeWithErrorsForm"}) {
        QTest::newRow(qPrintable(QLatin1String("as written: ") + QLatin1String(screen)))
            << QString() << QString::fromLatin1(screen);
        for (const QString &locale : std::as_const(locales)) {
            QTest::newRow(qPrintable(locale + QLatin1String(": ") + QLatin1String(screen)))
                << locale << QString::fromLatin1(screen);
        }
    }
}

// "Ctrl + s" broken across two lines reads as two instructions.
void TextsFitTest::hotKeyStaysOnOneLine()
{
    QFETCH(QString, locale);
    QFETCH(QString, screen);
    // With no locale, no translator is installed and the text stays in the source language.
    if (!locale.isEmpty())
        QVERIFY(speak(locale));
    const std::unique_ptr<QWidget> shown = screens().at(screen)();
    shown->show();
    // Both screens are searched for a label with this same object name.
    const auto *label = shown->findChild<QLabel *>(QStringLiteral("completeWithErrorsTextLabel"));
    QVERIFY(label);

    QString plain;
    const QList<QPair<int, int>> lines = labelLines(label, &plain);
    // A modifier's name, its "+" and the key, with plain or non-breaking blanks.
    static const QRegularExpression hotKey(QStringLiteral("\\w+[ \\x{a0}]*\\+[ \\x{a0}]*\\w\\b"));
    const QRegularExpressionMatch found = hotKey.match(plain);
    QVERIFY2(found.hasMatch(), qPrintable(plain));
    // Returns the index of the line that holds position, or -1 when no line does, as for the break
    // character between blocks. With lines (0,30) and (30,12), position 29 gives 0 and position 30
    // gives 1.
    const auto lineOf = [&lines](int position) {
        for (int i = 0; i < lines.size(); ++i) {
            if (position >= lines[i].first && position < lines[i].first + lines[i].second)
                return i;
        }
        return -1;
    };
    // The first character of the match must lie on a line.
    const int first = lineOf(int(found.capturedStart()));
    QVERIFY(first >= 0);
    // The match's last character is at capturedEnd() - 1; if it lies on a different line than the
    // first character, the failure quotes the hot key and the line where it starts.
    QVERIFY2(first == lineOf(int(found.capturedEnd()) - 1),
             qPrintable(QStringLiteral("\"%1\" breaks after \"%2\"")
                            .arg(found.captured(), plain.mid(lines[first].first, lines[first].second))));
}

TOLVA_UI_TEST_MAIN(TextsFitTest)
#include "tst_textsfit.moc"
