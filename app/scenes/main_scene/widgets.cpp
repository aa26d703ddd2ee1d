/*
 * Builds the shared pieces of the menu's pages: labels, pages, panel buttons and a position sum. A
 * button gets its caption through the same text helper that the pages call directly. A page joins
 * its in and out events to its own fade and slide, so callers need only call its `In` and `Out`.
 */
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "screens/ui_localised_text.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "util/text_utils.h"

namespace procession::main_scene {

using detail::Element;
using detail::Image;

// With an empty `term` the label stays blank and gets no `UILocalisedText`, so a caller can set a
// song's name or an arrow itself.
TextLabel& Text(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                const std::string& term, float fontSize, bool bold, Color color) {
  TextLabel& label = Element(e, parent, name, position, size).AddComponent<TextLabel>();
  label.SetText(term.empty() ? term : TextUtils::Loc(term));
  if (!term.empty()) label.Owner().AddComponent<UILocalisedText>().term = term;  // follows the language
  label.SetFontSize(fontSize);
  label.bold = bold;
  label.SetColor(color);
  return label;
}

UIPage& Page(Engine& e, SceneObject& canvas, const std::string& name, const std::string& camera) {
  SceneObject& o = Element(e, canvas, name, {0, 0}, Canvas::kReferenceSize);
  o.AddComponent<CanvasGroup>();
  TweenAlpha& alpha = o.AddComponent<TweenAlpha>();
  alpha.startState = false;
  alpha.timeIn = alpha.timeOut = 0.35f;
  TweenPosition& rise = o.AddComponent<TweenPosition>();
  rise.valueOut = {0, -60, 0};
  rise.valueIn = {0, 0, 0};
  rise.timeIn = rise.timeOut = 0.35f;
  rise.easeIn = Ease::OutBack;
  UIPage& page = o.AddComponent<UIPage>();
  page.activeWhenIn = true;
  page.disactiveWhenOut = true;
  // Longer than the 0.35 s tweens, so the page is still active when its fade and slide finish.
  page.delayDisactive = 0.4f;
  page.cameraName = camera;
  page.audioIn = Sound("Whoosh In");
  page.audioOut = Sound("Whoosh Out");
  Ref<TweenAlpha> fade(&alpha);
  Ref<TweenPosition> move(&rise);
  page.onIn.AddListener(fade, [](TweenAlpha& t) { t.In(); });
  page.onIn.AddListener(move, [](TweenPosition& t) { t.In(); });
  page.onOut.AddListener(fade, [](TweenAlpha& t) { t.Out(); });
  page.onOut.AddListener(move, [](TweenPosition& t) { t.Out(); });
  return page;
}

UIButton& PanelButton(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                      const std::string& term) {
  SceneObject& o = Element(e, parent, name, position, size);
  UIImage& panel = Image(o, kPanel);
  // The strip's centre is raised by half its height to sit flush inside the bottom: at height 110
  // it spans -55 to -47.
  Image(Element(e, o, "Edge", {0, -size.y / 2 + 4}, {size.x, 8}), kGold);
  Text(e, o, "Caption", {0, 0}, size, term, size.y * 0.42f, true);
  UIButton& button = o.AddComponent<UIButton>();
  button.audioClick = Sound("Click");
  button.hapticType = HapticType::Light;
  detail::PressFeedback(button, panel, 1.7f, 0.6f);
  return button;
}

// Sums the offsets from `o` up to the canvas, whose own is left out. Scale and rotation are
// ignored: a button at {375, 0} in an entry at {0, -52} gives {375, -52}.
Vec2 CanvasPosition(const SceneObject& o) {
  Vec2 at{0, 0};
  for (const SceneObject* p = &o; p && !p->GetComponent<Canvas>(); p = p->Parent())
    if (const LayoutRect* rect = p->GetComponent<LayoutRect>()) at = at + rect->AnchoredPosition();
  return at;
}

}  // namespace procession::main_scene
