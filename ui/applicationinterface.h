#pragma once

#include "alertmode.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>

#include <functional>

class BackupData;
class QWidget;

// What the pages see of the application above them: its data, the page now
// shown, the message box for the core's messages, and the steps that lead
// from one page to the next. The application registers itself while it
// lives; a page calls a step as the last thing its handler does.
class ApplicationInterface
{
public:
    static ApplicationInterface *instance() { return current; }

    virtual BackupData &data() = 0;
    virtual const BackupData &data() const = 0;
    virtual QWidget *currentPage() const = 0;

    // The sizing restarts after each change of the source list, and after
    // a change of the target, which the sizing never counts.
    virtual void addSources(const QStringList &paths) = 0;
    virtual void removeSource(const QString &path) = 0;
    virtual void setTargetPath(const QString &path) = 0;

    // The core's messages to the user go through here, in a box with the
    // buttons of mode. Returns 1 for accept, 0 for reject.
    using MessagePresenter = std::function<int(const QString &text, AlertMode mode)>;
    virtual void setMessagePresenter(MessagePresenter presenter) = 0;
    virtual int showMessage(const QString &text, AlertMode mode) = 0;

    virtual void showNormalMode() = 0;
    virtual void showCustomizeMode() = 0;
    virtual void quit() = 0;
    virtual void backupNow() = 0;
    virtual void deleteNow() = 0;
    virtual void backupComplete() = 0;
    virtual void deleteComplete() = 0;
    virtual void showPrepareDeleteMode() = 0;
    virtual void showTargetFullDeleteMode() = 0;
    virtual void showTargetFullNewDriveMode() = 0;
    virtual void showTargetFullCustomMode() = 0;
    virtual void showDeleteInProgressMode() = 0;
    virtual void showDeleteErrorMode() = 0;
    virtual void showCopyInProgressMode() = 0;
    virtual void showCompleteSuccessMode() = 0;
    virtual void showCompleteWithErrorsMode() = 0;
    virtual void showErrorReportMode() = 0;

protected:
    ApplicationInterface() { current = this; }
    virtual ~ApplicationInterface()
    {
        if (current == this)
            current = nullptr;
    }
    Q_DISABLE_COPY_MOVE(ApplicationInterface)

private:
    static inline ApplicationInterface *current = nullptr;
};

// A click on button runs step of the application; the connection goes with
// page, the button's page.
inline void connectStep(QAbstractButton *button, QObject *page,
                        void (ApplicationInterface::*step)())
{
    ApplicationInterface *application = ApplicationInterface::instance();
    QObject::connect(button, &QAbstractButton::clicked, page,
                     [application, step] { (application->*step)(); });
}
