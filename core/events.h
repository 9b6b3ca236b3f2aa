#pragma once

#include <QEvent>
#include <QString>

// The events the worker threads post to the screen that watches them.

template <int Offset>
class TolvaEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(QEvent::User + Offset);
    TolvaEvent() : QEvent(eventType) {}
};

template <int Offset>
class TolvaProgressEvent : public TolvaEvent<Offset>
{
public:
    TolvaProgressEvent(int percent, const QString &fileName)
        : percent(percent), fileName(fileName) {}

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
