/*
 * Checks a component that keeps a label in step with a translated term. It writes the text when it
 * starts and when a term is set, and at later steps it writes again only if the language, the
 * loaded table or the current Localisation instance has changed. The tests use two tiny tables
 * with different words for one term, so the label's text reveals which table was read.
 */
#include "screens/ui_localised_text.h"

#include <gtest/gtest.h>

#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/io/localisation.h"

namespace procession {
namespace {

class UILocalisedTextTest : public ::testing::Test {
 protected:
  UILocalisedTextTest() {
    // English is loaded first and is the language in force when a test begins.
    EXPECT_TRUE(loc.LoadText("en", R"({"terms": {"Play": "Play"}})", "en"));
    EXPECT_TRUE(loc.LoadText("xx", R"({"terms": {"Play": "Spiel"}})", "xx"));
    Localisation::SetCurrent(&loc);
  }
  // Clears the global pointer before loc is destroyed along with the fixture.
  ~UILocalisedTextTest() override { Localisation::SetCurrent(nullptr); }
  TextLabel& Label(const std::string& term) {
    SceneObject& o = engine.CreateObject("Caption");
    TextLabel& label = o.AddComponent<TextLabel>();
    // This placeholder matches neither translation, so a label that was left alone can be
    // recognised.
    label.SetText("as written");
    // The term is set after the component is added, so callers hold a BuildScope; the component
    // then starts with its term in place.
    o.AddComponent<UILocalisedText>().term = term;
    return label;
  }
  Localisation loc;
  Engine engine;
};

TEST_F(UILocalisedTextTest, TheTextFollowsTheLanguageAtTheNextStep) {
  TextLabel* label = nullptr;
  {
    Engine::BuildScope build(engine);
    label = &Label("Play");
  }
  // No step has run yet: closing the scope is enough for the first text to appear.
  EXPECT_EQ(label->Text(), "Play");
  loc.SetLanguage("xx");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "Spiel");
  loc.SetLanguage("en");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "Play");
}

TEST_F(UILocalisedTextTest, WithoutATermTheLabelKeepsWhatItsWriterPutThere) {
  TextLabel* label = nullptr;
  {
    Engine::BuildScope build(engine);
    label = &Label("");
  }
  loc.SetLanguage("xx");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "as written");
  label->Owner().GetComponent<UILocalisedText>()->SetTerm("Play");
  EXPECT_EQ(label->Text(), "Spiel") << "a term set later shows at once";
}

TEST_F(UILocalisedTextTest, ATableLoadedAgainOrAnotherInstanceMadeCurrentShowsAtTheNextStep) {
  TextLabel* label = nullptr;
  {
    Engine::BuildScope build(engine);
    label = &Label("Play");
  }
  // Overwriting the label exposes needless rewrites, since a component that refreshed at each step
  // would put "Play" back.
  label->SetText("written over");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "written over") << "nothing changed, so the term is not read again";

  // Replaces the table while the language name stays "en", so comparing names alone would miss the
  // change.
  ASSERT_TRUE(loc.LoadText("en", R"({"terms": {"Play": "Start"}})", "en"));
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "Start") << "same language, new table";

  Localisation other;
  ASSERT_TRUE(other.LoadText("en", R"({"terms": {"Play": "Go"}})", "en"));
  Localisation::SetCurrent(&other);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(label->Text(), "Go") << "same language name, another instance";
  // Puts the fixture's instance back before the local one is destroyed.
  Localisation::SetCurrent(&loc);
}

}  // namespace
}  // namespace procession
