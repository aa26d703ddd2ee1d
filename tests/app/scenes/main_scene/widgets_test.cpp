// The scene's texts come through the localisation tables.
#include <gtest/gtest.h>

#include <functional>

#include "app/scenes.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/localisation.h"
#include "platform/settings.h"

namespace procession {
namespace {

TEST(MainSceneWidgets, EveryCaptionOfTheScenesPagesIsTranslatedIntoARightToLeftTable) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  SettingsStore store("");
  Settings::SetCurrent(&store);
  struct Restore {
    ~Restore() {
      Localisation::SetCurrent(nullptr);
      Settings::SetCurrent(nullptr);
    }
  } restore;
  Engine engine;
  AudioSystem audio;
  audio.OpenNullOutput(engine);
  RegisterScenes(engine);
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));

  Localisation english;
  english.LoadFolder(AssetPath("localisation"));
  int labels = 0;
  std::function<void(const SceneObject&)> visit = [&](const SceneObject& o) {
    if (const TextLabel* label = o.GetComponent<TextLabel>()) {
      // No caption shows an English term as it stands: each is the Hebrew table's text.
      EXPECT_FALSE(english.HasTerm(label->Text()) && label->Text() != loc.Translate(label->Text()))
          << o.Name() << ": '" << label->Text() << "'";
      ++labels;
    }
    for (const auto& child : o.Children()) visit(*child);
  };
  for (const auto& root : engine.Roots()) visit(*root);
  EXPECT_GT(labels, 10);

  const SceneObject* play = nullptr;
  for (const auto& root : engine.Roots())
    if (root->Name() == "Canvas") play = root->FindChild("Page Menu/Play/Caption");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetComponent<TextLabel>()->Text(), loc.Translate("Play"));
  EXPECT_NE(loc.Translate("Play"), "Play");
}

}  // namespace
}  // namespace procession
