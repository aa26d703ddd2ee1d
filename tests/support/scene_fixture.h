#pragma once
// A registered scene on an engine of its own, for the tests that play the game's scenes: a null
// audio output, and a settings store of the fixture's own, current while the engine lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/scenes.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"

namespace procession::testing {

class SceneFixture : public ::testing::Test {
 protected:
  // The settings stay in memory, or with a `filePrefix` go to a fresh folder of this test's own in the
  // temporary folder ("<prefix>-<seed>-<test>/settings.json", with the scores file beside it), removed
  // before and after.
  explicit SceneFixture(const std::string& filePrefix = "")
      : file_(filePrefix.empty()
                  ? std::filesystem::path()
                  : std::filesystem::temp_directory_path() /
                        (filePrefix + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                        "settings.json") {
    audio_.OpenNullOutput(engine);
    RegisterScenes(engine);
  }

  // The settings file; empty when the settings are kept in memory.
  const std::filesystem::path& SettingsFile() const { return file_.path; }

  // The loaded scene's root named "Canvas"; null when it has none.
  SceneObject* Canvas() const {
    for (const auto& root : engine.Roots())
      if (root->Name() == "Canvas") return root.get();
    return nullptr;
  }

  // A press and release of the pointer at the centre of the element at `path` below the canvas.
  void Click(const std::string& path) {
    SceneObject* canvas = Canvas();
    const SceneObject* target = canvas ? canvas->FindChild(path) : nullptr;
    ASSERT_NE(target, nullptr) << path;
    InputEvent event;
    event.time = engine.RealNow();
    event.position = main_scene::CanvasPosition(*target);
    engine.PostInput(event);
    event.kind = InputEvent::Kind::PointerUp;
    engine.PostInput(event);
  }

 private:
  // Declared first so that it goes last: the file is removed once nothing can write it again.
  struct FreshFile {
    explicit FreshFile(std::filesystem::path p) : path(std::move(p)) {
      Remove();
      std::error_code ignored;
      if (!path.empty()) std::filesystem::create_directories(path.parent_path(), ignored);
    }
    ~FreshFile() { Remove(); }
    // The whole folder goes: it is this test's own, named after it.
    void Remove() const {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path.parent_path(), ignored);
    }
    std::filesystem::path path;
  };
  // The store is current until the engine and its scene are gone.
  struct CurrentStore {
    explicit CurrentStore(SettingsStore& store) { Settings::SetCurrent(&store); }
    ~CurrentStore() { Settings::SetCurrent(nullptr); }
  };
  FreshFile file_;
  SettingsStore store_{file_.path};
  CurrentStore current_{store_};

 protected:
  Engine engine;

 private:
  AudioSystem audio_;
};

}  // namespace procession::testing
