/*
 * Keeps one haptics plugin for the whole process and fills the slot when it is first asked for,
 * from the registered maker if there is one.
 */
#include "platform/haptics.h"

namespace procession {

namespace {
std::shared_ptr<HapticsPlugin>& Installed() {
  static std::shared_ptr<HapticsPlugin> plugin;
  return plugin;
}
using Maker = std::shared_ptr<HapticsPlugin> (*)();
Maker& DefaultMaker() {
  static Maker make = nullptr;
  return make;
}
}  // namespace

HapticsPlugin& CurrentHapticsPlugin() {
  auto& plugin = Installed();
  if (!plugin) plugin = DefaultMaker() ? DefaultMaker()() : nullptr;
  if (!plugin) plugin = std::make_shared<HapticsPlugin>();  // every operation does nothing
  return *plugin;
}

void SetDefaultHapticsPlugin(std::shared_ptr<HapticsPlugin> (*make)()) { DefaultMaker() = make; }

// Hands back the plugin that was installed, so a caller can restore it. Passing null empties the
// slot, and the next CurrentHapticsPlugin fills it again.
std::shared_ptr<HapticsPlugin> SetHapticsPlugin(std::shared_ptr<HapticsPlugin> plugin) {
  auto previous = std::move(Installed());
  Installed() = std::move(plugin);
  return previous;
}

}  // namespace procession
