#pragma once
// The canvas singleton: the five pages and the game page's widgets that other components reach
// through it, the pages' starting state, the start of a chosen level, the two dance-button
// delegates the run driver subscribes to, and the mapping of world positions onto the canvas.
#include <memory>

#include "dance/dance_data.h"
#include "dance/ui_combo.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_grade.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "screens/ui_page.h"

namespace procession {

class UIGame : public Component {
 public:
  // No arguments, no result; handlers run in the order they were added.
  using SimpleButtonDelegate = Delegate<>;

  // The live instance: the last one created; empty once it is destroyed.
  static inline Ref<UIGame> instance;

  Ref<UIPage> pageMenu;
  Ref<UIPage> pageLevel;
  Ref<UIPage> pageGame;
  Ref<UIPage> pageSuccess;
  Ref<UIPage> pageFailed;
  Ref<UICombo> combo;
  Ref<UIDanceButtonArea> areaDanceButton;
  Ref<UIGrade> grade;

  // Carried for the dance buttons; this component never raises them itself.
  SimpleButtonDelegate OnDanceButtonL;
  SimpleButtonDelegate OnDanceButtonR;

  // Starts the level and brings the game page in once more, so its delay and camera count from here.
  void OnStartLevel(const std::shared_ptr<DanceData>& data);
  // The position of `world`, seen through the main camera, relative to the canvas centre in canvas
  // units: the anchored position of a child anchored at the centre.
  Vec2 WorldToCanvas(Vec3 world) const;

  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace procession
