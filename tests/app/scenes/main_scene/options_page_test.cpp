// The options page of "SC Main" played with each device, and what its rows change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/player_settings.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/comfort_options.h"
#include "dance/run_tally.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"
#include "screens/ui_options_page.h"
#include "screens/ui_pause_overlay.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

// Drives the real main scene through posted input and checks three things against each other: the
// value in the settings store, the text the row shows, and the option the game then reads. A test
// loads the scene, opens the page from the menu or the pause panel, sends keys, pointer events or
// pad buttons, and lets fixed steps run so that pages can come and go. Volume expectations build
// on one another: music starts at 80 and a key press moves it by 5. The last tests open the
// settings file again, in a new store or in a second process.
class MainSceneOptionsPageTest : public testing::SceneFixture {
 protected:
  MainSceneOptionsPageTest() : SceneFixture("procession-options") {}
  void Load() {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    Steps(1.0);  // the menu has come in
  }
  // Runs whole fixed steps until their sum reaches the given time, so a positive time gives at
  // least one step. No real time is waited for.
  void Steps(double seconds) {
    for (double t = 0; t < seconds; t += Engine::kFixedStep) engine.Step();
  }
  void Key(int key) { testing::PressKey(engine, key); }
  // Posts one pointer event stamped with the engine's clock and steps once, so its effect can be
  // checked on the next line. The mouse tests press and release with id 1 but move with id 0, so a
  // drag has to follow moves whose id differs from that of its press. Touches use
  // kTouchPointerBase for both press and release.
  void Pointer(InputEvent::Kind kind, Vec2 at, int id = 1) {
    InputEvent event;
    event.kind = kind;
    event.position = at;
    event.pointerId = id;
    event.time = engine.RealNow();
    engine.PostInput(event);
    engine.Step();
  }
  SceneObject& Find(const std::string& path) const {
    SceneObject* o = Canvas()->FindChild(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  UIOptionsPage& Page() const { return *Find("Page Options").GetComponent<UIOptionsPage>(); }
  bool Shown() const { return Find("Page Options").ActiveInHierarchy(); }
  // The row whose setting is `key`, or whose caption term is `term`.
  int Row(const std::string& keyOrTerm) const {
    // Keys and captions are compared in one pass and the first match wins. The caption is what
    // finds a row such as "Reset keys". An unknown name marks the test as failed and falls back to
    // row 0, so the caller still gets a valid index.
    const auto& rows = Page().rows;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].settingKey == keyOrTerm || rows[i].term == keyOrTerm) return static_cast<int>(i);
    ADD_FAILURE() << keyOrTerm;
    return 0;
  }
  // Goes down one row per press and relies on the selection wrapping from the last row to the
  // first to reach rows above the current one. The loop ends on nothing but a match, so the index
  // must be one that Down can land on.
  void SelectRow(int row) {
    while (Page().Selected() != row) Key(keys::kDown);
  }
  std::string ValueText(int row) const { return Page().views.at(static_cast<size_t>(row)).value->Text(); }
  // Opens the page from the menu with the keys alone: Down to Options, Enter.
  void OpenWithKeys() {
    // The scene must be loaded and its menu in, since these two presses count on Options being one
    // Down away from where the menu's selection starts. The half second afterwards lets the page
    // come in before it is checked.
    Key(keys::kDown);
    Key(keys::kReturn);
    Steps(0.5);
    ASSERT_TRUE(Shown());
  }
};

