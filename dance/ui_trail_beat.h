#pragma once
// One beat marker on a trail. The area spawns it at the start of its trail; it travels towards its
// side's button, growing and changing colour by trail percent, and is judged while its trail
// percent lies strictly inside its button window. The area's list keeps the component as a
// record after the visual is destroyed (1 s after a hit, or once the trail percent passes 2); the
// record then stops updating and keeps its last values.
#include "dance/dance_sheet_data.h"
#include "platform/canvas/color_gradient.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class UIDanceButton;

class UITrailBeat : public Component {
 public:
  using PosType = DanceSheetData::Beat::PosType;

  // Authored on the template.
  ColorGradient gradient;        // circle colour by trail percent
  ValueCurve sizeCurve;          // circle scale by trail percent
  Vec2 buttonRange{0.9f, 1.1f};  // the button window in trail percent; x < y
  Ref<ParticleSystem> spark;     // emits on a hit
  Ref<LayoutRect> circle;        // the visible circle; carries a UI image
  // A marker that passes its window unhit turns this colour and fades out over `missFade` trail
  // percent beyond the window, so only hits keep the gold of the button.
  Color missColor{0.55f, 0.55f, 0.58f, 1};
  float missFade = 0.25f;

  // Set by the area at spawn.
  float speed = 0;      // canvas units per second: trail height / travel time
  float trailTime = 1;  // seconds to travel one trail height (trail percent 1)
  // Seconds the marker is drawn ahead of where it is judged (the player's visual offset): its
  // place, colour and size are those of its trail percent that much later. 0 draws it where it is.
  float drawLead = 0;
  PosType pos = PosType::L;
  Ref<UIDanceButton> targetButton;

  float trailPercent = 0;  // time since spawn / trailTime

  // buttonRange.x < trailPercent < buttonRange.y.
  bool InRange() const;
  // Placement inside the window: 0 at its start, 1 at its centre, towards 2 at its end; 0 outside.
  float ButtonPercent() const;
  // Counts the hit once: sparks, fade out, pop, and the visual destroyed 1 s later.
  void Hit();
  // Starts the marker `seconds` along its travel, as if spawned that long ago; before its first
  // update only. Moves the timer and trail percent, not the visual (the area places that).
  void StartTravelled(float seconds);

  bool Hitted() const { return hitted_; }
  bool Missed() const { return missed_; }
  float TrailTimer() const { return trailTimer_; }

  void OnFirstFrame() override;
  void Update() override;

 private:
  // Found on the first frame, so that a frame's update looks nothing up.
  Ref<LayoutRect> rect_;
  Ref<UIImage> circleImage_;
  float trailTimer_ = 0;  // seconds of scaled time since spawn
  bool hitted_ = false;
  bool missed_ = false;
};

}  // namespace procession
