#pragma once
// The installed backend of a device or vendor service: made by `make` on first use, replaceable by
// tests and by other backends. Internal to the platform layer.
#include <memory>
#include <utility>

namespace procession::detail {

template <class T, std::shared_ptr<T> (*kMake)()>
struct ServiceSlot {
  static T& Current() {
    auto& slot = Slot();
    if (!slot) slot = kMake();
    return *slot;
  }
  // Installs `next` (nullptr: a fresh default on next use) and returns the one it replaces.
  static std::shared_ptr<T> Set(std::shared_ptr<T> next) {
    auto previous = std::move(Slot());
    Slot() = std::move(next);
    return previous;
  }

 private:
  static std::shared_ptr<T>& Slot() {
    static std::shared_ptr<T> slot;
    return slot;
  }
};

}  // namespace procession::detail