TEST_F(MainSceneOptionsPageTest, KeysAloneOpenThePageChangeEveryKindOfRowAndGoBack) {
  Load();
  OpenWithKeys();
  // Passes as soon as the menu is either inactive or switched off, so a menu object that is still
  // active after being told to leave does not fail the test.
  EXPECT_FALSE(Find("Page Menu").ActiveInHierarchy() && UIGame::instance->pageMenu->State());
  EXPECT_EQ(Page().Selected(), 0) << "the selection starts on the first row";
  EXPECT_FALSE(Page().Binding());
  const int music = Row(PlayerSettings::kMusicVolumeKey);
  ASSERT_EQ(music, 0);
  // Two presses of 5 each take the volume from 80 through 75 to 70. The store is read straight
  // away, with the page still open, so a page that saved on closing would fail here.
  Key(keys::kLeft);
  Key(keys::kLeft);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1), 70) << "stored at each change";
  EXPECT_EQ(ValueText(music), "70");

  const int fullscreen = Row(PlayerSettings::kFullscreenKey);
  SelectRow(fullscreen);
  Key(keys::kRight);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kFullscreenKey, -1), 1);
  EXPECT_EQ(ValueText(fullscreen), "On");
  // The choice is on its second value, 1, so moving on wraps round to 0.
  Key(keys::kReturn);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kFullscreenKey, -1), 0) << "Enter moves a choice on";

  const int left1 = Row("KeyLeft1");
  SelectRow(left1);
  Key(keys::kReturn);
  EXPECT_TRUE(Page().Binding());
  // J already belongs to RIGHT, so the page names the holder instead of taking the key. The store
  // is read with a default of 0, which shows that KeyLeft1 still has no stored value.
  Key('j');
  EXPECT_EQ(Page().message->Text(), "J is bound to RIGHT");
  EXPECT_EQ(Settings::GetInt("KeyLeft1", 0), 0) << "refused: nothing stored";
  Key(keys::kReturn);
  // Escape has two meanings on this page: it ends a binding in progress, and otherwise it leaves
  // the page. The next two checks tell them apart.
  Key(keys::kEscape);
  EXPECT_FALSE(Page().Binding());
  EXPECT_TRUE(Shown()) << "Escape cancels the binding, not the page";
  Key(keys::kReturn);
  Key('a');
  EXPECT_EQ(Settings::GetInt("KeyLeft1", 0), 'a');
  EXPECT_EQ(ValueText(left1), "A");
  SelectRow(Row("Reset keys"));
  // The reset writes the default key into the store rather than clearing the entry: a cleared
  // entry would read as the 0 passed below, not as 'f'.
  Key(keys::kReturn);
  EXPECT_EQ(Settings::GetInt("KeyLeft1", 0), 'f');
  EXPECT_EQ(ValueText(left1), "F");

  Key(keys::kBackspace);
  Steps(0.5);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(UIGame::instance->pageMenu->State()) << "back on the menu";
}

TEST_F(MainSceneOptionsPageTest, HoldingRightStepsFasterAndTheSelectionStaysInView) {
  Load();
  OpenWithKeys();
  // Set behind the open page's back, so the 5 expected after one press also shows that the page
  // steps from the stored value and not from a copy it took on opening.
  Settings::SetInt(PlayerSettings::kMusicVolumeKey, 0);
  // The key goes down and stays down, unlike Key(). The press itself counts as the first step,
  // from 0 to 5, before any repeat.
  testing::PostAndStep(engine, InputEvent::Kind::KeyDown, keys::kRight);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1), 5);
  // Ending half a repeat interval past the fourth keeps the release away from a repeat's edge. The
  // bounds accept 4 to 6 repeats, that is 25 to 35, to leave room for rounding to fixed steps.
  Steps(UIOptionsPage::kHoldDelay + 4.5 * UIOptionsPage::kHoldRepeat);
  testing::PostAndStep(engine, InputEvent::Kind::KeyUp, keys::kRight);
  const int held = Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1);
  EXPECT_GE(held, 5 + 4 * 5);
  EXPECT_LE(held, 5 + 6 * 5);
  Steps(1);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1), held) << "let go, it stops";

  // Up from the first row wraps to the last, which lies below the view until the list scrolls.
  const int last = static_cast<int>(Page().rows.size()) - 1;
  SceneObject& lastRow = *Page().views.back().element.Get();
  SceneObject& firstRow = *Page().views.front().element.Get();
  EXPECT_FALSE(lastRow.ActiveInHierarchy()) << "the list is longer than its view";
  Key(keys::kUp);
  EXPECT_EQ(Page().Selected(), last);
  EXPECT_TRUE(lastRow.ActiveInHierarchy());
  EXPECT_FALSE(firstRow.ActiveInHierarchy());
  // The highlight has to follow the row to where scrolling put it, so it is compared with the
  // row's position after the wrap.
  EXPECT_EQ(Page().highlight->AnchoredPosition(), lastRow.GetComponent<LayoutRect>()->AnchoredPosition());
  Key(keys::kDown);
  EXPECT_EQ(Page().Selected(), 0);
  EXPECT_TRUE(firstRow.ActiveInHierarchy());
}

