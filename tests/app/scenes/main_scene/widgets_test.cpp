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

// A language chosen while the scene runs reaches every page at the next step, hidden pages too, and
// a right-to-left one mirrors them: the level entries' numbers move to the right-hand side.
TEST_F(MainSceneWidgets, ALanguageChosenLiveRetranslatesAndMirrorsEveryPage) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  Localisation::SetCurrent(&loc);
  struct Restore {
    ~Restore() { Localisation::SetCurrent(nullptr); }
  } restore;
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Step();
  const TextLabel* play = Canvas()->FindChild("Page Menu/Play/Caption")->GetComponent<TextLabel>();
  ASSERT_EQ(play->Text(), "Play");
  SceneObject* level = Canvas()->FindChild("Page Level");
  level->SetActive(true);  // its entries are made when it first comes in
  engine.Step();
  const LayoutRect* number = Canvas()->FindChild("Page Level/Entry 1/Number")->GetComponent<LayoutRect>();
  const float authored = number->AnchoredPosition().x;
  ASSERT_LT(authored, 0);
  level->SetActive(false);

  loc.SetLanguage("ar");
  engine.Step();
  EXPECT_EQ(play->Text(), loc.Translate("Play"));
  level->SetActive(true);
  engine.Step();
  EXPECT_EQ(Canvas()->FindChild("Page Level/Title")->GetComponent<TextLabel>()->Text(), loc.Translate("Level"));
  EXPECT_EQ(number->AnchoredPosition().x, -authored);
  loc.SetLanguage("en");
  engine.Step();
  EXPECT_EQ(number->AnchoredPosition().x, authored);
  EXPECT_EQ(play->Text(), "Play");
}

}  // namespace
}  // namespace procession
