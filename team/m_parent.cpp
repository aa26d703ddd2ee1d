/*
 * Turns a requested mode into constraint weights: the update copies the sources, weights them by
 * position, hands the list back and returns to idle.
 */
#include "team/m_parent.h"

#include <vector>

#include "platform/motion/animation.h"

namespace procession {

void mParent::OnFirstFrame() {
  m_Mode_ = Mode::Ground;
  Log::Info("ground");
}

void mParent::hand() {
  m_Mode_ = Mode::Hand;
  Log::Info("hand");
}

void mParent::back() {
  m_Mode_ = Mode::Back;
  Log::Info("back");
}

void mParent::Update() {
  if (m_Mode_ == Mode::Idle) return;
  MultiParentConstraint* constraint = mParentCon ? mParentCon->GetComponent<MultiParentConstraint>() : nullptr;
  if (constraint) {
    std::vector<MultiParentConstraint::Source> sources = constraint->Sources();
    const Mode modes[] = {Mode::Ground, Mode::Hand, Mode::Back};
    // Source i answers to modes[i], so a pending Hand gives the first three sources weights 0, 1,
    // 0; a fourth source would keep its weight.
    for (size_t i = 0; i < sources.size() && i < 3; ++i) sources[i].weight = m_Mode_ == modes[i] ? 1.0f : 0.0f;
    constraint->SetSources(std::move(sources));
  }
  m_Mode_ = Mode::Idle;
}

}  // namespace procession
