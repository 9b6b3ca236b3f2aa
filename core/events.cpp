/*
 * Pairs a release on the event's address before it is posted with an acquire before it is read or
 * freed, so that a thread checker sees the hand-off's order; without a checker, only the post
 * happens.
 */
#include "events.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define TOLVA_TSAN_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <sanitizer/tsan_interface.h>
#define TOLVA_TSAN_ANNOTATIONS 1
#endif
#endif

void postWorkerEvent(QObject *receiver, QEvent *event)
{
#if defined(TOLVA_TSAN_ANNOTATIONS)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

void acceptWorkerEvent(QEvent *event)
{
#if defined(TOLVA_TSAN_ANNOTATIONS)
    __tsan_acquire(event);
#else
    (void)event;
#endif
}
