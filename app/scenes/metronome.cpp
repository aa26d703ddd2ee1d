/*
 * Registers a scene with one object whose routine starts on enable, then logs a numbered line and
 * plays a tick on each beat.
 */
#include "app/scenes/metronome.h"

#include <cstdio>

#include "sound/audio_center.h"

namespace procession {
namespace {

class Metronome : public Component {
 public:
  float beatTime = 0.5f;

  void OnEnable() override { StartRoutine("Tick", Tick()); }

 private:
  Routine Tick() {
    for (int beat = 1;; ++beat) {
      // The wait comes first, so beat 1 falls one beatTime after the start, not at it.
      co_await WaitSeconds(beatTime);
      char line[64];
      std::snprintf(line, sizeof line, "beat %d at %.4f s", beat, Time::Now());
      Log::Info(line);
      if (AudioCenter* center = AudioCenter::Instance()) center->Play("Tick");
    }
  }
};

}  // namespace

void RegisterMetronome(Engine& engine) {
  engine.RegisterScene("metronome", [](Engine& e) {
    auto& o = e.CreateObject("Metronome");
    o.AddComponent<Metronome>();
  });
}

}  // namespace procession
