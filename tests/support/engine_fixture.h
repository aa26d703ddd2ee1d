#pragma once
// An engine with probe components whose life calls land in one journal, for the engine's tests.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace procession::testing {

// Every life call lands in one shared journal as "name:call".
inline std::vector<std::string>* journal = nullptr;

class Probe : public Component {
 public:
  std::string tag = "probe";
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void Update() override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void Note(const char* what) {
    if (journal) journal->push_back(tag + ":" + what);
  }
};

// A component without an Update of its own is never put in the update list.
class Quiet : public Component {
 public:
  int created = 0;
  void OnCreate() override { ++created; }
};

class EngineFixture : public ::testing::Test {
 public:
  void SetUp() override { journal = &log; }
  void TearDown() override { journal = nullptr; }
  Probe& AddProbe(SceneObject& o, std::string tag) {
    Engine::BuildScope scope(o.GetEngine());  // the tag is set before the creation call
    auto& p = o.AddComponent<Probe>();
    p.tag = std::move(tag);
    return p;
  }
  std::vector<std::string> Take() {
    auto out = log;
    log.clear();
    return out;
  }
  Engine engine;
  std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

}  // namespace procession::testing
