#include "platform/haptics.h"

namespace procession {

namespace {
std::shared_ptr<HapticsPlugin>& Installed() {
  static std::shared_ptr<HapticsPlugin> plugin;
  return plugin;
}
}  // namespace

HapticsPlugin& CurrentHapticsPlugin() {
  auto& plugin = Installed();
  if (!plugin) plugin = MakeControllerRumbleHaptics();
  return *plugin;
}

std::shared_ptr<HapticsPlugin> SetHapticsPlugin(std::shared_ptr<HapticsPlugin> plugin) {
  auto previous = std::move(Installed());
  Installed() = std::move(plugin);
  return previous;
}

}  // namespace procession