// In a right-to-left language a slider is mirrored: its bar sits on the left of the row and fills
// from its right end, a press is measured from there, and Left (the key pointing where the bar
// grows) raises the value. A choice keeps Right as its next value. Back in English all is as authored.
TEST_F(MainSceneOptionsPageTest, InARightToLeftLanguageSlidersGrowLeftwardsAndTheirKeysFollow) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  Localisation::SetCurrent(&loc);
  // Clears the global pointer on every way out of the test, a failed ASSERT included. It is
  // declared after loc and therefore destroyed before it, so the pointer is gone before the table
  // it points to.
  struct Restore {
    ~Restore() { Localisation::SetCurrent(nullptr); }
  } restore;
  ASSERT_TRUE(loc.SetLanguage("ar"));
  Load();
  Click("Page Menu/Options");
  Steps(0.5);
  ASSERT_TRUE(Shown());
  const int effects = Row(PlayerSettings::kEffectsVolumeKey);
  const UIOptionsPage::RowView& view = Page().views.at(static_cast<size_t>(effects));
  const Vec2 bar = main_scene::CanvasPosition(view.bar->Owner());
  const float width = view.bar->Size().x;
  const Vec2 row = main_scene::CanvasPosition(*view.element.Get());
  EXPECT_LT(bar.x, row.x) << "the bar on the left of the row";
  EXPECT_LT(main_scene::CanvasPosition(view.value->Owner()).x, bar.x) << "its value left of it";

  const LayoutRect& fill = *view.fill->Owner().GetComponent<LayoutRect>();
  auto fillEnds = [&] {
    // The fill's two ends come from its centre and half its width. With a bar 400 wide at 75, the
    // fill should run from -100 to 200: right end at width / 2, left end 300 further left.
    const float centre = fill.AnchoredPosition().x, half = fill.SizeDelta().x / 2;
    return std::pair{centre - half, centre + half};  // in the bar's own units, its centre at 0
  };
  // The position is the bar's centre, so a quarter width to the right lies three quarters from the
  // left end but one quarter from the right. Measured from the right that is 25; the mirrored
  // point on the other side gives 75.
  Pointer(InputEvent::Kind::PointerDown, bar + Vec2{width / 4, 0});
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 25) << "a quarter in from the right end";
  Pointer(InputEvent::Kind::PointerMove, bar + Vec2{-width / 4, 0}, 0);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 75);
  Pointer(InputEvent::Kind::PointerUp, bar + Vec2{-width / 4, 0});
  EXPECT_NEAR(fillEnds().second, width / 2, 1e-3) << "the fill holds the right end";
  EXPECT_NEAR(fillEnds().first, width / 2 - 0.75f * width, 1e-3);
  // Mirrored, the bar shows its value by the size and place of the fill's rectangle, with the fill
  // amount left at 1. In English it is the other way round: a full rectangle and an amount of
  // 0.75, as checked at the end.
  EXPECT_EQ(view.fill->FillAmount(), 1);

  Page().Select(effects);
  struct Press {
    int key;
    int value;
  };
  // Starts from the 75 the drag left: two lefts raise it to 80 and 85, two rights bring it back to
  // 80 and 75. The English checks below count on that final 75.
  for (const Press& p :
       {Press{keys::kLeft, 80}, Press{keys::kPadLeft, 85}, Press{keys::kRight, 80}, Press{keys::kPadRight, 75}}) {
    Key(p.key);
    EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), p.value) << GameActionMap::KeyName(p.key);
  }
  const int judging = Row(kJudgingKey);
  Page().Select(judging);
  Key(keys::kRight);
  EXPECT_EQ(Settings::GetInt(kJudgingKey, -1), 1) << "a choice moves on with Right";
  Key(keys::kLeft);

  // The language changes with the page open, so the rows have to be laid out again in place,
  // without the scene being loaded afresh.
  loc.SetLanguage("en");
  Steps(0.1);
  EXPECT_GT(main_scene::CanvasPosition(view.bar->Owner()).x, row.x);
  EXPECT_EQ(fill.SizeDelta(), view.bar->SizeDelta()) << "the authored fill again";
  EXPECT_EQ(fill.AnchoredPosition().x, 0);
  EXPECT_NEAR(view.fill->FillAmount(), 0.75f, 1e-6);
  Page().Select(effects);
  Key(keys::kRight);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 80);
}

