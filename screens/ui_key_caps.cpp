// Contents: UIKeyCaps, the caps' names from the bindings and their rounded layout.
#include "screens/ui_key_caps.h"

#include <algorithm>

#include "platform/io/localisation.h"
#include "platform/io/settings.h"

namespace procession {

// Slots that hold 0 are passed over: with KeyLeft1 unbound, the cap shows KeyLeft2. If no slot
// holds a key, the name for code 0 is returned.
std::string UIKeyCaps::NameFor(GameAction action, bool pad) {
  for (const BindingSlot& slot : GameActionMap::Slots()) {
    if (slot.action != action || slot.pad != pad) continue;
    if (const int code = GameActionMap::Code(slot); code != 0) return GameActionMap::ShownKeyName(code);
  }
  return GameActionMap::ShownKeyName(0);
}

// A key that belongs to neither device leaves the caps as they are.
void UIKeyCaps::OnKeyDown(int key) {
  if (GameActionMap::NamesKey(key, true))
    pad_ = true;
  else if (GameActionMap::NamesKey(key, false))
    pad_ = false;
}

void UIKeyCaps::Update() {
  // The cap count is part of the snapshot, so a cap added later gets its name at the next update.
  const ReadUnder now{Settings::Revision(), Localisation::CurrentRevision(), pad_, caps.size()};
  if (read_ == now) return;
  read_ = now;
  Refresh();
}

void UIKeyCaps::Refresh() {
  for (Cap& cap : caps) {
    TextLabel* label = cap.name.Get();
    if (!label) continue;
    const std::string name = NameFor(cap.action, pad_);
    if (name == cap.shown) continue;
    cap.shown = name;
    label->SetText(name);
    // Letters, not bytes: a translated name is mostly two-byte letters.
    const auto letters = std::count_if(name.begin(), name.end(), [](char c) { return (c & 0xC0) != 0x80; });
    // With the default sizes, five letters give 34 + 19 * 5 = 129, while one letter gives 53 and
    // is raised to 64. minWidth must not exceed maxWidth, or the clamp is undefined.
    const float width = std::clamp(padding + charWidth * static_cast<float>(letters), minWidth, maxWidth);
    Lay(cap, width, radius);
  }
}

void UIKeyCaps::Lay(Cap& cap, float width, float radius) {
  LayoutRect* box = cap.box.Get();
  if (!box) return;
  const float height = box->SizeDelta().y;
  // Held to half the shorter side, so the body sizes below never turn negative for a box of
  // positive size.
  const float r = std::min(radius, std::min(width, height) / 2);
  box->SetSizeDelta({width, height});
  if (TextLabel* label = cap.name.Get())
    if (LayoutRect* rect = label->GetComponent<LayoutRect>()) rect->SetSizeDelta({width, height});
  if (LayoutRect* wide = cap.wide.Get()) wide->SetSizeDelta({width, height - 2 * r});
  if (LayoutRect* tall = cap.tall.Get()) tall->SetSizeDelta({width - 2 * r, height});
  // Corner centres sit one radius in from the edges: a 64 by 40 box with radius 12 puts them at 20
  // across and 8 up or down.
  const float x = width / 2 - r, y = height / 2 - r;
  const Vec2 at[4] = {{-x, y}, {x, y}, {-x, -y}, {x, -y}};
  for (int i = 0; i < 4; ++i) {
    if (LayoutRect* corner = cap.corner[i].Get()) {
      corner->SetSizeDelta({2 * r, 2 * r});
      corner->SetAnchoredPosition(at[i]);
    }
  }
}

}  // namespace procession
