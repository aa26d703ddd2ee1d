/*
 * Swaps a recording haptics plugin in for the length of a test and sends pointer events straight
 * to the router, with times the test picks instead of engine time. Make adds the button type under
 * test and listens to its events. Each event passes through Note, which first moves the recorded
 * haptic calls into the journal, so both kinds end up in the order they happened.
 */
#pragma once
// A button object in the middle of a canvas with an input router; every inspector event and haptic
// call of the button goes to one journal, so their order shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/services/haptics.h"
#include "services/haptic_center.h"
#include "support/sound_fixture.h"

namespace procession::testing {

using Calls = std::vector<std::string>;

class UIButtonFixture : public SoundFixture {
 protected:
  // haptics_ is declared before previous_, so the recorder already exists when this swap runs.
  // Keep that order; the destructor hands the old plugin back.
  UIButtonFixture() : previous_(SetHapticsPlugin(haptics_)) {
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    router = &canvas.AddComponent<InputRouter>();
    buttonObject = &engine.CreateObject("Button", &canvas);
    buttonObject->AddComponent<LayoutRect>().SetSizeDelta({200, 100});
    HapticCenter::Instance();  // made and prepared before the journal starts
    haptics_->calls.clear();
  }
  ~UIButtonFixture() override { SetHapticsPlugin(previous_); }

  template <class T>
  T& Make() {
    T& b = buttonObject->AddComponent<T>();
    Watch(b.PointerEnter, "enter");
    Watch(b.PointerExit, "exit");
    Watch(b.PointerDown, "down");
    Watch(b.PointerUp, "up");
    Watch(b.PointerClick, "click");
    Watch(b.PointerClickDouble, "double");
    Watch(b.PointerMove, "move");
    return b;
  }
  void Watch(InspectorEvent& e, std::string name) {
    // The name is captured by copy because the parameter is gone once Watch returns.
    e.AddListener([this, name] { Note(name); });
  }
  // Haptic calls made after the last event stay in the recorder, so a test that expects them must
  // call FlushHaptics before reading the journal.
  void Note(const std::string& what) {
    FlushHaptics();
    journal.push_back(what);
  }
  void FlushHaptics() {
    for (const auto& call : haptics_->calls) journal.push_back("haptic " + call);
    haptics_->calls.clear();
  }
  void Post(InputEvent::Kind kind, double time, Vec2 at = {0, 0}) {
    InputEvent e;
    e.kind = kind;
    e.time = time;
    e.position = at;
    // One fixed id makes a press and its release belong to the same pointer.
    e.pointerId = 1;
    router->Route(e);
  }
  // The release follows 0.02 s after the press: Click(1.0) is down at 1.0 and up at 1.02. Allow
  // for that when spacing two clicks.
  void Click(double time) {
    Post(InputEvent::Kind::PointerDown, time);
    Post(InputEvent::Kind::PointerUp, time + 0.02);
  }
  size_t SoundsTaken() const { return center->AudioUnits().size(); }

  std::shared_ptr<RecordingHaptics> haptics_ = std::make_shared<RecordingHaptics>();
  std::shared_ptr<HapticsPlugin> previous_;
  InputRouter* router = nullptr;
  SceneObject* buttonObject = nullptr;
  Calls journal;
};

}  // namespace procession::testing
