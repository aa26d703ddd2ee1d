/*
 * Builds the page that measures the player's audio and visual offsets, and handles its input.
 * Opening it starts the audio step; taps go to OffsetCalibration, whose state decides what the
 * page shows, and saving the audio result leads on to the visual step. Update polls that state and
 * calls Show when it has changed, while Begin calls Show directly. Saving the visual result or
 * going back stops the calibration and returns to the page it was opened from. The menu and the
 * options rows must exist before the builder runs, since it hooks their Calibrate buttons.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/player_settings.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "dance/offset_calibration.h"
#include "platform/canvas/pointer.h"
#include "platform/io/localisation.h"
#include "screens/game_action_map.h"
#include "screens/ui_options_page.h"
#include "screens/ui_pause_overlay.h"
#include "util/text_utils.h"

namespace procession::main_scene {

namespace {

using Kind = OffsetCalibration::Kind;
using State = OffsetCalibration::State;

constexpr float kLineHalf = 400;        // canvas units from the line's centre to either end
constexpr double kLineReach = 0.24;     // seconds early or late at either end of the line
constexpr double kFlashSeconds = 0.12;  // how long the visual step's marker stays lit after a beat
constexpr int kDots = 16;
constexpr double kResultGuard = 0.6;  // real seconds a result ignores the keys after it comes up
constexpr const char* kCalibrateFromMenu = "Calibrate from the menu, after the run";

// The page's own input: taps while listening, the result's two buttons, and Back.
class CalibrationPage : public Component, public KeyHandler, public PointerHandler {
 public:
  Ref<OffsetCalibration> calibration;
  Ref<UIPage> page;
  Ref<TextLabel> step, prompt, count, result;
  Ref<SceneObject> marker, line, save, again, choice;
  std::vector<Ref<SceneObject>> dots;
  // Shared with the handlers that open the page: they write the page they came from here, and
  // Leave reads it to bring that page back in.
  std::shared_ptr<Ref<UIPage>> from = std::make_shared<Ref<UIPage>>();

  // Starts at the audio step.
  void Open() { Begin(Kind::Audio); }
  // Restarts the calibration for the given step and redraws at once. Show also records the new
  // state, so Update does not take the restart for a fresh result.
  void Begin(Kind kind) {
    if (calibration) calibration->Begin(kind);
    chosen_ = 0;
    Show();
  }
  void Save() {
    if (!calibration || calibration->GetState() != State::Found) return;
    // Read before Begin restarts the calibration for the next step.
    const int ms = calibration->OffsetMs();
    // The run's clock already holds the audio offset back, so the markers lead by what the eye
    // needs beyond it.
    if (calibration->GetKind() == Kind::Audio) {
      PlayerSettings::StoreAudioOffset(ms);
      Begin(Kind::Visual);
    } else {
      // The audio step has stored its offset by now, so it can be taken off here: with 40 ms
      // stored and 65 ms measured by eye, the visual offset becomes 25 ms.
      PlayerSettings::StoreVisualOffset(ms - PlayerSettings::LoadOffsets().audioMs);
      Leave();
    }
  }
  void TryAgain() {
    if (calibration) Begin(calibration->GetKind());
  }
  void Leave() {
    if (calibration) calibration->Stop();
    if (page) page->Out();
    if (UIPage* p = from->Get()) p->In();
  }

  void OnKeyDown(int key) override {
    if (!calibration || !page || !page->State()) return;
    // Checked ahead of the state, so Back works while listening as well as on a result.
    if (GameActionMap::Means(key, GameAction::Back)) return Leave();
    if (calibration->GetState() == State::Listening) {
      if (GameActionMap::Means(key, GameAction::Left) || GameActionMap::Means(key, GameAction::Right) ||
          GameActionMap::Means(key, GameAction::Tap))
        Tap();
      return;
    }
    // A tap more than the taps asked for, out of habit, must not choose for the player.
    if (Time::RealNow() - resultAt_ < kResultGuard) return;
    const bool found = calibration->GetState() == State::Found;
    if (found && (GameActionMap::Means(key, GameAction::Next) || GameActionMap::Means(key, GameAction::Previous))) {
      // With two choices, Next and Previous both come down to swapping 0 and 1.
      chosen_ = 1 - chosen_;
      Show();
    } else if (GameActionMap::Means(key, GameAction::Confirm)) {
      // Without a found offset there is nothing to save, so Confirm tries again whatever chosen_
      // holds.
      if (found && chosen_ == 0)
        Save();
      else
        TryAgain();
    }
  }
  void OnPointerDown(const PointerEvent&) override {
    if (page && page->State()) Tap();
  }

  void Update() override {
    if (!calibration) return;
    const bool listening = calibration->GetState() == State::Listening;
    // The marker stays dark in the audio step, so it gives the eye no beat to follow there. In the
    // visual step it is lit from the time OnBeat noted until kFlashSeconds later.
    if (marker)
      marker->SetActive(listening && calibration->GetKind() == Kind::Visual && calibration->BeatsSounded() > 0 &&
                        Time::Now() - lastBeat_ < kFlashSeconds);
    if (listening && count) {
      const std::string text =
          std::to_string(calibration->TapCount()) + " / " + std::to_string(calibration->tapsNeeded);
      // The text is set only when it differs, not on each update spent listening.
      if (count->Text() != text) count->SetText(text);
    }
    // Catches the state changes that the calibration makes outside Begin, and starts the guard
    // time that OnKeyDown checks.
    if (calibration->GetState() != shown_) {
      chosen_ = 0;  // a result leads with Save
      resultAt_ = Time::RealNow();
      Show();
    }
  }
  void OnBeat() { lastBeat_ = Time::Now(); }

 private:
  // With the first beat due at 12.0 s and beats 0.6 s apart, taps before 11.7 s are dropped.
  void Tap() {
    // A press that opened the page (pad A is both Confirm and Tap) or came long before the first
    // beat belongs to no beat.
    if (Time::Now() < calibration->BeatDueAt(0) - calibration->beatTime / 2) return;
    calibration->Tap();
  }

  // Redraws the page from the calibration's state. While listening it shows the tap count; a
  // finished step swaps that for the line, its dots and Try again, and a found offset adds the
  // result and Save.
  void Show() {
    if (!calibration) return;
    shown_ = calibration->GetState();
    const bool audio = calibration->GetKind() == Kind::Audio;
    const bool found = shown_ == State::Found;
    const bool done = found || shown_ == State::AskAgain;
    if (step) step->SetText(TextUtils::Loc(audio ? "Audio" : "Visual"));
    if (prompt)
      prompt->SetText(TextUtils::Loc(!done   ? (audio ? "Tap on every click you hear" : "Tap on every flash you see")
                                     : found ? "Save it, or try again"
                                             : "The taps were too uneven: try again"));
    if (count) count->Owner().SetActive(!done);
    if (result) {
      result->Owner().SetActive(found);
      const int ms = calibration->OffsetMs();
      // Zero and negative values need no added sign: 12 reads "+12 ms", 0 reads "0 ms" and -8
      // reads "-8 ms".
      result->SetText((ms > 0 ? "+" : "") + std::to_string(ms) + " ms");
    }
    if (line) line->SetActive(done);
    // Early stays on the side its label is on: the mirror swaps the labels in a right-to-left language.
    const Localisation& l = Localisation::Current();
    const double side = l.IsRightToLeft(l.Language()) ? -1 : 1;
    const auto& offsets = calibration->TapOffsets();
    const auto& kept = calibration->Kept();
    // Dots stand for taps in order. Those beyond the number of taps are hidden, and taps beyond
    // the number of dots are not drawn.
    for (size_t i = 0; i < dots.size(); ++i) {
      SceneObject* dot = dots[i].Get();
      if (!dot) continue;
      dot->SetActive(done && i < offsets.size());
      if (i >= offsets.size()) continue;
      // An offset of 0.06 s is a quarter of the line's reach and lands 100 units from the centre;
      // one of 0.3 s is clamped to the end, at 400.
      const double x = side * std::clamp(offsets[i] / kLineReach, -1.0, 1.0) * kLineHalf;
      if (LayoutRect* r = dot->GetComponent<LayoutRect>()) r->SetAnchoredPosition({static_cast<float>(x), 0});
      // Taps that were kept are gold, the others a dull red. The size check treats a tap with no
      // entry in kept as not kept.
      if (UIImage* image = dot->GetComponent<UIImage>())
        image->SetColor(i < kept.size() && kept[i] ? kGold : Color{0.6f, 0.35f, 0.35f, 0.8f});
    }
    if (save) save->SetActive(found);
    if (again) again->SetActive(done);
    // Save is hidden here, so the highlight must rest on Try again.
    if (!found) chosen_ = 1;
    if (choice) {
      choice->SetActive(done);
      SceneObject* target = chosen_ == 0 ? save.Get() : again.Get();
      // The place is read from the button itself, so the highlight follows wherever the layout has
      // put it.
      if (target)
        if (LayoutRect* r = choice->GetComponent<LayoutRect>())
          r->SetAnchoredPosition(target->GetComponent<LayoutRect>()->AnchoredPosition());
    }
  }

  // The state Show last drew; Update compares against it.
  State shown_ = State::Idle;
  int chosen_ = 0;  // 0 Save, 1 Try again
  // Scaled clock, like the beats, unlike resultAt_ below.
  double lastBeat_ = -1;
  double resultAt_ = -1;  // real seconds
};

}  // namespace

UIPage& BuildCalibrationPage(Engine& e, SceneObject& canvas, UIGame& ui, UIPage& options) {
  UIPage& page = Page(e, canvas, kCalibrationPage, "");
  page.delayDisactive = 0;
  SceneObject& o = page.Owner();
  // Made first so that it is drawn behind the rest of the page.
  detail::Image(detail::Element(e, o, "Shade", {0, 0}, Canvas::kReferenceSize), {0.04f, 0.03f, 0.07f, 0.92f});
  CalibrationPage& input = o.FindChild("Shade")->AddComponent<CalibrationPage>();  // a press anywhere taps
  OffsetCalibration& calibration = o.AddComponent<OffsetCalibration>();
  calibration.click = Sound("Tick");
  input.calibration = &calibration;
  input.page = &page;
  Ref<CalibrationPage> inputRef(&input);
  calibration.onBeat.AddListener(inputRef, [](CalibrationPage& p) { p.OnBeat(); });
  Text(e, o, "Title", {0, 800}, {1000, 120}, "Calibrate", 96, true);
  input.step = &Text(e, o, "Step", {0, 640}, {1000, 90}, "", 64, true, kGold);
  input.prompt = &Text(e, o, "Prompt", {0, 520}, {1000, 70}, "", 42);
  input.count = &Text(e, o, "Count", {0, -420}, {400, 80}, "", 56, true);
  SceneObject& marker = detail::Element(e, o, "Marker", {0, 120}, {260, 260});
  detail::Image(marker, kGold, UIImage::Shape::Circle);
  input.marker = &marker;

  SceneObject& line = detail::Element(e, o, "Line", {0, 0}, {2 * kLineHalf, 8});
  detail::Image(line, {0.95f, 0.93f, 0.88f, 0.6f});
  detail::Image(detail::Element(e, line, "Centre", {0, 0}, {6, 60}), kInk);
  Text(e, line, "Early", {-kLineHalf + 70, -60}, {200, 50}, "Early", 34);
  Text(e, line, "Late", {kLineHalf - 70, -60}, {200, 50}, "Late", 34);
  // Children of the line, so position 0 is its centre, where a tap exactly on the beat belongs.
  for (int i = 0; i < kDots; ++i) {
    SceneObject& dot = detail::Element(e, line, "Dot " + std::to_string(i + 1), {0, 0}, {26, 26});
    detail::Image(dot, kGold, UIImage::Shape::Circle);
    input.dots.emplace_back(&dot);
  }
  input.line = &line;
  input.result = &Text(e, o, "Result", {0, 200}, {600, 120}, "", 96, true, kGold);

  // Made before the buttons so that it lies under them; being 16 units larger each way, it shows
  // as an 8-unit rim around the chosen one.
  SceneObject& choice = detail::Element(e, o, "Choice", {0, -300}, {436, 112});
  detail::Image(choice, {kGold.r, kGold.g, kGold.b, 0.9f});
  input.choice = &choice;
  UIButton& save = PanelButton(e, o, kCalibrationSave, {-230, -300}, {420, 96}, "Save");
  UIButton& again = PanelButton(e, o, kCalibrationTryAgain, {230, -300}, {420, 96}, "Try again");
  input.save = &save.Owner();
  input.again = &again.Owner();
  save.PointerClick.AddListener(inputRef, [](CalibrationPage& p) { p.Save(); });
  again.PointerClick.AddListener(inputRef, [](CalibrationPage& p) { p.TryAgain(); });
  PanelButton(e, o, "Back", {-390, 800}, {220, 96}, "Back").PointerClick.AddListener(inputRef, [](CalibrationPage& p) {
    p.Leave();
  });

  // Opened from the menu's Calibrate button and from the options page's row; Back returns there.
  std::shared_ptr<Ref<UIPage>> from = input.from;
  // Captures by value because the handlers outlive this function. The origin is noted before
  // anything moves, so Leave knows where to return, and the page is brought in before the audio
  // step begins.
  auto openFrom = [inputRef, from](Ref<UIPage> origin) {
    *from = origin;
    if (UIPage* p = origin.Get()) p->Out();
    if (CalibrationPage* c = inputRef.Get()) {
      if (c->page) c->page->In();
      c->Open();
    }
  };
  if (UIPage* menu = ui.pageMenu.Get())
    if (SceneObject* button = menu->Owner().FindChild(kCalibrateButton)) {
      Ref<UIPage> menuRef(menu);
      button->GetComponent<UIButton>()->PointerClick.AddListener([openFrom, menuRef] { openFrom(menuRef); });
    }
  if (UIOptionsPage* list = options.GetComponent<UIOptionsPage>()) {
    Ref<UIPage> optionsRef(&options);
    for (OptionRow& row : list->rows)
      if (row.kind == OptionRow::Kind::Button && row.term == "Calibrate")
        row.press = [openFrom, optionsRef] {
          // A held run stands the scaled clock still and holds the sound, so no beat would come.
          if (UIPauseOverlay::Holding()) {
            UIOptionsPage* p = optionsRef ? optionsRef->GetComponent<UIOptionsPage>() : nullptr;
            if (p && p->message) p->message->SetText(TextUtils::Loc(kCalibrateFromMenu));
            return;
          }
          openFrom(optionsRef);
        };
  }
  // Comes after the page's elements are built so that it has them to mirror; the page then stays
  // inactive until it is opened.
  MirrorForRightToLeft(o);
  o.SetActive(false);
  return page;
}

}  // namespace procession::main_scene
