#include "copyflusher.h"

#include "copyerrors.h"
#include "filedata.h"

#include <algorithm>
#include <cerrno>

namespace {

// Left for the walk's own folders and the rest of the program when the
// descriptor limit is short.
constexpr int sparedDescriptors = 512;
constexpr int leastWindow = 16;

// What the walk may write ahead of the write-back, besides the bound on
// files: a batch's sync, and a stop, wait for that much data at most.
constexpr quint64 mostBytesAhead = quint64(4) << 20;

// A batch closes at half the write-ahead bound, at this many bytes, or
// when its first file has waited this long: a sync costs a few device
// flushes, and a power cut leaves about that much of the copy under hidden
// names. Its data is written back by then, so that its sync waits for
// little more than the flushes whatever its size.
constexpr quint64 mostBatchBytes = quint64(64) << 20;
constexpr auto oldestBatch = std::chrono::seconds(2);

// What a file adds to the bytes ahead: copyData() wrote back the rest.
quint64 aheadOf(quint64 size)
{
    return std::min(size, writeBehindBytes);
}

} // namespace

CopyFlusher::CopyFlusher(Reports &reports, const std::atomic<bool> &stop)
    : reports(reports), stop(stop)
{
}

CopyFlusher::~CopyFlusher()
{
    finish();
}

void CopyFlusher::start(int backup)
{
    finish();
    closing = writerDone = draining = false;
    copied = writtenBack = mostShown = 0;
    refusal = 0;
    fileSystem = backup;
    batched = Platform::fileSystemSyncIsDurable(backup);
    const int limit = Platform::raiseDescriptorLimit(mostFilesWaiting + sparedDescriptors);
    window = std::clamp(limit - sparedDescriptors, leastWindow, mostFilesWaiting);
    writer = std::thread([this] { writeBackAll(); });
    if (batched)
        syncer = std::thread([this] { syncBatches(); });
}

void CopyFlusher::finish()
{
    if (!writer.joinable())
        return;
    {
        const std::lock_guard<std::mutex> locked(lock);
        closing = true;
    }
    changed.notify_all();
    writer.join();
    if (syncer.joinable())
        syncer.join();
    batched = false;
}

void CopyFlusher::drain()
{
    std::unique_lock<std::mutex> locked(lock);
    draining = true;
    changed.notify_all();
    changed.wait(locked, [this] {
        return steps.empty() && !writing && open.entries() == 0 && closed.empty() && !syncing;
    });
    draining = false;
}

void CopyFlusher::file(File written, const QString &key, quint64 size)
{
    Q_ASSERT(written.folder);
    Step step{Step::File, std::move(written), key, size, {}};
    std::unique_lock<std::mutex> locked(lock);
    waitForRoom(aheadOf(size), locked);
    ++waiting;
    bytesAhead += aheadOf(size);
    hand(std::move(step), locked);
}

void CopyFlusher::folder(std::shared_ptr<const Platform::Handle> folder, const QString &key,
                         const struct stat &source)
{
    std::unique_lock<std::mutex> locked(lock);
    waitForRoom(0, locked);
    ++waiting;
    hand({Step::Folder, {{}, std::move(folder), {}, {}, {}}, key, 0, source}, locked);
}

