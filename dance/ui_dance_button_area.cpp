#include "dance/ui_dance_button_area.h"

namespace procession {

void UIDanceButtonArea::GenTrailBeat(PosType pos, float travelled) {
  if (!trailBeatPrefab) return;
  // A side other than L or R leaves the marker unparented and without a button.
  LayoutRect* trail = pos == PosType::R ? trailR.Get() : pos == PosType::L ? trailL.Get() : nullptr;
  SceneObject& copy = Owner().GetEngine().Instantiate(*trailBeatPrefab, trail ? &trail->Owner() : nullptr);
  UITrailBeat* beat = copy.GetComponent<UITrailBeat>();
  if (!beat) return;
  beat->pos = pos;
  if (pos == PosType::R) beat->targetButton = buttonR;
  if (pos == PosType::L) beat->targetButton = buttonL;
  copy.SetLocalPosition({0, 0, 0});
  copy.SetLocalRotation(Quat());
  if (auto* rect = copy.GetComponent<LayoutRect>()) rect->SetAnchoredPosition({0, 0});
  beat->trailTime = trailTime;
  beat->speed = trailHeight / trailTime;
  beat->drawLead = markerDrawLead;
  if (travelled != 0) beat->StartTravelled(travelled);
  // Drawn ahead, or spawned late: it starts that far down its trail, and moves as any other.
  if (markerDrawLead != 0 || travelled != 0)
    if (auto* rect = copy.GetComponent<LayoutRect>())
      rect->SetAnchoredPosition({0, -beat->speed * (markerDrawLead + travelled)});
  trailBeats.push_back(beat->RecordOf<UITrailBeat>());
}

void UIDanceButtonArea::Beat() {
  if (buttonL) buttonL->Beat();
  if (buttonR) buttonR->Beat();
}

void UIDanceButtonArea::OnFirstFrame() {
  if (trailL) trailHeight = trailL->Size().y;
}

}  // namespace procession
