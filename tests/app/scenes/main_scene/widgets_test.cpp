// The scene's texts come through the localisation tables.
#include <gtest/gtest.h>

#include <functional>

#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

using MainSceneWidgets = testing::SceneFixture;

TEST_F(MainSceneWidgets, EveryCaptionOfTheScenesPagesIsTranslatedIntoARightToLeftTable) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  struct Restore {
    ~Restore() { Localisation::SetCurrent(nullptr); }
  } restore;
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

  const SceneObject* play = Canvas() ? Canvas()->FindChild("Page Menu/Play/Caption") : nullptr;
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetComponent<TextLabel>()->Text(), loc.Translate("Play"));
  EXPECT_NE(loc.Translate("Play"), "Play");
}

}  // namespace
}  // namespace procession
