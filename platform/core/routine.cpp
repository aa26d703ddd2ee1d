/*
 * Passes a routine's waits to the scheduler held in its promise, which must be set before the body
 * reaches its first wait.
 */
#include "platform/core/routine.h"

#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"

namespace procession {

void Routine::promise_type::unhandled_exception() {
  // Not rethrown, so the exception never reaches whoever resumed the routine.
  Log::Error("A stepped routine ended with an exception; it is stopped.");
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Wait(h.promise().slot, seconds, clock);
}

void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitStep(h.promise().slot); }

}  // namespace procession
