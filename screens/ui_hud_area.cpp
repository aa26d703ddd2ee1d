/*
 * Spawns one floating number per call: UIGame maps the world point, the type picks the template,
 * and the copy is filled in, placed and started.
 */
#include "screens/ui_hud_area.h"

#include "platform/canvas/ui.h"
#include "screens/ui_game.h"
#include "screens/ui_hud_item.h"

namespace procession {

void UIHudArea::Add(int value, Vec2 world, Type type) {
  UIGame* game = UIGame::instance.Get();
  if (!game) return;
  const Vec2 canvas = game->WorldToCanvas({world.x, world.y, 0});
  const PrefabInfo* info = nullptr;
  for (const PrefabInfo& p : prefabInfos)
    if (p.type == type) {
      info = &p;
      break;
    }
  // Only the first entry of the type counts: if its prefab is empty, nothing shows even when a
  // later entry has one.
  if (!info || !info->prefab) return;
  SceneObject& copy = Owner().GetEngine().Instantiate(*info->prefab, &Owner());
  copy.SetActive(true);
  UIHudItem* item = copy.GetComponent<UIHudItem>();
  if (!item) {
    Log::Error("UIHudArea on " + Owner().Name() + ": the template " + info->prefab->Name() + " carries no UIHudItem");
    // Only a UIHudItem ends the copy's life, so one without it would stay on screen.
    copy.GetEngine().Destroy(copy);
    return;
  }
  item->SetPoint(value);
  if (LayoutRect* rect = copy.GetComponent<LayoutRect>()) rect->SetAnchoredPosition(canvas);
  item->In();
}

}  // namespace procession
