/*
 * Builds the pause panel and the resume count as two branches under one root, and hands their
 * parts to the `UIPauseOverlay` on that root. Both branches start inactive while the root stays
 * active, so either can be shown without the other. Captions are children of the element they
 * label and take its size.
 */
#include "app/scenes/pause_overlay.h"

#include <string>

#include "app/scenes/scene_elements.h"
#include "platform/canvas/outline.h"
#include "platform/canvas/ui.h"
#include "screens/ui_button.h"
#include "screens/ui_localised_text.h"
#include "util/text_utils.h"

namespace procession {

namespace {

using detail::Element;
using detail::Image;

constexpr Color kInk{0.93f, 0.92f, 0.88f, 1};
constexpr Vec2 kButtonSize{520, 130};

// Fills `parent` with centred text; `parent` must already have a `LayoutRect`, since its size is
// read without a check.
void Label(Engine& e, SceneObject& parent, const std::string& text, float fontSize, bool bold) {
  TextLabel& label =
      Element(e, parent, "Text", {0, 0}, parent.GetComponent<LayoutRect>()->SizeDelta()).AddComponent<TextLabel>();
  label.SetText(TextUtils::Loc(text));
  label.Owner().AddComponent<UILocalisedText>().term = text;
  label.SetFontSize(fontSize);
  label.bold = bold;
  label.SetColor(kInk);
}

UIButton& Button(Engine& e, SceneObject& panel, const std::string& name, float y, const std::string& text) {
  SceneObject& o = Element(e, panel, name, {0, y}, kButtonSize);
  Image(o, {0.2f, 0.17f, 0.3f, 0.95f});
  UIButton& button = o.AddComponent<UIButton>();
  Label(e, o, TextUtils::Loc(text), 56, true);
  return button;
}

}  // namespace

UIPauseOverlay& AddPauseOverlay(Engine& e, SceneObject& canvas, UIPage* gamePage, bool withOptions) {
  SceneObject& root = Element(e, canvas, "Pause Overlay", {0, 0}, Canvas::kReferenceSize);
  UIPauseOverlay& overlay = root.AddComponent<UIPauseOverlay>();
  overlay.gamePage = gamePage;

  SceneObject& panel = Element(e, root, "Panel", {0, 0}, Canvas::kReferenceSize);
  Image(panel, {0.03f, 0.02f, 0.05f, 0.78f});
  panel.AddComponent<UIPointerBlocker>();
  overlay.panel = &panel;
  SceneObject& title = Element(e, panel, "Title", {0, 360}, {1000, 160});
  Label(e, title, "Paused", 110, true);
  // Created before the buttons so that it lies behind them; being 28 larger each way, it leaves a
  // rim of 14 around the chosen one. It starts at y 100, behind Resume.
  SceneObject& highlight = Element(e, panel, "Highlight", {0, 100}, kButtonSize + Vec2{28, 28});
  Image(highlight, {1.0f, 0.78f, 0.3f, 0.9f});
  overlay.highlight = highlight.GetComponent<LayoutRect>();
  overlay.resumeButton = &Button(e, panel, "Resume", 100, "Resume");
  // Without options `optionsButton` is left unset.
  if (withOptions) overlay.optionsButton = &Button(e, panel, "Options", -60, "Options");
  // Three buttons stand 160 apart (100, -60, -220), which leaves 30 between their 130 high faces.
  // With two, Menu moves up to -100 and the gap is 70.
  overlay.menuButton = &Button(e, panel, "Menu", withOptions ? -220 : -100, "Menu");
  // Moves with the lowest button so that it stays below it in both layouts.
  SceneObject& hint = Element(e, panel, "Hint", {0, withOptions ? -400.f : -300.f}, {1000, 60});
  TextLabel& keys = hint.AddComponent<TextLabel>();
  const char* hintTerm = "Escape: resume     arrows and Enter: choose";
  keys.SetText(TextUtils::Loc(hintTerm));
  hint.AddComponent<UILocalisedText>().term = hintTerm;
  keys.SetFontSize(32);
  keys.SetColor({kInk.r, kInk.g, kInk.b, 0.6f});
  panel.SetActive(false);
  // The count-in after Resume, over the run; shown only while it counts.
  SceneObject& count = Element(e, root, "Count In", {0, 120}, {600, 340});
  TextLabel& number = count.AddComponent<TextLabel>();
  number.SetFontSize(260);
  number.bold = true;
  number.SetColor({1.0f, 0.78f, 0.3f, 1});
  OutlineEffect& outline = count.AddComponent<OutlineEffect>();
  outline.color = {0.07f, 0.05f, 0.11f, 0.9f};
  outline.SetWidth(10);
  count.SetActive(false);
  overlay.countText = &number;
  return overlay;
}

}  // namespace procession
