#pragma once
// Stepped routines and timed calls of one engine: their records, the wake queues, and the rule that
// a wait counts from the routine's previous due moment, not from the step that resumed it.
//
// Contents: RoutineScheduler.
//
// An Engine holds one and drives it: it sets the clocks at the start of each step and calls RunDue
// in the step's routine phase. Components reach it through StartRoutine and CallAfter.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/index_pool.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace procession {

class Component;
class Engine;

class RoutineScheduler {
 public:
  // The engine that holds the scheduler: around every resume it is made the current engine (in
  // `*current`) and `*gameCodeDepth` counts game code running. All null for a scheduler on its own.
  struct Host {
    Engine* engine = nullptr;
    Engine** current = nullptr;
    int* gameCodeDepth = nullptr;
  };

  RoutineScheduler();
  ~RoutineScheduler();  // frees the frames of routines still pending; calls nothing
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  void SetHost(Host host) { host_ = host; }
  // The moment new waits count from and RunDue compares with; `frame` is the current step's number.
  void SetNow(double scaledNow, double realNow, uint64_t frame);
  double ScaledNow() const { return scaledNow_; }
  double RealNow() const { return realNow_; }

  // Takes the routine's frame, starts its timeline at the scaled now and runs it to its first wait.
  void Start(Component& owner, std::string&& name, Routine&& routine);
  // f runs `seconds` after now on `clock`, unless `owner` is destroyed or cancels its timed calls.
  void CallAfter(Component& owner, double seconds, std::function<void()> f, Clock clock);
  // Stops the pending runs of `owner`: every one, or those called `*name`.
  void Cancel(Component& owner, const std::string* name);
  // Pending runs of `owner` called `name`.
  int Count(const Component& owner, const std::string& name) const;
  size_t PendingCount() const;

  // Resumes what is due, in order: one-frame waits begun in an earlier step, then scaled waits and
  // timed calls by due moment, then real ones. A wait never ends in the step it began.
  void RunDue();

  // The awaiters' side: the run in `slot` waits `seconds` after its previous due moment on `clock`
  // (a non-finite wait is logged and lasts one step), or one step.
  void Wait(uint32_t slot, double seconds, Clock clock);
  void WaitStep(uint32_t slot);

 private:
  struct Run {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::string name;
    uint32_t gen = 1;
    bool inUse = false;
    bool running = false;
    bool cancelled = false;
    bool anchored = false;  // `anchor` is the previous due moment on `anchorClock`
    Clock anchorClock = Clock::Scaled;
    double anchor = 0;
  };
  struct Wake {
    double due;
    uint64_t seq;
    uint64_t frame;  // step the wait began in; never ended in that step
    uint32_t run;    // index into runs_, or 0 for a timed call
    uint32_t gen;
    uint32_t call;  // index into calls_ when run is 0
  };
  struct TimedCall {
    std::shared_ptr<detail::Life> life;
    Component* owner = nullptr;
    uint32_t gen = 0;
    std::function<void()> f;
    bool inUse = false;
  };

  void Resume(uint32_t run);
  void Finish(uint32_t run);
  bool Live(const Wake& w) const;

  std::vector<Run> runs_;  // index 0 is never used: a wake with run 0 is a timed call
  IndexPool runIndices_;
  std::vector<TimedCall> calls_;
  IndexPool callIndices_;
  std::vector<Wake> scaledWakes_;  // min-heaps by due moment, then sequence
  std::vector<Wake> realWakes_;
  std::vector<Wake> stepWakes_;
  std::vector<Wake> ready_;     // one-frame waits taken by RunDue; kept for its capacity
  std::vector<Wake> deferred_;  // timed wakes begun this step; kept for its capacity
  uint64_t wakeSeq_ = 0;
  double scaledNow_ = 0, realNow_ = 0;
  uint64_t frame_ = 0;
  Host host_;
};

}  // namespace procession
