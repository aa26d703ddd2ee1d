/*
 * Builds the options page, closed, and returns it for the scene to keep. A table of rows is made
 * first, then walked once to build an element for each entry, and UIOptionsPage is handed the
 * table together with a matching list of views. Opening and closing run through listeners that
 * share one remembered page: the menu's button sets it, the pause panel clears it, and Back reads
 * it.
 */
#include <memory>

#include "app/player_settings.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "dance/comfort_options.h"
#include "dance/run_tally.h"
#include "platform/io/localisation.h"
#include "screens/game_action_map.h"
#include "screens/ui_options_page.h"
#include "screens/ui_pause_overlay.h"

namespace procession::main_scene {

namespace {

using Kind = OptionRow::Kind;

// The pitch from one row to the next, not the height of a row: the 82 of kRowSize leaves a gap of
// 10 between neighbours.
constexpr float kRowHeight = 92;
constexpr Vec2 kRowSize{940, 82};
constexpr float kFirstRowY = 640;
// Room for fourteen whole rows, as 14 * 92 = 1288. With ten key slots the table has 23 rows, 2116
// in all, so they do not fit in view together.
constexpr float kViewHeight = 1290;

// The term naming each language of the tables; a table without one shows its code.
std::string LanguageTerm(const std::string& code) {
  if (code == "ar") return "Arabic";
  if (code == "en") return "English";
  if (code == "he") return "Hebrew";
  return code;
}

// The page's table: one entry a row, in the order shown. Rows for settings other parts of the
// game add go here, each one entry.
std::vector<OptionRow> Rows() {
  std::vector<OptionRow> rows;
  rows.push_back({Kind::Slider, PlayerSettings::kMusicVolumeKey, 0, 100, 80, 5, 5, "Music volume", {}, {}});
  rows.push_back({Kind::Slider, PlayerSettings::kEffectsVolumeKey, 0, 100, 100, 5, 5, "Effects volume", {}, {}});
  rows.push_back({Kind::Slider,
                  PlayerSettings::kHitSoundVolumeKey,
                  0,
                  100,
                  PlayerSettings::kDefaultHitSoundVolume,
                  5,
                  5,
                  "Hit sounds",
                  {},
                  {}});
  // A choice's range counts its labels from 0: two labels give 0 to 1, and the default of 0 is
  // "Classic".
  rows.push_back({Kind::Choice, kJudgingKey, 0, 1, 0, 1, 1, "Judging", {"Classic", "Precise"}, {}});
  rows.push_back({Kind::Slider,
                  PlayerSettings::kAudioOffsetKey,
                  -PlayerSettings::kOffsetLimitMs,
                  PlayerSettings::kOffsetLimitMs,
                  0,
                  1,
                  10,
                  "Audio offset",
                  {},
                  {}});
  rows.push_back({Kind::Slider,
                  PlayerSettings::kVisualOffsetKey,
                  -PlayerSettings::kOffsetLimitMs,
                  PlayerSettings::kOffsetLimitMs,
                  0,
                  1,
                  10,
                  "Visual offset",
                  {},
                  {}});
  // The calibration page sets its action when it is built.
  rows.push_back({Kind::Button, "", 0, 0, 0, 1, 1, "Calibrate", {}, {}});
  // "System" takes index 0, the default, so each language sits one place after its position in
  // Languages(). With three tables the list has four labels and the row runs from 0 to 3.
  std::vector<std::string> languages{"System"};
  for (const std::string& code : Localisation::Current().Languages()) languages.push_back(LanguageTerm(code));
  rows.push_back({Kind::Choice,
                  PlayerSettings::kLanguageKey,
                  0,
                  static_cast<int>(languages.size()) - 1,
                  0,
                  1,
                  1,
                  "Language",
                  languages,
                  {}});
  rows.push_back({Kind::Choice, PlayerSettings::kFullscreenKey, 0, 1, 0, 1, 1, "Fullscreen", {"Off", "On"}, {}});
  rows.push_back(
      {Kind::Choice, ComfortOptions::kReduceFlashingKey, 0, 1, 0, 1, 1, "Reduce flashing", {"Off", "On"}, {}});
  // The range follows kMarkerStyleCount but the labels are written out here, so a new style needs
  // a label too, in the order of the style values.
  rows.push_back({Kind::Choice,
                  ComfortOptions::kMarkerStyleKey,
                  0,
                  ComfortOptions::kMarkerStyleCount - 1,
                  0,
                  1,
                  1,
                  "Colour-blind markers",
                  {"Off", "Colours", "Colours and shapes"},
                  {}});
  rows.push_back({Kind::Choice, ComfortOptions::kReduceMotionKey, 0, 1, 0, 1, 1, "Reduce motion", {"Off", "On"}, {}});
  // Matched to GameActionMap::Slots() by position alone, so a slot added, removed or moved there
  // needs the same change here.
  const char* keyTerms[] = {"LEFT key 1", "LEFT key 2", "RIGHT key 1", "RIGHT key 2", "Tap key 1",
                            "Tap key 2",  "Pause key",  "Pad LEFT",    "Pad RIGHT",   "Pad Tap"};
  size_t i = 0;
  for (const BindingSlot& slot : GameActionMap::Slots())
    rows.push_back({Kind::KeyBind, slot.settingKey, 0, 0, slot.defaultCode, 1, 1, keyTerms[i++], {}, {}});
  // This action captures nothing, so it can be given in the table, before any page exists.
  rows.push_back({Kind::Button, "", 0, 0, 0, 1, 1, "Reset keys", {}, [] { ResetKeyBindings(); }});
  return rows;
}

}  // namespace

// `ui.pageMenu` must be set, and its options button built, before this call, or the menu gets no
// listener. `pause` may be null; the page then opens from the menu only.
UIPage& BuildOptionsPage(Engine& e, SceneObject& canvas, UIGame& ui, UIPauseOverlay* pause) {
  UIPage& page = Page(e, canvas, "Page Options", "");
  page.delayDisactive = 0;  // it may close over a held game, whose scaled clock stands still
  SceneObject& o = page.Owner();
  detail::Image(detail::Element(e, o, "Shade", {0, 0}, Canvas::kReferenceSize), {0.04f, 0.03f, 0.07f, 0.88f});
  o.FindChild("Shade")->AddComponent<UIPointerBlocker>();  // nothing below takes a press meant here
  Text(e, o, "Title", {0, 800}, {1000, 120}, "Options", 96, true);
  UIOptionsPage& options = o.AddComponent<UIOptionsPage>();
  options.rowHeight = kRowHeight;
  options.viewHeight = kViewHeight;

  // Back returns to the page the options were opened from: the menu, or the pause panel under it.
  auto from = std::make_shared<Ref<UIPage>>();
  Ref<UIPage> self(&page);
  // `from` is read when Back is pressed, not now, so it holds whatever the latest opening left
  // there. When it is empty the page just closes, and the pause panel beneath is seen again.
  options.onBack.AddListener([self, from] {
    if (self) self->Out();
    if (UIPage* p = from->Get()) p->In();
  });
  // Must come before the loop below, which takes the number, kinds and captions of the rows from
  // here.
  options.rows = Rows();
  // Back is always in view, for a pointer; the keys have Escape, Backspace and pad B.
  Ref<UIOptionsPage> optionsRef(&options);
  PanelButton(e, o, "Back", {-390, 800}, {220, 96}, "Back").PointerClick.AddListener(optionsRef, [](UIOptionsPage& p) {
    p.Back();
  });

  SceneObject& list = detail::Element(e, o, "Rows", {0, kFirstRowY}, {kRowSize.x, kRowHeight});
  options.list = list.GetComponent<LayoutRect>();
  // Larger than a row by 16 and 12, so it shows as a rim of 8 at the sides and 6 above and below
  // when centred on one.
  SceneObject& highlight = detail::Element(e, list, "Selection", {0, 0}, kRowSize + Vec2{16, 12});
  detail::Image(highlight, {kGold.r, kGold.g, kGold.b, 0.85f});
  options.highlight = highlight.GetComponent<LayoutRect>();
  for (size_t i = 0; i < options.rows.size(); ++i) {
    const OptionRow& r = options.rows[i];
    // Rows go downwards from the list's own origin: the third, i = 2, is at y = -184.
    SceneObject& row = detail::Element(e, list, "Row " + std::to_string(i + 1), {0, -kRowHeight * i}, kRowSize);
    detail::Image(row, kPanel);
    UIOptionsRow& input = row.AddComponent<UIOptionsRow>();
    input.page = &options;
    // The same index serves `rows`, `views` and this component, so the three must stay in step.
    input.row = static_cast<int>(i);
    UIOptionsPage::RowView view;
    view.element = &row;
    const bool button = r.kind == Kind::Button;
    // A button's caption is centred across the row. Otherwise it keeps to the left, x from -450 to
    // 20, which leaves a slider's bar 45 to 295 and its number 330 to 450.
    TextLabel& caption =
        Text(e, row, "Caption", {button ? 0.f : -215.f, 0}, {button ? 900.f : 470.f, 70}, r.term, 40, button);
    if (!button) caption.alignment = TextLabel::Alignment::Left;
    if (r.kind == Kind::Slider) {
      SceneObject& bar = detail::Element(e, row, "Bar", {170, 0}, {250, 18});
      detail::Image(bar, {0.05f, 0.04f, 0.09f, 1});
      SceneObject& fill = detail::Element(e, bar, "Fill", {0, 0}, {250, 18});
      UIImage& fillImage = detail::Image(fill, kGold);
      // The fill has the bar's full size and shows a value by the part of it drawn, so its width
      // need not change.
      fillImage.type = UIImage::Type::Filled;
      fillImage.fillMethod = UIImage::FillMethod::Horizontal;
      view.bar = bar.GetComponent<LayoutRect>();
      view.fill = &fillImage;
      view.value = &Text(e, row, "Value", {390, 0}, {120, 70}, "", 40, true, kGold);
    } else if (!button) {
      view.value = &Text(e, row, "Value", {235, 0}, {440, 70}, "", 40, true, kGold);
    }
    // Pushed for buttons too, though their bar, fill and value are not set here; skipping them
    // would shift every later view off its row.
    options.views.push_back(view);
  }
  options.message = &Text(e, o, "Message", {0, -760}, {1000, 70}, "", 40, false, kGold);

  // From the menu, and from the pause panel, which holds the run until the player resumes.
  if (UIPage* menu = ui.pageMenu.Get()) {
    if (SceneObject* button = menu->Owner().FindChild(kOptionsButton)) {
      Ref<UIPage> menuRef(menu);
      button->GetComponent<UIButton>()->PointerClick.AddListener([self, menuRef, from] {
        *from = menuRef;
        if (UIPage* m = menuRef.Get()) m->Out();
        if (self) self->In();
      });
    }
  }
  if (pause) {
    pause->cover = &o;
    // Clearing `from` matters after an earlier visit from the menu: the old reference would make
    // Back bring the menu in over the held run.
    pause->OptionsChosen.AddListener([self, from] {
      *from = Ref<UIPage>();
      if (self) self->In();
    });
  }
  // Comes after the last element is added, so that the whole page is there to be mirrored.
  MirrorForRightToLeft(o);
  o.SetActive(false);  // until it is opened; its components are made then
  return page;
}

}  // namespace procession::main_scene