void CopyFlusher::named(std::shared_ptr<const Platform::Handle> folder, const QString &key)
{
    Q_ASSERT(folder);
    std::unique_lock<std::mutex> locked(lock);
    waitForRoom(0, locked);
    ++waiting;
    hand({Step::Named, {{}, std::move(folder), {}, {}, {}}, key, 0, {}}, locked);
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

// A bound on the descriptors held open, and on the data that the write-back
// and a batch's sync may still have to wait for.
void CopyFlusher::waitForRoom(quint64 ahead, std::unique_lock<std::mutex> &locked)
{
    changed.wait(locked, [&] {
        return !writer.joinable()
            || (waiting < window && (bytesAhead == 0 || bytesAhead + ahead <= mostBytesAhead));
    });
}

void CopyFlusher::hand(Step &&step, std::unique_lock<std::mutex> &locked)
{
    if (!writer.joinable()) {
        locked.unlock();
        perform(step);
        flushNamedFolders(); // a file's name is durable before it returns, too
        locked.lock();
        return;
    }
    steps.push_back(std::move(step));
    locked.unlock();
    changed.notify_all();
}

void CopyFlusher::writeBackAll()
{
    std::unique_lock<std::mutex> locked(lock);
    for (;;) {
        while (!writerHasWork()) {
            if (open.entries() > 0)
                changed.wait_until(locked, open.opened + oldestBatch);
            else
                changed.wait(locked);
        }
        if (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            writing = true;
            locked.unlock();
            perform(step);
            step = {}; // its folder and file closed before anyone hears it is done
            locked.lock();
            writing = false;
            changed.notify_all();
        } else if (open.entries() > 0) {
            closeBatch();
        } else if (!closing) {
            // Only folders held for their names fill the window: flushed
            // now, they let the walk go on.
            locked.unlock();
            flushNamedFolders();
            locked.lock();
        } else {
            // Where the run is batched, the sync thread does that for the
            // names of folders that get no flush of their own.
            if (!batched) {
                locked.unlock();
                flushNamedFolders();
                locked.lock();
            }
            writerDone = true;
            changed.notify_all();
            return;
        }
    }
}

bool CopyFlusher::writerHasWork() const
{
    if (!steps.empty() || closing || namesHoldTheWalk())
        return true;
    return open.entries() > 0
        && (draining || waiting >= window || Clock::now() >= open.opened + oldestBatch);
}

// Under the lock.
bool CopyFlusher::namesHoldTheWalk() const
{
    return !batched && foldersForNames > 0 && waiting >= window;
}

// One step of the write-back thread, in handed-over order.
void CopyFlusher::perform(Step &step)
{
    switch (step.kind) {
    case Step::File: {
        const quint64 ahead = aheadOf(step.bytes);
        if (batched)
            writeBack(step);
        else
            keepAlone(step);
        const std::lock_guard<std::mutex> locked(lock);
        bytesAhead -= ahead;
        return;
    }
    case Step::Folder:
        if (stop)
            finished(step); // the folder goes with the whole backup
        else if (batched)
            addToBatch(std::move(step));
        else
            syncFolderAlone(step);
        return;
    case Step::Named:
        if (batched && !stop) {
            addToBatch(std::move(step));
            return;
        }
        if (!stop)
            keepPending(step);
        finished(step);
        return;
    case Step::Counted: {
        const std::lock_guard<std::mutex> locked(lock);
        copied += step.bytes;
        return;
    }
    case Step::Progress:
        postProgress(step);
        return;
    }
}

// With a flush of its own: flushed, named and counted, or removed.
void CopyFlusher::keepAlone(Step &step)
{
    File &file = step.file;
    if (stop) {
        drop(step, QString());
        return;
    }
    if (refusal != 0) {
        drop(step, writeError(refusal));
        return;
    }
    if (!syncFile(file.output.get())) {
        const int errnum = errno;
        refusedAfter(errnum);
        drop(step, writeError(errnum));
        return;
    }
    name(step, 0);
}

// Every file in it has its name by now: nothing more is written to it.
void CopyFlusher::syncFolderAlone(Step &step)
{
    keepModeAndTimes(step.file.folder->get(), step.source);
    flushFolder(step);
    finished(step);
}

// The file's data on the disk, or the file removed with its write error.
void CopyFlusher::writeBack(Step &step)
{
    if (stop) {
        drop(step, QString());
        return;
    }
    if (refusal != 0) {
        drop(step, writeError(refusal));
        return;
    }
    if (!Platform::writeBackData(step.file.output.get())) {
        const int errnum = errno;
        refusedAfter(errnum);
        drop(step, writeError(errnum));
        return;
    }
    {
        const std::lock_guard<std::mutex> locked(lock);
        writtenBack += step.bytes;
    }
    addToBatch(std::move(step));
}

void CopyFlusher::addToBatch(Step &&step)
{
    const std::lock_guard<std::mutex> locked(lock);
    if (open.entries() == 0)
        open.opened = Clock::now();
    if (step.kind == Step::File) {
        open.bytes += step.bytes;
        open.files.push_back(std::move(step));
    } else if (step.kind == Step::Named) {
        open.named.push_back(std::move(step));
    } else {
        open.folders.push_back(std::move(step));
    }
    if (int(open.entries()) >= window / 2 || open.bytes >= mostBatchBytes
        || Clock::now() >= open.opened + oldestBatch)
        closeBatch();
}

// Under the lock.
void CopyFlusher::closeBatch()
{
    closed.push_back(std::move(open));
    open = {};
    changed.notify_all();
}

void CopyFlusher::postProgress(const Step &step)
{
    quint64 done;
    {
        const std::lock_guard<std::mutex> locked(lock);
        done = mostShown = std::max(mostShown, copied + writtenBack + step.bytes);
    }
    reports.postProgress(done, step.text);
}

void CopyFlusher::syncBatches()
{
    std::unique_lock<std::mutex> locked(lock);
    for (;;) {
        changed.wait(locked, [this] { return !closed.empty() || writerDone; });
        if (closed.empty())
            break;
        Batch batch = std::move(closed.front());
        closed.pop_front();
        syncing = true;
        locked.unlock();
        syncBatch(batch);
        batch = {};
        locked.lock();
        syncing = false;
        changed.notify_all();
    }
    locked.unlock();
    // The folders that the last batch named, and the names in folders that
    // get no flush of their own (those of single files).
    if (!unsynced.empty() || !pending.empty()) {
        Batch none;
        syncBatch(none);
    }
}

// One sync for the batch's files and for the folders that earlier batches
// named all entries of; then the files take their names, in handed-over
// order, and the batch's folders wait for the next sync. Every name made
// before the sync is durable with it, or reported where it fails.
void CopyFlusher::syncBatch(Batch &batch)
{
    if (stop) {
        abandon(batch);
        return;
    }
    const bool durable = refusal == 0 && Platform::syncFileSystem(fileSystem) && syncFile(flushedLast(batch));
    const int errnum = refusal != 0 ? int(refusal) : errno;
    if (stop) {
        abandon(batch);
        return;
    }
    for (Step &step : batch.named) {
        keepPending(step);
        finished(step);
    }
    batch.named.clear();
    settleNames(durable ? 0 : errnum);
    if (!durable && refusedAfter(errnum))
        dropAll(batch, writeError(refusal));
    else if (!durable)
        flushEach(batch);
    for (Step &folder : unsynced)
        finished(folder);
    unsynced.clear();
    nameAll(batch.files);
    // Every file in them has its name now: nothing more is written to them.
    for (const Step &folder : batch.folders)
        keepModeAndTimes(folder.file.folder->get(), folder.source);
    unsynced = std::move(batch.folders);
}

// The file or folder whose flush sends the disk its cache flush where the
// file system's sync does not.
int CopyFlusher::flushedLast(const Batch &batch) const
{
    if (!batch.files.empty())
        return batch.files.back().file.output.get();
    if (!unsynced.empty())
        return unsynced.back().file.folder->get();
    if (!batch.folders.empty())
        return batch.folders.back().file.folder->get();
    if (!batch.named.empty())
        return batch.named.back().file.folder->get();
    return pending.empty() ? fileSystem : pending.anyFolder();
}

// After a failed sync: each file and folder on its own, so that only those
// whose flush fails are removed and reported.
void CopyFlusher::flushEach(Batch &batch)
{
    std::vector<Step> kept;
    for (Step &step : batch.files) {
        if (syncFile(step.file.output.get())) {
            kept.push_back(std::move(step));
        } else {
            const int errnum = errno;
            dropWritten(step, writeError(errnum));
        }
    }
    batch.files = std::move(kept);
    for (const Step &folder : unsynced)
        flushFolder(folder);
}

// A folder whose entries are all named, flushed on its own; where that
// fails, it is reported, and so is each name made in it since its last
// flush or the last sync.
void CopyFlusher::flushFolder(const Step &folder)
{
    const std::size_t before = pending.folders();
    const bool flushed = Platform::syncFolder(folder.file.folder->get());
    const int errnum = errno;
    const QStringList names = pending.take(folder.file.folder.get());
    if (!flushed) {
        refusedAfter(errnum);
        reports.recordError(folder.text, writeError(errnum));
        namesLost(names, errnum);
    }
    letGoOfFolders(before);
}

void CopyFlusher::nameAll(std::vector<Step> &files)
{
    for (Step &step : files)
        name(step, step.bytes);
    files.clear();
}

// A durable file takes its name and counts, or is removed with an entry;
// shown of its bytes are in the events' count already. The count moves in
// one step, so that no event shows it lower meanwhile. The name waits in
// pending until a sync or its folder's flush makes it durable.
void CopyFlusher::name(Step &step, quint64 shown)
{
    File &file = step.file;
    file.output.reset();
    // Never over anything: a clash in the new backup is an error.
    bool temporaryStays;
    const bool renamed = Platform::renameNew(file.folder->get(), file.temporary, file.name, &temporaryStays);
    const int errnum = errno;
    {
        const std::lock_guard<std::mutex> locked(lock);
        writtenBack -= shown;
        if (renamed)
            copied += step.bytes;
    }
    if (!renamed) {
        refusedAfter(errnum);
        drop(step, writingError(errnum));
        return;
    }
    keepPending(step);
    if (temporaryStays)
        drop(step, QString()); // the hidden name only: the file has its own
    else
        finished(step);
}

// After a stop: nothing of the batch is flushed or named.
void CopyFlusher::abandon(Batch &batch)
{
    dropAll(batch, QString());
    for (Step &folder : unsynced)
        finished(folder);
    unsynced.clear();
    settleNames(0);
}

// Nothing of the batch is flushed or named: its files are removed, with
// message as their entries unless it is null.
void CopyFlusher::dropAll(Batch &batch, const QString &message)
{
    for (Step &step : batch.files)
        dropWritten(step, message);
    batch.files.clear();
    for (std::vector<Step> *others : {&batch.folders, &batch.named}) {
        for (Step &step : *others)
            finished(step);
        others->clear();
    }
}

// A name, durable with its folder's next flush or the next sync. Its
// folder is held for that, and counts as a descriptor.
void CopyFlusher::keepPending(const Step &step)
{
    if (!pending.add(step.file.folder, step.text))
        return;
    {
        const std::lock_guard<std::mutex> locked(lock);
        ++waiting;
        ++foldersForNames;
    }
}

// Each folder with files named since its last flush, flushed on its own;
// the files of one whose flush fails are reported. After a stop none is
// flushed: the backup goes.
void CopyFlusher::flushNamedFolders()
{
    const std::size_t before = pending.folders();
    for (const auto &[folder, names] : pending.takeAll()) {
        if (!stop && !Platform::syncFolder(folder->get()))
            namesLost(names, errno);
    }
    letGoOfFolders(before);
}

// Names that the disk may not hold: each is an entry of its own.
void CopyFlusher::namesLost(const QStringList &keys, int errnum)
{
    const QString message = nameInDoubtError(errnum);
    for (const QString &key : keys)
        reports.recordError(key, message);
}

// Every name made since the last sync: durable once a sync is done, or
// after a stop (errnum 0, nothing to tell); where the sync failed with
// errnum, each is reported. No later flush of a single folder or file
// proves a name made before the failure.
void CopyFlusher::settleNames(int errnum)
{
    const std::size_t before = pending.folders();
    for (const auto &[folder, names] : pending.takeAll()) {
        if (errnum != 0)
            namesLost(names, errnum);
    }
    letGoOfFolders(before);
}

// After a failed write, flush or rename with errnum: whether the disk went
// read-only or was shut down. From then on nothing more is written.
bool CopyFlusher::refusedAfter(int errnum)
{
    if (refusal != 0)
        return true;
    if ((errnum != EIO && errnum != EROFS) || Platform::takesWrites(fileSystem))
        return false;
    int none = 0;
    refusal.compare_exchange_strong(none, errno);
    return true;
}

// The folders that pending let go of since it held before, closed by now
// unless a step still holds them.
void CopyFlusher::letGoOfFolders(std::size_t before)
{
    const int gone = int(before - pending.folders());
    if (gone == 0)
        return;
    {
        const std::lock_guard<std::mutex> locked(lock);
        waiting -= gone;
        foldersForNames -= gone;
    }
    changed.notify_all();
}

// A file not kept: removed, with an entry under its key unless message is
// null.
void CopyFlusher::drop(Step &step, const QString &message)
{
    File &file = step.file;
    file.output.reset();
    if (!message.isNull())
        reports.recordError(step.text, message);
    reports.removeLeftover(file.folder->get(), file.temporary, file.shown, step.text);
    finished(step);
}

// As drop(), for a file of a batch: written back, and in the events' count.
void CopyFlusher::dropWritten(Step &step, const QString &message)
{
    {
        const std::lock_guard<std::mutex> locked(lock);
        writtenBack -= step.bytes;
    }
    drop(step, message);
}

// Its descriptors closed, then one place more for the walk.
void CopyFlusher::finished(Step &step)
{
    step = {};
    {
        const std::lock_guard<std::mutex> locked(lock);
        --waiting;
    }
    changed.notify_all();
}
