#include "platform/services/haptics.h"

#include "platform/services/internal/service_slot.h"

namespace procession {

namespace {
using Maker = std::shared_ptr<HapticsPlugin> (*)();
Maker& DefaultMaker() {
  static Maker make = nullptr;
  return make;
}
// The default maker's plugin, or, without one, a plugin whose every operation does nothing.
std::shared_ptr<HapticsPlugin> MakeDefaultHapticsPlugin() {
  auto plugin = DefaultMaker() ? DefaultMaker()() : nullptr;
  return plugin ? plugin : std::make_shared<HapticsPlugin>();
}
using Slot = detail::ServiceSlot<HapticsPlugin, &MakeDefaultHapticsPlugin>;
}  // namespace

HapticsPlugin& CurrentHapticsPlugin() { return Slot::Current(); }

void SetDefaultHapticsPlugin(std::shared_ptr<HapticsPlugin> (*make)()) { DefaultMaker() = make; }

std::shared_ptr<HapticsPlugin> SetHapticsPlugin(std::shared_ptr<HapticsPlugin> plugin) {
  return Slot::Set(std::move(plugin));
}

}  // namespace procession
