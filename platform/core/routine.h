#pragma once
// Stepped routines: the coroutine type and the waits it awaits.
//
// Contents: Routine (the coroutine type, owning its frame until started), Clock, WaitSeconds,
// WaitRealSeconds, NextFrame.
#include <coroutine>
#include <cstdint>
#include <utility>

namespace procession {

class RoutineScheduler;

// The coroutine type of stepped routines. Write a routine as a member returning Routine and start
// it with Component::StartRoutine. The body runs at once up to its first wait.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;  // set when the routine starts; its waits go there
    uint32_t slot = 0;                      // the scheduler's record of this run
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

enum class Clock { Scaled, Real };

// co_await WaitSeconds(s): resumes s seconds of scaled time after the routine's previous due
// moment. WaitRealSeconds uses the real clock; NextFrame waits one frame step.
struct WaitSeconds {
  explicit WaitSeconds(float s, Clock c = Clock::Scaled) : seconds(s), clock(c) {}
  float seconds;
  Clock clock;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds : WaitSeconds {
  explicit WaitRealSeconds(float s) : WaitSeconds(s, Clock::Real) {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace procession
