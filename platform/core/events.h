#pragma once
// Callbacks: events bound by a scene's author and delegates wired in code.
//
// Contents: InspectorEvent (no-argument listeners, skipped once their target is gone), Delegate
// (a multicast callback with handles).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/ref.h"

namespace procession {

// An event whose listeners are bound by the scene's author. Raising it calls each listener in
// the order bound, with no arguments. A listener bound to a target is skipped once the target is
// destroyed, and copying the event with its object remaps the target like any reference.
class InspectorEvent {
 public:
  void AddListener(std::function<void()> call) { listeners_.push_back({nullptr, nullptr, std::move(call)}); }
  template <class T, class F>
  void AddListener(Ref<T> target, F call) {
    listeners_.push_back({Ref<Object>(target.Get()),
                          [c = std::move(call)](Object& o) {
                            if (auto* t = dynamic_cast<T*>(&o)) c(*t);
                          },
                          nullptr});
  }
  template <class T>
  void AddListener(T& target, void (T::*method)()) {
    AddListener(Ref<T>(&target), [method](T& t) { (t.*method)(); });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Invoke() const;

 private:
  struct Listener {
    Ref<Object> target;
    std::function<void(Object&)> targetedCall;
    std::function<void()> plainCall;
  };
  std::vector<Listener> listeners_;
};

// A code-wired multicast callback. Handlers run in the order added; a handler added or removed
// while the delegate runs takes effect from the next call.
template <class... Args>
class Delegate {
 public:
  using Handle = uint64_t;
  Handle Add(std::function<void(Args...)> f) {
    handlers_.push_back({++next_, std::move(f)});
    return next_;
  }
  void Remove(Handle h) {
    std::erase_if(handlers_, [h](const Entry& e) { return e.handle == h; });
  }
  void Clear() { handlers_.clear(); }
  bool Empty() const { return handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }
  void operator()(Args... args) const {
    auto copy = handlers_;
    for (auto& e : copy) e.f(args...);
  }

 private:
  struct Entry {
    Handle handle;
    std::function<void(Args...)> f;
  };
  std::vector<Entry> handlers_;
  Handle next_ = 0;
};

}  // namespace procession
