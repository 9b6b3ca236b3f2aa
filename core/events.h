#pragma once

#include <QEvent>
#include <QString>

class QObject;

// The events the worker threads post to the screen that watches them.

// The hand-off of a worker's event to the GUI thread. The toolkit's queue
// orders it with locks of its own, which a thread checker cannot see unless
// the toolkit was built for one; these two make the order visible. Post
// only when the event is complete: the worker must not touch it afterwards.
void postWorkerEvent(QObject *receiver, QEvent *event);
// Before the receiving thread reads or frees an event that a worker may
// have posted; harmless for any other event.
void acceptWorkerEvent(QEvent *event);

template <int Offset>
class TolvaEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(QEvent::User + Offset);
    TolvaEvent() : QEvent(eventType) {}
    // Events discarded with their receiver never pass notify().
    ~TolvaEvent() override { acceptWorkerEvent(this); }
};

template <int Offset>
class TolvaProgressEvent : public TolvaEvent<Offset>
{
public:
    TolvaProgressEvent(int percent, const QString &fileName)
        : percent(percent), fileName(fileName) {}
    // Before the name goes, which happens ahead of the base's destructor.
    ~TolvaProgressEvent() override { acceptWorkerEvent(this); }

    int percent;
    QString fileName;
};

class SourceSizeAdvanceEvent : public TolvaEvent<1> {};     // 1001
class SourceSizeDoneEvent : public TolvaEvent<2> {};        // 1002
class BackupThreadCopyDoneEvent : public TolvaEvent<3> {};  // 1003
class PrepareDeleteDoneEvent : public TolvaEvent<10> {};    // 1010
class DeleteDoneEvent : public TolvaEvent<11> {};           // 1011

class BackupThreadCopyAdvanceEvent : public TolvaProgressEvent<4>  // 1004
{
public:
    using TolvaProgressEvent::TolvaProgressEvent;
};

class DeleteAdvanceEvent : public TolvaProgressEvent<12>  // 1012
{
public:
    using TolvaProgressEvent::TolvaProgressEvent;
};
