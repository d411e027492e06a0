/*
 * Hands events from the session thread to the user-interface thread using two tickets guarded by
 * one mutex. postEvent raises postedTicket_ and blocks on eventTaken_. takeLatest catches
 * takenTicket_ up and wakes the poster; it is reached from TimerTimer, or straight from
 * enableTimer once the timer object is gone. runEnded hands its callback over through the same
 * mutex and runs it on the user-interface thread via a queued call. dispatch clears awaitingEvent
 * before it looks up the row, so a code without a handler still releases a waiting screen.
 */
#include "dispatch/dispatcher.h"

#include <string>

#include "dispatch/dispatch_actions.h"
#include "dispatch/event_table.h"
#include "dispatch/session_context.h"
#include "link/port/trace.h"

namespace hd {

EventDispatcher::EventDispatcher(SessionContext& context, QTimer& timer)
    : context_(context), timer_(&timer) {
    timer.setInterval(1);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &EventDispatcher::TimerTimer);
}

void EventDispatcher::postEvent(uint8_t code) {
    // The copy is made before the lock is taken, so the event keeps its own results even when the
    // session record changes after postEvent returns.
    EventResults results = copyAnnouncedResults(code, context_.session());
    std::unique_lock lock(handOff_);
    context_.session().event = code;
    latest_ = {code, std::move(results)};
    const uint64_t ticket = ++postedTicket_;
    // Called by name: a queued functor would be built here and read on the
    // other thread with only Qt's own (uninstrumented) locking between.
    QMetaObject::invokeMethod(this, "enableTimer", Qt::QueuedConnection);
    // The predicate compares tickets, so neither a spurious wake-up nor a notify for an older
    // ticket releases the poster; setUserInterfaceWaiting(true) releases it without the event
    // being taken.
    eventTaken_.wait(lock, [&] { return takenTicket_ >= ticket || userInterfaceWaiting_; });
}

void EventDispatcher::enableTimer() {
    if (timer_)
        timer_->start();
    else
        takeLatest();  // the main form is gone: nobody is left to tell
}

std::optional<PostedEvent> EventDispatcher::takeLatest() {
    std::optional<PostedEvent> event;
    {
        std::lock_guard lock(handOff_);
        // Equal tickets mean the latest post has already been taken, for example when a queued
        // enableTimer or a later tick arrives after TimerTimer took it.
        if (takenTicket_ == postedTicket_) return std::nullopt;
        event = latest_;
        takenTicket_ = postedTicket_;
    }
    eventTaken_.notify_all();
    return event;
}

void EventDispatcher::runEnded(std::function<void()> markDone) {
    {
        std::lock_guard lock(handOff_);
        pendingRunEnd_ = std::move(markDone);
    }
    QMetaObject::invokeMethod(this, "markRunEnded", Qt::QueuedConnection);
}

void EventDispatcher::markRunEnded() {
    std::function<void()> markDone;
    {
        std::lock_guard lock(handOff_);
        // The swap empties pendingRunEnd_, so a later markRunEnded without a new runEnded finds no
        // callback, though it still emits runEndMarked.
        markDone.swap(pendingRunEnd_);
    }
    if (markDone) markDone();
    if (!stopped_) emit runEndMarked();
}

void EventDispatcher::setUserInterfaceWaiting(bool waiting) {
    {
        std::lock_guard lock(handOff_);
        userInterfaceWaiting_ = waiting;
    }
    eventTaken_.notify_all();
}

void EventDispatcher::TimerTimer() {
    // The timer is stopped first, so each enableTimer yields one tick and one take.
    if (timer_) timer_->stop();
    const std::optional<PostedEvent> event = takeLatest();
    if (event && !stopped_) dispatch(*event);
}

void EventDispatcher::dispatch(const PostedEvent& event) {
    // The flag is cleared before the handler runs, so a request that the handler writes with an
    // awaited answer sets it again and keeps it.
    context_.companions().awaitingEvent = 0;
    if (const EventHandler handler = eventHandler(event.code)) {
        try {
            DispatchActions actions(context_, event);
            handler(actions);
        } catch (...) {
            // A handler that fails is abandoned; the next event comes as usual.
            reportDroppedFailure("the handler of event " + std::to_string(event.code));
        }
    }
    // This is emitted for every taken event, even when no row has a handler or the handler threw.
    emit eventHandled(event.code);
}

}  // namespace hd
