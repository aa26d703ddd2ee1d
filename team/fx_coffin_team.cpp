/*
 * Stores each shared value, writes it to the leader and walks the current level's line-up to write
 * it to the members. The setters and members() share that walk, which also activates and
 * deactivates line-ups, so even asking for the members changes the scene. Without a run driver or
 * its level data the leader and coffin are still written, but no member is.
 */
#include "team/fx_coffin_team.h"

#include "dance/fx_manager.h"

namespace procession {

template <class F>
void FXCoffinTeam::ForEachMember(F f) {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData) return;
  const std::string& levelName = fx->danceData->name;
  SceneObject* lineUp = nullptr;
  for (const auto& child : Owner().Children()) {
    const bool match = child->Name() == levelName;
    child->SetActive(match);
    if (match) lineUp = child.get();  // a later match replaces an earlier one
  }
  // With no child of that name, every child has been deactivated by this point.
  if (!lineUp) return;
  for (const auto& member : lineUp->Children()) {
    // Only direct children of the line-up are visited; those without an FXCharacter are passed
    // over.
    if (FXCharacter* character = member->GetComponent<FXCharacter>()) f(*character);
  }
}

std::vector<FXCharacter*> FXCoffinTeam::members() {
  std::vector<FXCharacter*> list;
  ForEachMember([&list](FXCharacter& c) { list.push_back(&c); });
  return list;
}

void FXCoffinTeam::SetDance(int dance) {
  dance_ = dance;
  if (leader) leader->SetDance(dance_);
  ForEachMember([this](FXCharacter& c) { c.SetDance(dance_); });
}

void FXCoffinTeam::SetDancePercent(float percent) {
  dancePercent_ = percent;
  if (leader) leader->SetDancePercent(dancePercent_);
  ForEachMember([this](FXCharacter& c) { c.SetDancePercent(dancePercent_); });
}

void FXCoffinTeam::SetDanceSpeed(float speed) {
  danceSpeed_ = speed;
  if (leader) leader->SetDanceSpeed(danceSpeed_);
  ForEachMember([this](FXCharacter& c) { c.SetDanceSpeed(danceSpeed_); });
}

void FXCoffinTeam::SetDanceAndSpeed(int dance, float speed) {
  dance_ = dance;
  danceSpeed_ = speed;
  if (leader) {
    leader->SetDance(dance_);
    leader->SetDanceSpeed(danceSpeed_);
  }
  ForEachMember([this](FXCharacter& c) {
    c.SetDance(dance_);
    c.SetDanceSpeed(danceSpeed_);
  });
}

void FXCoffinTeam::SetWalk(int walk) {
  walk_ = walk;
  if (leader) leader->SetWalk(walk_);
  ForEachMember([this](FXCharacter& c) { c.SetWalk(walk_); });
}

void FXCoffinTeam::SetFallen(bool fallen) {
  fallen_ = fallen;
  ForEachMember([this](FXCharacter& c) { c.SetEnableRagdoll(fallen_); });
  if (leader) leader->SetEnableRagdoll(fallen_);
  // The coffin takes the opposite flag: a fall makes it non-kinematic, which in turn switches on
  // the ragdoll of the body lying in it.
  if (coffin) coffin->SetIsKinematic(!fallen_);
}

void FXCoffinTeam::OnFirstFrame() {
  // Offsets are drawn once, for the line-up active now; the leader keeps its authored default.
  for (FXCharacter* member : members()) {
    const float r = Random::Value();
    // A draw of 0.75 with a maximum of 0.2 gives 0.2 * 0.5 = 0.1; a draw of 0.5 gives no offset.
    member->SetCycleOffset(maxCycleOffset * ((r - 0.5f) * 2));
  }
}

}  // namespace procession