TEST_F(MainSceneOptionsPageTest, TheMouseDragsASliderAndPressesTheOtherRows) {
  Load();
  Click("Page Menu/Options");
  Steps(0.5);
  ASSERT_TRUE(Shown());
  const int effects = Row(PlayerSettings::kEffectsVolumeKey);
  const UIOptionsPage::RowView& view = Page().views.at(static_cast<size_t>(effects));
  const Vec2 bar = main_scene::CanvasPosition(view.bar->Owner());
  const float width = view.bar->Size().x;
  // A move with no press before it: hovering selects the row. The press that follows lands on the
  // bar's centre and so sets 50.
  Pointer(InputEvent::Kind::PointerMove, bar, 0);
  EXPECT_EQ(Page().Selected(), effects) << "the row under the mouse is selected";
  Pointer(InputEvent::Kind::PointerDown, bar);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 50);
  Pointer(InputEvent::Kind::PointerMove, bar + Vec2{width / 4, 0}, 0);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 75);
  // Two widths left of the centre is far past the bar's end, so the value is held at 0, and 300
  // off vertically shows that a drag once begun is not tied to the bar's area.
  Pointer(InputEvent::Kind::PointerMove, bar + Vec2{-width * 2, 300}, 0);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 0) << "off the bar, the drag goes on";
  Pointer(InputEvent::Kind::PointerUp, bar + Vec2{-width * 2, 300});
  EXPECT_NEAR(view.fill->FillAmount(), 0, 1e-6);

  // A touch drags too.
  Pointer(InputEvent::Kind::PointerDown, bar + Vec2{width / 2, 0}, kTouchPointerBase);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kEffectsVolumeKey, -1), 100);
  Pointer(InputEvent::Kind::PointerUp, bar + Vec2{width / 2, 0}, kTouchPointerBase);

  const int language = Row(PlayerSettings::kLanguageKey);
  // Row objects are named from 1 while rows are indexed from 0, hence the added one.
  Click("Page Options/Rows/Row " + std::to_string(language + 1));
  engine.Step();
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kLanguageKey, -1), 1);
  // Pointing at the last row shown brings the next one into view.
  const int lastShown = [&] {
    // Rows outside the view are inactive, so the highest active index is the lowest row on show.
    // One more must exist below it for the scroll to have something to reveal.
    int last = 0;
    for (size_t i = 0; i < Page().views.size(); ++i)
      if (Page().views[i].element->ActiveInHierarchy()) last = static_cast<int>(i);
    return last;
  }();
  ASSERT_LT(lastShown + 1, static_cast<int>(Page().rows.size()));
  Pointer(InputEvent::Kind::PointerMove, main_scene::CanvasPosition(*Page().views[lastShown].element.Get()), 0);
  EXPECT_TRUE(Page().views[lastShown + 1].element->ActiveInHierarchy());
  Click("Page Options/Back");
  Steps(0.5);
  EXPECT_FALSE(Shown());
}

TEST_F(MainSceneOptionsPageTest, ThePadWorksAsArrowsEnterAndBack) {
  Load();
  testing::PressKey(engine, keys::kPadDown);
  testing::PressKey(engine, keys::kPadA);
  Steps(0.5);
  ASSERT_TRUE(Shown());
  Key(keys::kPadRight);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1), 85);
  SelectRow(Row("PadTap"));
  // The first button starts the binding and the second becomes its value, so a button that
  // normally acts on the page is taken as input here. With the binding over, B means back again.
  Key(keys::kPadA);
  Key(keys::kPadX);
  EXPECT_EQ(Settings::GetInt("PadTap", 0), keys::kPadX);
  Key(keys::kPadB);
  Steps(0.5);
  EXPECT_FALSE(Shown());
}

TEST_F(MainSceneOptionsPageTest, ThePausePanelOpensThePageOverTheHeldRunAndGetsItBack) {
  Load();
  Click("Page Menu/Play");
  Steps(1);
  Click("Page Level/Entry 1");
  Steps(2);
  Key(keys::kEscape);
  UIPauseOverlay& pause = *UIPauseOverlay::instance;
  ASSERT_TRUE(pause.Paused());
  // The pause panel's selection starts on Resume, so one Down reaches Options.
  Key(keys::kDown);  // Resume, then Options
  Key(keys::kReturn);
  Steps(0.2);
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(pause.Paused()) << "the run stays held";
  Key(keys::kLeft);
  EXPECT_EQ(Settings::GetInt(PlayerSettings::kMusicVolumeKey, -1), 75);
  // The page and the pause panel both answer to Escape. One press must close just the page on top;
  // the next one then ends the pause.
  Key(keys::kEscape);
  Steps(0.2);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(pause.Paused()) << "Escape left the options, not the pause";
  Key(keys::kEscape);
  EXPECT_FALSE(pause.Paused());
}

