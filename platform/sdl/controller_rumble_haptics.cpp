// Haptics on desktop through SDL2 game controller rumble.
#include <SDL.h>

#include "platform/sdl/controller_rumble_haptics.h"

namespace procession {

namespace {

// Turns haptic calls into rumbles of fixed strength and length on an SDL game controller. Each
// trigger goes through Play, which starts the controller subsystem if needed, looks for a pad and
// sends one rumble, or does nothing when either is lacking. Setup and prepare only start the
// subsystem; a pad is first opened by a trigger. After a release, a later trigger starts
// everything again.
struct Rumble {
  Uint16 low, high;  // motor strengths
  Uint32 ms;
};
constexpr Rumble kSelection{0x0c00, 0x2000, 15};
constexpr Rumble kLight{0x1800, 0x4000, 25};
constexpr Rumble kMedium{0x4000, 0x8000, 35};
constexpr Rumble kHeavy{0x9000, 0xffff, 50};
constexpr Rumble kSuccess{0x3000, 0x6000, 60};
constexpr Rumble kWarning{0x6000, 0x9000, 90};
constexpr Rumble kError{0xa000, 0xffff, 120};

class ControllerRumbleHaptics final : public HapticsPlugin {
 public:
  ~ControllerRumbleHaptics() override { Release(); }
  void SetupHapticGenerators() override { Init(); }
  void PrepareHapticEngine() override { Init(); }
  void TriggerImpactLight() override { Play(kLight); }
  void TriggerImpactMedium() override { Play(kMedium); }
  void TriggerImpactHeavy() override { Play(kHeavy); }
  void TriggerNotificationSuccess() override { Play(kSuccess); }
  void TriggerNotificationWarning() override { Play(kWarning); }
  void TriggerNotificationError() override { Play(kError); }
  void TriggerSelectionChange() override { Play(kSelection); }
  void ReleaseHapticGenerators() override { Release(); }

 private:
  bool Init() {
    if (initialised_) return true;
    // A failure is remembered, even across Release, so SDL is not asked again on every trigger.
    if (failed_) return false;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      failed_ = true;  // no controller support here: every operation stays silent
      return false;
    }
    initialised_ = true;
    return true;
  }

  void Release() {
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    // SDL counts subsystem starts, so this must match the one successful Init; the flag keeps a
    // second Release, such as the destructor's, from giving back another user's start.
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialised_ = false;
  }

  // The first attached controller that can rumble, kept open while it stays attached.
  SDL_GameController* Controller() {
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return controller_;
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    // Refreshes SDL's view of the attached devices before they are counted.
    SDL_GameControllerUpdate();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (!c) continue;
      if (SDL_GameControllerHasRumble(c)) {
        controller_ = c;
        break;
      }
      // A pad that cannot rumble is closed at once, so only the chosen handle stays open.
      SDL_GameControllerClose(c);
    }
    return controller_;
  }

  void Play(const Rumble& r) {
    if (!Init()) return;
    // SDL replaces a rumble still running, so a light impact cuts short a 120 ms error rumble.
    if (SDL_GameController* c = Controller()) SDL_GameControllerRumble(c, r.low, r.high, r.ms);
  }

  SDL_GameController* controller_ = nullptr;
  bool initialised_ = false;
  bool failed_ = false;
};

}  // namespace

std::shared_ptr<HapticsPlugin> MakeControllerRumbleHaptics() { return std::make_shared<ControllerRumbleHaptics>(); }

}  // namespace procession
