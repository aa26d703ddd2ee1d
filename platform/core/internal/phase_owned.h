#pragma once
// The one T of an engine, owned by the engine's handler of one step phase: made on first use, it
// ends with the engine (or when the handler is replaced), and an engine built later at the same
// address gets a fresh one. Internal to the platform layer.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace procession::detail {

template <class T>
struct PhaseBinding {
  Engine* engine;
  std::weak_ptr<T> owned;
};
template <class T>
std::vector<PhaseBinding<T>>& PhaseBindings() {
  static std::vector<PhaseBinding<T>> bindings;
  return bindings;
}

// `make(engine)` gives a new T; `install(engine, t)` sets the phase handler that owns it.
template <class T, class Make, class Install>
std::shared_ptr<T> PhaseOwned(Engine& engine, Make make, Install install) {
  auto& bindings = PhaseBindings<T>();
  for (auto& b : bindings)
    if (b.engine == &engine)
      if (auto owned = b.owned.lock()) return owned;
  std::erase_if(bindings, [](const PhaseBinding<T>& b) { return b.owned.expired(); });
  std::shared_ptr<T> owned = make(engine);
  install(engine, owned);
  bindings.push_back({&engine, owned});
  return owned;
}

}  // namespace procession::detail