TEST_F(MainSceneOptionsPageTest, ChoicesAreKeptAfterTheSceneReloadsAndInANewStore) {
  Load();
  OpenWithKeys();
  Key(keys::kLeft);
  SelectRow(Row("KeyTap2"));
  Key(keys::kReturn);
  Key('k');
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  Steps(1.0);
  OpenWithKeys();
  EXPECT_EQ(ValueText(0), "75");
  EXPECT_EQ(ValueText(Row("KeyTap2")), "K");
  // A second store on the same file while the first is still in use: the values can be there only
  // if they have already been written to disk, not merely kept in memory.
  SettingsStore restarted(SettingsFile());  // the next start of the program
  EXPECT_EQ(restarted.GetInt(PlayerSettings::kMusicVolumeKey, -1), 75);
  EXPECT_EQ(restarted.GetInt("KeyTap2", -1), 'k');
}

// The two comfort rows step through their values, which read back through the options they set,
// and are kept after the scene reloads and in a new store.
TEST_F(MainSceneOptionsPageTest, MarkerStyleAndReduceMotionRowsSetTheirOptionsAndAreKept) {
  Load();
  OpenWithKeys();
  const int markers = Row(ComfortOptions::kMarkerStyleKey);
  SelectRow(markers);
  EXPECT_EQ(ValueText(markers), "Off");
  Key(keys::kRight);
  EXPECT_EQ(ValueText(markers), "Colours");
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 1);
  Key(keys::kRight);
  EXPECT_EQ(ValueText(markers), "Colours and shapes");
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 2);
  const int motion = Row(ComfortOptions::kReduceMotionKey);
  SelectRow(motion);
  Key(keys::kRight);
  EXPECT_EQ(ValueText(motion), "On");
  EXPECT_TRUE(ComfortOptions::ReduceMotion());
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  Steps(1.0);
  OpenWithKeys();
  EXPECT_EQ(ValueText(Row(ComfortOptions::kMarkerStyleKey)), "Colours and shapes");
  EXPECT_EQ(ValueText(Row(ComfortOptions::kReduceMotionKey)), "On");
  EXPECT_EQ(ComfortOptions::MarkerStyle(), 2);
  SettingsStore restarted(SettingsFile());
  EXPECT_EQ(restarted.GetInt(ComfortOptions::kMarkerStyleKey, -1), 2);
  EXPECT_EQ(restarted.GetInt(ComfortOptions::kReduceMotionKey, -1), 1);
}

// What a program shows of its options: every row with a setting as "key stored-value shown-text",
// then the language and each binding slot's code in use.
std::string OptionsReport(const UIOptionsPage& page) {
  // Both processes build this text the same way, so comparing two strings compares stored value,
  // shown text and bindings in one go. The order is that of the rows and the slots, and a setting
  // that was never stored reads as -1.
  std::ostringstream report;
  for (size_t i = 0; i < page.rows.size(); ++i) {
    const OptionRow& r = page.rows[i];
    // Rows without a setting, such as the key reset, have nothing to store and so nothing to
    // compare.
    if (r.settingKey.empty()) continue;
    report << r.settingKey << " " << Settings::GetInt(r.settingKey, -1) << " " << page.views.at(i).value->Text()
           << "\n";
  }
  report << "language " << Localisation::Current().Language() << "\n";
  for (const BindingSlot& slot : GameActionMap::Slots())
    report << "code " << slot.settingKey << " " << GameActionMap::Code(slot) << "\n";
  return report.str();
}

// The two paths travel to the second process through its environment, because its command line is
// taken up by the test framework's own flags.
constexpr const char* kRestartedFile = "PROCESSION_RESTARTED_SETTINGS";
constexpr const char* kRestartedReport = "PROCESSION_RESTARTED_REPORT";

// The program started again: run by the test below in a new process of this test program, on the
// settings file the first one left, opened as --settings opens it. Never run on its own.
TEST_F(MainSceneOptionsPageTest, DISABLED_StartedAgainReportsTheOptions) {
  const char* file = std::getenv(kRestartedFile);
  const char* report = std::getenv(kRestartedReport);
  ASSERT_TRUE(file && report) << "run by EveryOptionIsKeptWhenTheProgramStartsAgain";
  Settings::SetCurrent(nullptr);  // not the fixture's store: the program's own, at the named file
  CommonOptions options;
  options.settingsFile = file;
  // The options must be applied before the scene loads, so that the page and the bindings start
  // from the named file. An empty result means the start-up goes on.
  ASSERT_EQ(ApplyCommonOptions(options, "procession-headless", "", std::cout, std::cerr), std::nullopt);
  Load();
  OpenWithKeys();
  // The temporary stream is closed at the end of this statement, so the report is complete before
  // the process exits and the parent reads it.
  std::ofstream(report) << OptionsReport(Page());
}

