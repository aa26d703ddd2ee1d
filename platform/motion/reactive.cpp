#include "platform/motion/reactive.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/internal/phase_owned.h"

namespace procession {

namespace detail {
struct TimerNode {
  double start = 0;
  double period = 0;
  uint64_t nextTick = 0;  // the tick due next; due at start + (nextTick + 1) * period
  uint64_t sequence = 0;  // subscription order, for ties
  std::function<void(uint64_t)> onTick;
  Ref<SceneObject> owner;  // disposes the timer once destroyed, when bound
  bool bound = false;
  bool disposed = false;

  double Due() const { return start + static_cast<double>(nextTick + 1) * period; }
  bool Expired() const { return disposed || (bound && !owner); }
};
}  // namespace detail

void Subscription::Dispose() {
  if (!node_ || node_->disposed) return;
  node_->disposed = true;  // the handler is let go at the next delivery, never while it runs
}

bool Subscription::IsDisposed() const { return !node_ || node_->Expired(); }

Subscription& Subscription::AddTo(SceneObject& object) {
  if (node_) {
    node_->owner = Ref<SceneObject>(&object);
    node_->bound = true;
  }
  return *this;
}

void CompositeDisposable::Add(Subscription subscription) {
  if (disposed_) {
    subscription.Dispose();
    return;
  }
  items_.push_back(std::move(subscription));
}

void CompositeDisposable::Clear() {
  // Taken out first, so that a handler disposing into this composite finds it consistent.
  std::vector<Subscription> items;
  items.swap(items_);
  for (Subscription& s : items) s.Dispose();
}

void CompositeDisposable::Dispose() {
  disposed_ = true;
  Clear();
}

// The engine's reactive phase handler owns its timers, so they end with the engine.
ReactiveTimers& ReactiveTimers::For(Engine& engine) {
  return *detail::PhaseOwned<ReactiveTimers>(
      engine, [](Engine& e) { return std::make_shared<ReactiveTimers>(e); },
      [](Engine& e, std::shared_ptr<ReactiveTimers> timers) {
        e.SetPhaseHandler(StepPhase::ReactiveTimers, [timers] { timers->Advance(); });
      });
}

Subscription ReactiveTimers::Interval(double periodSeconds, std::function<void(uint64_t)> onTick) {
  auto node = std::make_shared<detail::TimerNode>();
  if (!std::isfinite(periodSeconds) || periodSeconds <= 0 || !onTick) {
    Log::Error("Interval timer of " + std::to_string(periodSeconds) +
               " s refused: the period must be a positive, finite number of seconds and a handler is needed.");
    node->disposed = true;
    return Subscription(node);
  }
  node->start = engine_->Now();
  node->period = periodSeconds;
  node->sequence = nextSequence_++;
  node->onTick = std::move(onTick);
  timers_.push_back(node);
  return Subscription(node);
}

void ReactiveTimers::Advance() {
  const double now = engine_->Now();
  std::erase_if(timers_, [](const auto& t) {
    if (!t->Expired()) return false;
    t->onTick = nullptr;  // lets go of whatever the handler holds
    return true;
  });
  // Deliver one tick at a time, always the earliest due, so that a long step interleaves the timers
  // as their moments fall; timers subscribed by a handler wait for their own period.
  while (true) {
    const std::shared_ptr<detail::TimerNode>* next = nullptr;
    for (const auto& t : timers_) {
      if (t->Expired() || t->Due() > now) continue;
      if (!next || t->Due() < (*next)->Due() || (t->Due() == (*next)->Due() && t->sequence < (*next)->sequence))
        next = &t;
    }
    if (!next) break;
    // Held, so that the handler may dispose its own subscription, or subscribe more, while it runs.
    const auto held = *next;
    const uint64_t tick = held->nextTick++;
    held->onTick(tick);
  }
}

size_t ReactiveTimers::ActiveCount() const {
  return static_cast<size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->Expired(); }));
}

Subscription Interval(double periodSeconds, std::function<void(uint64_t)> onTick) {
  return ReactiveTimers::For(Engine::Current()).Interval(periodSeconds, std::move(onTick));
}

}  // namespace procession
