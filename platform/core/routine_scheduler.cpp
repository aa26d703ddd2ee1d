// Contents: the run records (start, resume, finish, cancel), timed calls, the waits, RunDue.
#include "platform/core/routine_scheduler.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace procession {

namespace {
struct WakeLater {
  template <class W>
  bool operator()(const W& a, const W& b) const {
    // The standard heap functions keep the largest element in front, so the comparison is reversed
    // to bring the earliest wake there. Equal due moments fall back to seq: of two wakes due at
    // 2.0 with seq 3 and 5, seq 3 comes out first, in the order they were queued.
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

RoutineScheduler::RoutineScheduler() {
  runIndices_.Take();  // index 0 means "no routine"
  // The placeholder keeps runs_ in step with the indices handed out, which the size test in Start
  // relies on.
  runs_.emplace_back();
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& r : runs_)
    if (r.inUse && r.handle) r.handle.destroy();
}

void RoutineScheduler::SetNow(double scaledNow, double realNow, uint64_t frame) {
  scaledNow_ = scaledNow;
  realNow_ = realNow;
  frame_ = frame;
}

void RoutineScheduler::Start(Component& owner, std::string&& name, Routine&& routine) {
  PROCESSION_ASSERT(routine, "Start takes a routine that has not been started or moved from");
  // A reused index finds its old record, whose gen Finish has raised, so wakes left by the earlier
  // run no longer match.
  const uint32_t index = runIndices_.Take();
  if (index == runs_.size()) runs_.emplace_back();
  auto& r = runs_[index];
  r.handle = routine.Release();
  r.handle.promise().scheduler = this;
  r.handle.promise().slot = index;
  r.owner = &owner;
  r.name = std::move(name);
  r.inUse = true;
  r.running = false;
  r.cancelled = false;
  r.anchored = true;
  r.anchorClock = Clock::Scaled;
  r.anchor = scaledNow_;
  // Counted before the first resume, because the body may finish or be cancelled during it and
  // both lower the count.
  ++owner.routineCount_;
  Resume(index);
}

void RoutineScheduler::CallAfter(Component& owner, double seconds, std::function<void()> f, Clock clock) {
  const uint32_t index = callIndices_.Take();
  if (index == calls_.size()) calls_.emplace_back();
  // The life token and the present timedGen_ are kept so that RunDue can tell later whether the
  // owner still exists and still wants the call.
  calls_[index] = {owner.LifeToken(), &owner, owner.timedGen_, std::move(f), true};
  auto& heap = clock == Clock::Scaled ? scaledWakes_ : realWakes_;
  const double now = clock == Clock::Scaled ? scaledNow_ : realNow_;
  heap.push_back({now + seconds, ++wakeSeq_, frame_, 0, 0, index});
  std::push_heap(heap.begin(), heap.end(), WakeLater{});
}

void RoutineScheduler::Wait(uint32_t index, double seconds, Clock clock) {
  PROCESSION_ASSERT(index < runs_.size() && runs_[index].inUse,
                    "a routine waited on a scheduler that did not start it");
  auto& r = runs_[index];
  // A NaN due moment would break the ordering the heap depends on, and an infinite one would never
  // come due.
  if (!std::isfinite(seconds)) {
    Log::Error("Routine '" + r.name + "' on " + (r.owner ? detail::DescribeOwner(*r.owner) : std::string("?")) +
               " waited a non-finite time; it resumes at the next step.");
    WaitStep(index);
    return;
  }
  const double now = clock == Clock::Scaled ? scaledNow_ : realNow_;
  // Counting from the previous due moment stops lateness from adding up. A run started at 10.0
  // that waits 0.5 is due at 10.5; if it is resumed at 10.6, its next 0.5 wait is due at 11.0, not
  // 11.1. After a change of clock the anchor means nothing, so now is used.
  const double base = (r.anchored && r.anchorClock == clock) ? r.anchor : now;
  const double due = base + seconds;
  r.anchored = true;
  r.anchorClock = clock;
  r.anchor = due;
  auto& heap = clock == Clock::Scaled ? scaledWakes_ : realWakes_;
  heap.push_back({due, ++wakeSeq_, frame_, index, r.gen, 0});
  std::push_heap(heap.begin(), heap.end(), WakeLater{});
}

void RoutineScheduler::WaitStep(uint32_t index) {
  PROCESSION_ASSERT(index < runs_.size() && runs_[index].inUse,
                    "a routine waited on a scheduler that did not start it");
  auto& r = runs_[index];
  r.anchored = false;  // the timeline starts again from the moment it resumes
  stepWakes_.push_back({0, ++wakeSeq_, frame_, index, r.gen, 0});
}

size_t RoutineScheduler::PendingCount() const {
  size_t n = 0;
  for (auto& r : runs_) n += r.inUse && !r.cancelled;
  return n;
}

int RoutineScheduler::Count(const Component& owner, const std::string& name) const {
  int n = 0;
  for (auto& r : runs_)
    if (r.inUse && !r.cancelled && r.owner == &owner && r.name == name) ++n;
  return n;
}

void RoutineScheduler::Resume(uint32_t index) {
  Engine* saved = nullptr;
  // Resumes can nest, since a body may start another routine, so the previous current engine is
  // saved and put back.
  if (host_.current) {
    saved = *host_.current;
    *host_.current = host_.engine;
    ++*host_.gameCodeDepth;
  }
  // While this is set, Cancel only marks the run, because destroying a frame that is executing is
  // undefined; the check after the resume then frees it.
  runs_[index].running = true;
  Routine::Handle h = runs_[index].handle;
  h.resume();
  if (host_.current) {
    --*host_.gameCodeDepth;
    *host_.current = saved;
  }
  auto& r = runs_[index];  // the table may have grown while the body ran
  r.running = false;
  if (r.cancelled || h.done()) Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
  auto& r = runs_[index];
  if (!r.inUse) return;
  if (r.handle) r.handle.destroy();
  r.handle = {};
  // Cancel has already lowered the count for a cancelled run, so it must not drop twice.
  if (r.owner && !r.cancelled) --r.owner->routineCount_;
  r.owner = nullptr;
  r.name.clear();
  r.inUse = false;
  r.cancelled = false;
  // Wakes still queued for this run carry the old gen and fail Live, even once the index is
  // reused.
  ++r.gen;
  runIndices_.Free(index);
}

void RoutineScheduler::Cancel(Component& owner, const std::string* name) {
  for (uint32_t i = 0; i < runs_.size(); ++i) {
    auto& r = runs_[i];
    if (!r.inUse || r.cancelled || r.owner != &owner) continue;
    if (name && r.name != *name) continue;
    --owner.routineCount_;
    r.cancelled = true;
    r.owner = nullptr;
    if (!r.running) Finish(i);  // a running body is freed when it suspends
  }
}

bool RoutineScheduler::Live(const Wake& w) const {
  const auto& r = runs_[w.run];
  return r.inUse && r.gen == w.gen && !r.cancelled;
}

void RoutineScheduler::RunDue() {
  if (!stepWakes_.empty()) {
    // Bodies resumed below may queue new one-frame waits; the swap sends those to stepWakes_ while
    // ready_ stays unchanged under the loop.
    ready_.swap(stepWakes_);
    for (auto& w : ready_) {
      if (w.frame == frame_) {
        stepWakes_.push_back(w);
        continue;
      }
      if (Live(w)) Resume(w.run);
    }
    ready_.clear();
  }
  // Scaled clock first, each clock in due order.
  for (int which = 0; which < 2; ++which) {
    auto& heap = which == 0 ? scaledWakes_ : realWakes_;
    const double now = which == 0 ? scaledNow_ : realNow_;
    while (!heap.empty() && heap.front().due <= now) {
      std::pop_heap(heap.begin(), heap.end(), WakeLater{});
      const Wake w = heap.back();
      heap.pop_back();
      // Without this test a body that keeps waiting zero seconds would hold the loop here forever.
      if (w.frame == frame_) {
        deferred_.push_back(w);  // began this step: ends at the next step at the earliest
        continue;
      }
      if (w.run) {
        if (Live(w)) Resume(w.run);
        continue;
      }
      auto& call = calls_[w.call];
      // The life token is tested before owner is followed, because the pointer may outlive the
      // component.
      const bool live = call.inUse && call.life && call.life->alive && call.owner && call.gen == call.owner->timedGen_;
      // The function is moved out and its slot freed before it runs, since it may call CallAfter,
      // which can reuse the slot or grow calls_ and invalidate the reference.
      std::function<void()> f = std::move(call.f);
      call = TimedCall{};
      callIndices_.Free(w.call);
      if (live && f) f();
    }
    for (auto& w : deferred_) {
      heap.push_back(w);
      std::push_heap(heap.begin(), heap.end(), WakeLater{});
    }
    // Emptied for each clock, or scaled wakes would also land in the real heap.
    deferred_.clear();
  }
}

}  // namespace procession
