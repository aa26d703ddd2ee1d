#pragma once
// The bearer team's root: holds the values shared by the whole team and passes every write on to
// the leader and to the members. The members are not a fixed list: they are the characters under
// the line-up (a child object) named after the level the dance run driver holds, looked up anew on
// every use, so a change of level switches the line-up at the next write. The team needs the
// driver and its level whenever it looks its members up.
#include <vector>

#include "platform/core/engine.h"
#include "team/fx_character.h"
#include "team/fx_coffin.h"

namespace procession {

class FXCoffinTeam : public Component {
 public:
  Ref<FXCharacter> leader;  // always driven, never one of the members
  Ref<FXCoffin> coffin;
  float maxCycleOffset = 0;  // members get offsets in [-max, +max] on the first frame

  // No write compares with the old value; each re-evaluates the line-ups.
  int Dance() const { return dance_; }
  void SetDance(int dance);
  // Stored as written; each character clamps its own copy.
  float DancePercent() const { return dancePercent_; }
  void SetDancePercent(float percent);
  float DanceSpeed() const { return danceSpeed_; }
  void SetDanceSpeed(float speed);
  // SetDance and SetDanceSpeed in one walk of the line-ups.
  void SetDanceAndSpeed(int dance, float speed);
  int Walk() const { return walk_; }
  void SetWalk(int walk);
  // True turns every member's and the leader's ragdoll on and lets the coffin fall; false reverses it.
  bool Fallen() const { return fallen_; }
  void SetFallen(bool fallen);

  // The members of the line-up named after the driver's current level, in child order. Activates
  // that line-up and deactivates every other child. A new list on every read.
  std::vector<FXCharacter*> members();

  void OnFirstFrame() override;

 private:
  // The walk behind members(), calling `f` with each member; allocates nothing.
  template <class F>
  void ForEachMember(F f);

  int dance_ = 0;
  float dancePercent_ = 1;
  float danceSpeed_ = 1;
  int walk_ = 0;
  bool fallen_ = false;
};

}  // namespace procession
