/*
 * Checks that a page built once follows the reading direction of the current language.
 * MirrorForRightToLeft walks a finished page and gives a UIRightToLeftMirror to the elements that
 * have a side, by position or by text alignment. That component then negates x or swaps the
 * alignment when the language reads right to left, and puts the authored values back when it does
 * not. The tests switch the shared current Localisation and, for a page that already exists, step
 * the engine before looking.
 */
#include "screens/ui_right_to_left_mirror.h"

#include <gtest/gtest.h>

#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/io/localisation.h"

namespace procession {
namespace {

class UIRightToLeftMirrorTest : public ::testing::Test {
 protected:
  UIRightToLeftMirrorTest() {
    // The terms are empty because only the direction matters here, and "en" gives none, which
    // reads left to right. EXPECT is used since gtest's ASSERT cannot be used in a constructor.
    EXPECT_TRUE(loc.LoadText("en", R"({"terms": {}})", "en"));
    EXPECT_TRUE(loc.LoadText("he", R"({"direction": "rtl", "terms": {}})", "he"));
    Localisation::SetCurrent(&loc);
  }
  // The global pointer is cleared while loc still exists, as members are destroyed after this body
  // has run.
  ~UIRightToLeftMirrorTest() override { Localisation::SetCurrent(nullptr); }
  SceneObject& Element(SceneObject* parent, const char* name, Vec2 at) {
    SceneObject& o = engine.CreateObject(name, parent);
    o.AddComponent<LayoutRect>().SetAnchoredPosition(at);
    return o;
  }
  Localisation loc;
  Engine engine;
};

TEST_F(UIRightToLeftMirrorTest, ARightToLeftLanguageMirrorsSidedElementsAndTheAuthoredPlaceComesBack) {
  SceneObject* page = nullptr;
  SceneObject *number = nullptr, *name = nullptr, *centred = nullptr;
  {
    Engine::BuildScope build(engine);
    page = &Element(nullptr, "Page", {0, 0});
    number = &Element(page, "Number", {-370, 40});
    name = &Element(page, "Name", {0, 0});
    name->AddComponent<TextLabel>().alignment = TextLabel::Alignment::Left;
    centred = &Element(page, "Title", {0, 600});
    centred->AddComponent<TextLabel>();
    // Called last because it judges elements by the position and alignment they have at that
    // moment. An element placed or aligned afterwards would be judged by its old values.
    MirrorForRightToLeft(*page);
  }
  EXPECT_NE(number->GetComponent<UIRightToLeftMirror>(), nullptr);
  EXPECT_NE(name->GetComponent<UIRightToLeftMirror>(), nullptr) << "left aligned, though centred";
  EXPECT_EQ(centred->GetComponent<UIRightToLeftMirror>(), nullptr) << "nothing to mirror";

  loc.SetLanguage("he");
  // The change of language shows on existing elements after a step. The x of -370 becomes 370
  // while y stays 40.
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(number->GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{370, 40}));
  EXPECT_EQ(name->GetComponent<TextLabel>()->alignment, TextLabel::Alignment::Right);
  loc.SetLanguage("en");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(number->GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{-370, 40}));
  EXPECT_EQ(name->GetComponent<TextLabel>()->alignment, TextLabel::Alignment::Left);
}

TEST_F(UIRightToLeftMirrorTest, AnElementMadeWhileTheLanguageReadsRightToLeftStartsMirrored) {
  loc.SetLanguage("he");
  SceneObject* number = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& page = Element(nullptr, "Page", {0, 0});
    number = &Element(&page, "Number", {-370, 0});
    MirrorForRightToLeft(page);
  }
  // No step is run here: the element must be in its mirrored place as soon as the build scope has
  // closed, so that it is not seen on the wrong side first.
  EXPECT_EQ(number->GetComponent<LayoutRect>()->AnchoredPosition().x, 370);
}

// The caps of the run's keys stand for physical sides: under a UIKeepSides nothing is mirrored,
// while its neighbours are.
TEST_F(UIRightToLeftMirrorTest, NothingUnderAKeepSidesElementIsMirrored) {
  SceneObject *leftCap = nullptr, *word = nullptr, *number = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& page = Element(nullptr, "Page", {0, 0});
    SceneObject& row = Element(&page, "Key Row", {0, -800});
    row.AddComponent<UIKeepSides>();
    // Both elements would qualify elsewhere, the cap by its x of -300 and the word by its left
    // alignment. The word sits two levels below the row, so the exemption has to reach the whole
    // subtree and not just direct children.
    leftCap = &Element(&row, "Cap LEFT", {-300, 30});
    word = &Element(leftCap, "Word", {0, -40});
    word->AddComponent<TextLabel>().alignment = TextLabel::Alignment::Left;
    number = &Element(&page, "Number", {-370, 0});
    MirrorForRightToLeft(page);
  }
  loc.SetLanguage("he");
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(leftCap->GetComponent<UIRightToLeftMirror>(), nullptr);
  EXPECT_EQ(word->GetComponent<UIRightToLeftMirror>(), nullptr);
  EXPECT_EQ(leftCap->GetComponent<LayoutRect>()->AnchoredPosition().x, -300);
  EXPECT_EQ(word->GetComponent<TextLabel>()->alignment, TextLabel::Alignment::Left);
  EXPECT_EQ(number->GetComponent<LayoutRect>()->AnchoredPosition().x, 370) << "its neighbours still mirror";
}

}  // namespace
}  // namespace procession
