// The scene's texts come through the localisation tables.
#include <gtest/gtest.h>

#include <functional>

#include "platform/canvas/pointer.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "screens/ui_game.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

using MainSceneWidgets = testing::SceneFixture;

// Loads the main scene with the Hebrew table current and walks the object tree from each root,
// looking for captions left in English. The language has to be current before the load, since the
// captions are looked at straight afterwards.
TEST_F(MainSceneWidgets, EveryCaptionOfTheScenesPagesIsTranslatedIntoARightToLeftTable) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  // Declared after loc and so destroyed before it, which clears the current pointer while loc
  // still exists, even when an ASSERT returns early.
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
  // Without a minimum count, a walk that met no labels would pass.
  EXPECT_GT(labels, 10);

  const SceneObject* play = Canvas() ? Canvas()->FindChild("Page Menu/Play/Caption") : nullptr;
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetComponent<TextLabel>()->Text(), loc.Translate("Play"));
  // Rules out a match above in which both sides are the untranslated word.
  EXPECT_NE(loc.Translate("Play"), "Play");
}

// In a right-to-left language the level names, the pause panel, the grade words and the result
// texts come from its table, and the rows read from the right: the entry's number on the right, the
// energy caption right of its bar. The menu's key caps stand for the run's buttons, which keep their
// physical sides: LEFT's cap stays on the left, each word under its own cap.
TEST_F(MainSceneWidgets, RightToLeftPagesTranslateEveryWordAndMirrorTheirRows) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  ASSERT_TRUE(loc.SetLanguage("ar"));
  Localisation::SetCurrent(&loc);
  struct Restore {
    ~Restore() { Localisation::SetCurrent(nullptr); }
  } restore;
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  testing::PressKey(engine, keys::kReturn);  // Play: the level select fills its entries
  engine.Run(1.0);
  auto text = [&](const char* path) {
    const SceneObject* o = Canvas() ? Canvas()->FindChild(path) : nullptr;
    return o && o->GetComponent<TextLabel>() ? o->GetComponent<TextLabel>()->Text() : std::string("<none>");
  };
  auto x = [&](const char* path) {
    const SceneObject* o = Canvas() ? Canvas()->FindChild(path) : nullptr;
    return o ? o->GetComponent<LayoutRect>()->AnchoredPosition().x : 0.f;
  };
  EXPECT_EQ(text("Page Level/Entry 1/Name"), loc.Translate("Lantern Walk"));
  EXPECT_EQ(text("Page Level/Entry 4/Name"), loc.Translate("The Last Parade"));
  EXPECT_GT(x("Page Level/Entry 1/Number"), 0) << "the number on the right";
  EXPECT_GT(x("Page Level/Entry 1/Time"), 0) << "the length under the name, on the right";
  EXPECT_LT(x("Page Level/Entry 1/Best Rank"), 0) << "the best on the left";
  EXPECT_GT(x("Page Game/Energy Caption"), x("Page Game/Energy"));
  EXPECT_LT(x("Page Menu/Key Hint/Cap LEFT"), x("Page Menu/Key Hint/Cap RIGHT"));
  EXPECT_LT(x("Page Menu/Key Hint/Cap RIGHT"), x("Page Menu/Key Hint/Cap Tap on the beat"));
  EXPECT_LT(x("Page Game/Dance Buttons/Button L"), x("Page Game/Dance Buttons/Button R")) << "as the run's buttons";
  EXPECT_EQ(x("Page Menu/Key Hint/Word LEFT"), x("Page Menu/Key Hint/Cap LEFT"));
  EXPECT_EQ(text("Page Menu/Key Hint/Word LEFT"), loc.Translate("LEFT"));
  EXPECT_EQ(text("Pause Overlay/Panel/Title/Text"), loc.Translate("Paused"));
  EXPECT_EQ(text("Pause Overlay/Panel/Resume/Text"), loc.Translate("Resume"));
  EXPECT_EQ(text("Pause Overlay/Panel/Menu/Text"), loc.Translate("Menu"));

  UIGrade& grade = *UIGame::instance->grade;
  grade.Miss();
  EXPECT_EQ(grade.textGrade->Text(), loc.Translate("MISS"));
  grade.Beat(1);
  EXPECT_EQ(grade.textGrade->Text(), loc.Translate("Perfect"));
  GameManager::instance->SetRankData(0, false);
  EXPECT_EQ(GameManager::instance->Title->Text(), loc.Translate("failed"));
  EXPECT_EQ(GameManager::instance->Desc->Text(), loc.Translate("you ruined the funeral"));
  EXPECT_EQ(GameManager::instance->RankLevelText->Text(), loc.Translate("None"));
  EXPECT_EQ(GameManager::instance->ComboText->Text(), "0 " + loc.Translate("COMBO"));
  EXPECT_EQ(GameManager::instance->HitNumText->Text(), "0% " + loc.Translate("Hit"));
  for (const char* term : {"Lantern Walk", "Paused", "MISS", "failed", "you ruined the funeral", "None", "Hit", "OK",
                           "Pass", "Win the level before it to unlock this one"})
    EXPECT_NE(loc.Translate(term), term) << term;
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
