#include "copyflusher.h"

#include "copyerrors.h"
#include "filedata.h"

#include <cerrno>

CopyFlusher::CopyFlusher(Reports &reports, const std::atomic<bool> &stop)
    : reports(reports), stop(stop)
{
}

CopyFlusher::~CopyFlusher()
{
    finish();
}

void CopyFlusher::start()
{
    finish();
    closing = false;
    copied = 0;
    thread = std::thread([this] { work(); });
}

void CopyFlusher::finish()
{
    if (!thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> locked(lock);
        closing = true;
    }
    changed.notify_all();
    thread.join();
}

void CopyFlusher::drain()
{
    std::unique_lock<std::mutex> locked(lock);
    changed.wait(locked, [this] { return steps.empty() && !busy; });
}

void CopyFlusher::file(File written, const QString &key, quint64 size)
{
    Q_ASSERT(written.folder);
    Step step{Step::File, std::move(written), key, size, {}};
    std::unique_lock<std::mutex> locked(lock);
    changed.wait(locked, [this] { return !thread.joinable() || waitingFiles < mostFilesWaiting; });
    ++waitingFiles;
    hand(std::move(step), locked);
}

void CopyFlusher::folder(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                         const struct stat &source)
{
    std::unique_lock<std::mutex> locked(lock);
    hand({Step::Folder, {{}, std::move(folder), {}, {}, {}}, key, 0, source}, locked);
}

void CopyFlusher::counted(quint64 bytes)
{
    std::unique_lock<std::mutex> locked(lock);
    hand({Step::Counted, {}, {}, bytes, {}}, locked);
}

void CopyFlusher::progress(quint64 doneInFile, const QString &fileName)
{
    std::unique_lock<std::mutex> locked(lock);
    hand({Step::Progress, {}, fileName, doneInFile, {}}, locked);
}

void CopyFlusher::hand(Step &&step, std::unique_lock<std::mutex> &locked)
{
    if (!thread.joinable()) {
        const bool wasFile = step.kind == Step::File;
        locked.unlock();
        perform(step);
        locked.lock();
        if (wasFile)
            --waitingFiles;
        return;
    }
    steps.push_back(std::move(step));
    locked.unlock();
    changed.notify_all();
}

void CopyFlusher::work()
{
    std::unique_lock<std::mutex> locked(lock);
    for (;;) {
        changed.wait(locked, [this] { return !steps.empty() || closing; });
        if (steps.empty())
            return;
        Step step = std::move(steps.front());
        steps.pop_front();
        busy = true;
        locked.unlock();
        const bool wasFile = step.kind == Step::File;
        perform(step);
        step = {}; // its folder and file closed before anyone hears it is done
        locked.lock();
        busy = false;
        if (wasFile)
            --waitingFiles;
        changed.notify_all();
    }
}

void CopyFlusher::perform(Step &step)
{
    switch (step.kind) {
    case Step::File: {
        File &file = step.file;
        if (stop) {
            file.output.reset();
            reports.removeLeftover(file.folder->get(), file.temporary, file.shown);
            return;
        }
        if (!syncFile(file.output.get())) {
            const int errnum = errno;
            file.output.reset();
            reports.removeLeftover(file.folder->get(), file.temporary, file.shown);
            reports.recordError(step.text, writeError(errnum));
            return;
        }
        file.output.reset();
        // Never over anything: a clash in the new backup is an error.
        bool temporaryStays;
        if (!Platform::renameNew(file.folder->get(), file.temporary, file.name, &temporaryStays)) {
            const int errnum = errno;
            reports.removeLeftover(file.folder->get(), file.temporary, file.shown);
            reports.recordError(step.text, writingError(errnum));
            return;
        }
        if (temporaryStays)
            reports.removeLeftover(file.folder->get(), file.temporary, file.shown);
        copied += step.bytes;
        return;
    }
    case Step::Folder:
        // After a stop the folder goes with the whole backup. Otherwise
        // every file in it has its name by now: nothing more is written to it.
        if (stop)
            return;
        keepModeAndTimes(step.file.folder->get(), step.source);
        if (!Platform::syncFolder(step.file.folder->get())) {
            const int errnum = errno;
            reports.recordError(step.text, writeError(errnum));
        }
        return;
    case Step::Counted:
        copied += step.bytes;
        return;
    case Step::Progress:
        reports.postProgress(copied + step.bytes, step.text);
        return;
    }
}
