#pragma once
// Shared by the engine's source files only.
#include <string>

namespace procession {

namespace detail {

// Held while the engine runs game code (life calls, routines, builders): a scene load asked for
// meanwhile would free objects that code is still using, so it waits for the end of a step.
class CallbackScope {
 public:
  explicit CallbackScope(int& depth) : depth_(depth) { ++depth_; }
  ~CallbackScope() { --depth_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  int& depth_;
};

}  // namespace detail
}  // namespace procession
