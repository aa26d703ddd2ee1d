#pragma once
// Reactive interval timers: a handler called on the main thread every period of game (scaled)
// time until its subscription is disposed, the first call one period after subscribing. Ticks are
// delivered in the frame step's reactive phase, each timer on its own exact timeline (tick k is due
// at subscribe time + (k + 1) periods); a step that passes several due moments delivers each of
// them, in due order across timers (ties in subscription order).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace procession {

namespace detail {
struct TimerNode;
}

// A handle to one subscription; copies name the same one. Dropping a handle does not dispose it.
class Subscription {
 public:
  Subscription() = default;
  void Dispose();
  bool IsDisposed() const;  // true for an empty handle
  // Disposes the subscription when `object` is destroyed (not when it is deactivated).
  Subscription& AddTo(SceneObject& object);

 private:
  friend class ReactiveTimers;
  explicit Subscription(std::shared_ptr<detail::TimerNode> node) : node_(std::move(node)) {}
  std::shared_ptr<detail::TimerNode> node_;
};

// Subscriptions disposed together. Clear disposes and forgets every one and can be filled again;
// Dispose does the same and disposes anything added later at once. Destroying the composite
// disposes what it holds; a copy starts empty (a copied component owns no subscriptions).
class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  CompositeDisposable(const CompositeDisposable&) {}
  CompositeDisposable& operator=(const CompositeDisposable&) { return *this; }
  ~CompositeDisposable() { Clear(); }

  void Add(Subscription subscription);
  void Clear();
  void Dispose();
  bool IsDisposed() const { return disposed_; }
  size_t Count() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
  bool disposed_ = false;
};

class ReactiveTimers {
 public:
  // The timers of `engine`, made on first use and advanced by its reactive phase.
  static ReactiveTimers& For(Engine& engine);
  explicit ReactiveTimers(Engine& engine) : engine_(&engine) {}

  // `onTick` receives the tick number, from 0. A period that is not positive and finite is refused
  // with a log line and gives an already disposed subscription.
  Subscription Interval(double periodSeconds, std::function<void(uint64_t tick)> onTick);
  // Delivers every tick due by the engine's scaled clock; the reactive phase calls it.
  void Advance();
  size_t ActiveCount() const;

 private:
  Engine* engine_;
  std::vector<std::shared_ptr<detail::TimerNode>> timers_;
  uint64_t nextSequence_ = 0;
};

// An interval timer on the current engine.
Subscription Interval(double periodSeconds, std::function<void(uint64_t tick)> onTick);

}  // namespace procession
