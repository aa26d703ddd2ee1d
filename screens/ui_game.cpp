/*
 * Decides which canvas page is up and maps world points onto the canvas. The first frame leaves
 * only the menu showing, and a chosen level then swaps the level page for the game page. Every
 * page reference may be empty and is then skipped.
 */
#include "screens/ui_game.h"

#include "dance/game_manager.h"
#include "platform/canvas/ui.h"
#include "screens/camera_manager.h"

namespace procession {

void UIGame::OnCreate() { instance = Ref<UIGame>(this); }

void UIGame::OnFirstFrame() {
  for (UIPage* page : {pageGame.Get(), pageLevel.Get(), pageSuccess.Get(), pageFailed.Get()}) {
    if (page) page->Owner().SetActive(false);
  }
  if (pageMenu) pageMenu->In();
  if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetMode(Canvas::RenderMode::CameraSpace);
  // The menu keeps its authored scale; the others may have been scaled away while authoring.
  for (UIPage* page : {pageGame.Get(), pageLevel.Get(), pageSuccess.Get(), pageFailed.Get()}) {
    if (page) page->Owner().SetLocalScale({1, 1, 1});
  }
}

void UIGame::OnStartLevel(const std::shared_ptr<DanceData>& data) {
  // The run is started before the pages change, so the game page comes in with the level already
  // handed over.
  if (GameManager::instance) GameManager::instance->StartGame(data);
  if (pageLevel) pageLevel->Out();
  if (pageGame) pageGame->In();
}

Vec2 UIGame::WorldToCanvas(Vec3 world) const {
  Camera* camera = CameraManager::instance ? CameraManager::instance->main.Get() : nullptr;
  const LayoutRect* rect = GetComponent<LayoutRect>();
  // Without a camera or rectangle the result is (0, 0), which a caller can't tell from a point at
  // the canvas centre.
  if (!camera || !rect) return {};
  return camera->WorldToCanvasPoint(world, rect->Size());
}

}  // namespace procession
