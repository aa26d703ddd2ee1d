#pragma once
// The two dance buttons, their two trails and every marker spawned in this scene. Markers are
// spawned by authored scene content, one call per marker with its side; the list only grows and
// keeps each marker as a readable record after its visual is gone, until the scene is loaded again.
#include <vector>

#include "dance/dance_sheet_data.h"
#include "dance/ui_dance_button.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UIDanceButtonArea : public Component {
 public:
  using PosType = DanceSheetData::Beat::PosType;

  Ref<UIDanceButton> buttonL;
  Ref<UIDanceButton> buttonR;
  Ref<LayoutRect> trailL;
  Ref<LayoutRect> trailR;
  // The marker template: an object with a UITrailBeat, a LayoutRect, a TweenAlpha and a TweenScale.
  Ref<SceneObject> trailBeatPrefab;
  std::vector<Record<UITrailBeat>> trailBeats;  // in spawn order
  float trailTime = 1;                          // travel time given to new markers, seconds
  float trailHeight = 0;                        // the left trail's height, taken on the first frame
  float markerDrawLead = 0;  // seconds new markers are drawn ahead of where they are judged (UITrailBeat)

  float TrailTime() const { return trailTime; }
  void SetTrailTime(float value) { trailTime = value; }

  // Spawns a marker at the start of the trail of `pos`, or `travelled` seconds down it (a marker
  // whose moment fell that long before the present step's).
  void GenTrailBeat(PosType pos, float travelled = 0);
  // Pulses both buttons, LEFT first.
  void Beat();

  void OnFirstFrame() override;
};

}  // namespace procession
