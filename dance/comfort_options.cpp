#include "dance/comfort_options.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {

namespace {

// A value in [0, last], or 0 with one warning for each bad value.
int ReadRange(const char* key, int last) {
  const int value = Settings::GetInt(key, 0);
  if (value >= 0 && value <= last) return value;
  static std::set<std::pair<std::string, int>> told;  // read on every beat: each bad value is told once
  if (told.emplace(key, value).second)
    Log::Warning(std::string("settings: '") + key + "' is " + std::to_string(value) + ", expected 0 " +
                 (last == 1 ? "or 1" : "to " + std::to_string(last)) + "; using 0");
  return 0;
}

// ReadRange's answer kept until the settings change: the marker style is read by every marker and
// button on every frame, and the store's revision says when a lookup could answer differently.
struct CachedRange {
  const char* key;
  int last;
  uint64_t revision = 0;
  int value = 0;
  bool read = false;

  int Get() {
    const uint64_t now = Settings::Revision();
    if (!read || revision != now) {
      value = ReadRange(key, last);
      revision = now;
      read = true;
    }
    return value;
  }
};

}  // namespace

bool ComfortOptions::ReduceFlashing() { return ReadRange(kReduceFlashingKey, 1) == 1; }

bool ComfortOptions::ReduceMotion() { return ReadRange(kReduceMotionKey, 1) == 1; }

int ComfortOptions::MarkerStyle() {
  static CachedRange cache{kMarkerStyleKey, kMarkerStyleCount - 1};
  return cache.Get();
}

}  // namespace procession
