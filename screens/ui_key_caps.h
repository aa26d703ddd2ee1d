#pragma once
// Key caps: small rounded boxes that name the keys an action is bound to now. Each cap follows the
// bindings (a key remapped on the options page shows at the next step) and the device last used:
// a gamepad button pressed switches every cap to the pad's buttons, a keyboard key back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "screens/game_action_map.h"

namespace procession {

class UIKeyCaps : public Component, public KeyHandler {
 public:
  // One cap: its action and the parts it is drawn from, laid out again whenever its name changes.
  struct Cap {
    GameAction action = GameAction::Left;
    Ref<TextLabel> name;
    Ref<LayoutRect> box;        // the cap's own rectangle; its height is kept, its width follows the name
    Ref<LayoutRect> wide;       // the body between the top and bottom rounded edges
    Ref<LayoutRect> tall;       // the body between the left and right rounded edges
    Ref<LayoutRect> corner[4];  // round corners: top left, top right, bottom left, bottom right
    std::string shown;          // the name the cap was last laid out for
  };
  std::vector<Cap> caps;
  float radius = 12;
  float minWidth = 64;
  float maxWidth = 300;
  float charWidth = 19;  // the width one character of the name takes, at the caps' font size
  float padding = 34;    // the space beside the name, both sides together

  // The name shown for `action`: the first slot of the device in use that binds a key.
  static std::string NameFor(GameAction action, bool pad);
  bool PadInUse() const { return pad_; }

  void Update() override;
  void OnKeyDown(int key) override;

 private:
  void Refresh();
  static void Lay(Cap& cap, float width, float radius);

  bool pad_ = false;
  // What the names were last read under: they change only with the bindings (the settings'
  // revision), the language's texts, the device in use and the caps themselves.
  struct ReadUnder {
    uint64_t settings = 0, texts = 0;
    bool pad = false;
    size_t caps = 0;
    bool operator==(const ReadUnder&) const = default;
  };
  std::optional<ReadUnder> read_;
};

}  // namespace procession