// Every row changed in one process is read back, shown and in use in the next.
TEST_F(MainSceneOptionsPageTest, EveryOptionIsKeptWhenTheProgramStartsAgain) {
  Load();
  OpenWithKeys();
  const std::string untouched = OptionsReport(Page());
  // Keys no other slot holds: letters for the keyboard's slots, free buttons for the pad's.
  const int keyboard[] = {'a', 'b', 'c', 'd', 'e', 'g', 'p'};
  // A key held by another slot would be refused, as J is in the first test, and its row would stay
  // unchanged. Each key is therefore also used just once, by the two counters below.
  const int pad[] = {keys::kPadX, keys::kPadY, keys::kPadBack};
  size_t keyboardUsed = 0, padUsed = 0;
  for (int row = 0; row < static_cast<int>(Page().rows.size()); ++row) {
    const OptionRow r = Page().rows[static_cast<size_t>(row)];
    if (r.settingKey.empty()) continue;
    SelectRow(row);
    switch (r.kind) {
      case OptionRow::Kind::Slider: Key(keys::kLeft); break;   // volumes start full, offsets at 0
      case OptionRow::Kind::Choice: Key(keys::kRight); break;  // every choice starts on its first
      case OptionRow::Kind::KeyBind: {
        // The slot itself says which device it belongs to, and the key offered must come from that
        // device's list.
        const bool isPad = GameActionMap::FindSlot(r.settingKey)->pad;
        Key(keys::kReturn);
        Key(isPad ? pad[padUsed++] : keyboard[keyboardUsed++]);
        break;
      }
      case OptionRow::Kind::Button: break;
    }
  }
  // Each slot must have been given a key exactly through its row; a slot without a row on the page
  // would leave the sum short.
  ASSERT_EQ(keyboardUsed + padUsed, GameActionMap::Slots().size());
  const std::string changed = OptionsReport(Page());
  {
    std::istringstream before(untouched), after(changed);
    // Both reports list the same rows in the same order, so lines can be paired by position. The
    // language and code lines are left out here and are compared after the restart instead.
    for (std::string a, b; std::getline(before, a) && std::getline(after, b);)
      if (a.rfind("code ", 0) != 0 && a.rfind("language", 0) != 0) {
        EXPECT_NE(a, b) << "the row did not change";
      }
  }

  const std::filesystem::path report = SettingsFile().parent_path() / "restarted.txt";
  const std::filesystem::path log = SettingsFile().parent_path() / "restarted.log";
  std::vector<std::string> env;
  // posix_spawn replaces the child's whole environment with the array it is given, so the current
  // variables are copied first and the two paths added.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kRestartedFile) + "=" + SettingsFile().string());
  env.push_back(std::string(kRestartedReport) + "=" + report.string());
  std::vector<std::string> args = {"procession_tests", "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=MainSceneOptionsPageTest.DISABLED_StartedAgainReportsTheOptions"};
  // Builds the null-terminated pointer array that posix_spawn expects. The pointers lead into the
  // strings themselves, so neither vector may change until the child has been started.
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output is opened on the log first and standard error then duplicated from it. In the
  // reverse order, errors would go to the parent's output and be lacking from the log shown on
  // failure.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  // /proc/self/exe is Linux's link to the running program, so the child is this same test binary
  // wherever it lies. The call returns an error number rather than setting errno, and 0 means it
  // started.
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waits until the child has ended; before that, the report and the log could be absent or half
  // written.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::ifstream logText(log);
  const std::string childLog((std::istreambuf_iterator<char>(logText)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childLog;
  std::ifstream reportText(report);
  const std::string restarted((std::istreambuf_iterator<char>(reportText)), std::istreambuf_iterator<char>());
  // A matching exit code alone would not be enough: if the filter had matched no test, the report
  // would be empty, and this comparison would catch it.
  EXPECT_EQ(restarted, changed) << childLog;
}

}  // namespace
}  // namespace procession
