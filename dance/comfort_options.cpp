#include "dance/comfort_options.h"

#include <set>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {

namespace {

bool ReadSwitch(const char* key) {
  const int value = Settings::GetInt(key, 0);
  if (value == 0 || value == 1) return value == 1;
  static std::set<std::pair<std::string, int>> told;  // read on every beat: each bad value is told once
  if (told.emplace(key, value).second)
    Log::Warning(std::string("settings: '") + key + "' is " + std::to_string(value) + ", expected 0 or 1; using 0");
  return false;
}

}  // namespace

bool ComfortOptions::ReduceFlashing() { return ReadSwitch(kReduceFlashingKey); }

}  // namespace procession
