#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/replay_store.h"
#include "app/replay_watch.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"
#include "screens/ui_key_caps.h"
#include "screens/ui_keyboard_navigation.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"
#include "screens/ui_right_to_left_mirror.h"
#include "services/haptic_type.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"
#include "util/text_utils.h"

namespace procession::main_scene {
namespace {

// Reads a kept replay and asks for it to be watched; a file that cannot be read is one log line.
void WatchFile(const std::filesystem::path& file) {
  auto replay = std::make_shared<Replay>();
  std::string error;
  if (ReadReplayFile(file, *replay, error)) {
    ReplayWatch::Request(std::move(replay));
  } else {
    Log::Error(error);
  }
}

constexpr const char* kPopTipTemplate = "SC Main Pop Tip";
constexpr const char* kLockedTip = "Win the level before it to unlock this one";

// Back (Escape, Backspace, gamepad B) on the level select takes it out and brings the menu in.
class LevelPageBack : public Component, public KeyHandler {
 public:
  Ref<UIPage> level;
  Ref<UIPage> menu;

  void OnKeyDown(int key) override {
    if (!level || !menu || !level->State() || !GameActionMap::Means(key, GameAction::Back)) return;
    level->Out();
    menu->In();
  }
};

// The keys of a run as caps over what they do: LEFT, RIGHT and the tap, named from the bindings, on
// the dark ground below the road. The caps stand for the run's buttons, which a right-to-left
// language leaves on their physical sides, so the row keeps LEFT on the left as they do; each word
// under its cap still reads in its own direction.
void KeyHint(Engine& e, SceneObject& page) {
  constexpr Color kCap{0.93f, 0.91f, 0.86f, 0.95f};
  constexpr Color kCapInk{0.1f, 0.08f, 0.14f, 1};
  SceneObject& row = detail::Element(e, page, "Key Hint", {0, -800}, {1000, 140});
  UIKeyCaps& caps = row.AddComponent<UIKeyCaps>();
  row.AddComponent<UIKeepSides>();
  struct Column {
    GameAction action;
    float x;
    const char* term;
  };
  const Column columns[] = {
      {GameAction::Left, -300, "LEFT"}, {GameAction::Right, 0, "RIGHT"}, {GameAction::Tap, 300, "Tap on the beat"}};
  for (const Column& column : columns) {
    SceneObject& box = detail::Element(e, row, std::string("Cap ") + column.term, {column.x, 30}, {64, 60});
    UIKeyCaps::Cap cap;
    cap.action = column.action;
    cap.box = box.GetComponent<LayoutRect>();
    cap.wide = detail::Element(e, box, "Wide", {0, 0}, {64, 36}).GetComponent<LayoutRect>();
    cap.tall = detail::Element(e, box, "Tall", {0, 0}, {40, 60}).GetComponent<LayoutRect>();
    detail::Image(cap.wide->Owner(), kCap);
    detail::Image(cap.tall->Owner(), kCap);
    for (int i = 0; i < 4; ++i) {
      SceneObject& corner = detail::Element(e, box, "Corner " + std::to_string(i), {0, 0}, {24, 24});
      detail::Image(corner, kCap, UIImage::Shape::Circle);
      cap.corner[i] = corner.GetComponent<LayoutRect>();
    }
    TextLabel& name = Text(e, box, "Name", {0, 0}, {64, 60}, "", 30, true, kCapInk);
    cap.name = &name;
    caps.caps.push_back(cap);
    Text(e, row, std::string("Word ") + column.term, {column.x, -40}, {300, 50}, column.term, 30, false,
         {0.95f, 0.93f, 0.88f, 0.85f});
  }
}

}  // namespace

UIPopTip& PopTips(Engine& e, SceneObject& parent, int lines) {
  // One template a height: a tip of `lines` lines of text.
  const float text = lines <= 1 ? 80.f : 44.f * static_cast<float>(lines);
  const float height = text + 10;
  const std::string name = lines <= 1 ? std::string(kPopTipTemplate) : kPopTipTemplate + std::to_string(lines);
  if (!e.HasTemplate(name)) {
    e.RegisterTemplate(name, [text, height, lines](SceneObject& root) {
      Engine& engine = root.GetEngine();
      root.AddComponent<LayoutRect>().SetSizeDelta({940, height});
      root.AddComponent<CanvasGroup>();
      detail::Image(root, {0.08f, 0.06f, 0.13f, 0.94f});
      detail::Image(detail::Element(engine, root, "Edge", {0, -height / 2 + 4}, {940, 8}), kGold);
      UIPopTipItem& item = root.AddComponent<UIPopTipItem>();
      item.text = &Text(engine, root, "Text", {0, 0}, {900, text}, "", lines <= 1 ? 38.f : 32.f);
      item.audioIn = Sound("Pop");
      root.AddComponent<TweenAlpha>();
      root.AddComponent<TweenScale>().easeIn = Ease::OutBack;
      root.AddComponent<TweenPosition>();
    });
  }
  SceneObject& o = detail::Element(e, parent, "Pop Tips", {0, -520}, {960, 300});
  UIPopTip& tips = o.AddComponent<UIPopTip>();
  tips.addTime = 0.3f;
  tips.timeStep = 0.25f;
  tips.stepInfos = {{0.f, 0.6f, {0, -60}, 0.f}, {1.f, 1.f, {0, 0}, 2.5f}, {0.f, 0.9f, {0, height}, 0.f}};
  tips.popTipItemPrefab = e.LoadTemplate(name);
  return tips;
}

// The title over the procession, and Play, which takes the menu out and brings the level select in;
// Back on the level select brings the menu back.
void BuildMenuPage(Engine& e, SceneObject& canvas, UIGame& ui) {
  UIPage& menu = Page(e, canvas, "Page Menu", "M");
  SceneObject& o = menu.Owner();
  // A band across the screen, as the sky behind it is: on a landscape screen it reaches the edges.
  SceneObject& band = detail::Element(e, o, "Title Band", {0, 560}, {detail::kAcrossScreen, 300});
  band.GetComponent<LayoutRect>()->beyondCanvas = true;
  detail::Image(band, {0.05f, 0.04f, 0.09f, 0.55f});
  Text(e, o, "Title", {0, 600}, {1000, 170}, "Procession", 130, true);
  Text(e, o, "Subtitle", {0, 490}, {1000, 70}, "Carry them home in time", 44, false, kGold);
  UIButton& play = PanelButton(e, o, kPlayButton, {0, -120}, {520, 150}, "Play");
  Ref<UIPage> menuRef(&menu);
  Ref<UIPage> levelRef = ui.pageLevel;
  play.PointerClick.AddListener(menuRef, [](UIPage& p) { p.Out(); });
  play.PointerClick.AddListener(levelRef, [](UIPage& p) { p.In(); });
  PanelButton(e, o, kOptionsButton, {-130, -262}, {250, 96}, "Options");
  PanelButton(e, o, kCalibrateButton, {130, -262}, {250, 96}, "Calibrate");
  Text(e, o, "Hint", {0, -372}, {1000, 60}, "Press LEFT and RIGHT as the markers reach the buttons", 32, false,
       {0.95f, 0.93f, 0.88f, 0.7f});
  KeyHint(e, o);
  ui.pageMenu = &menu;
  LevelPageBack& back = canvas.AddComponent<LevelPageBack>();
  back.level = ui.pageLevel;
  back.menu = &menu;
}

namespace {
// The mouse over an entry brightens its background as over a panel button, from the colour it has at
// that moment (an entry's lock look changes it); black, the unlocked tint, brightens as a dark grey
// (0.1 a channel) would, so that the change shows.
void HoverBrightening(UIButton& button, UIImage& background) {
  struct Hover {
    Color rest, lit;
    bool on = false;
  };
  auto hover = std::make_shared<Hover>();
  Ref<UIImage> image(&background);
  button.PointerEnter.AddListener(image, [hover](UIImage& i) {
    if (hover->on) return;
    const Color c = i.Color();
    auto up = [](float v) { return std::min(1.f, std::max(v, 0.1f) * 1.7f); };
    hover->rest = c;
    hover->lit = {up(c.r), up(c.g), up(c.b), c.a};
    hover->on = true;
    i.SetColor(hover->lit);
  });
  button.PointerExit.AddListener(image, [hover](UIImage& i) {
    if (!hover->on) return;
    hover->on = false;
    // A lock look set meanwhile is kept.
    if (i.Color() == hover->lit) i.SetColor(hover->rest);
  });
}

// A padlock: the body is the returned image, the shackle an arch of three bars above it.
UIImage& LockSymbol(Engine& e, SceneObject& entry, Vec2 at) {
  constexpr Color kSteel{0.72f, 0.72f, 0.78f, 1};
  SceneObject& lock = detail::Element(e, entry, "Lock", at + Vec2{0, -8}, {44, 34});
  UIImage& body = detail::Image(lock, kSteel);
  detail::Image(detail::Element(e, lock, "Shackle Left", {-14, 26}, {7, 22}), kSteel);
  detail::Image(detail::Element(e, lock, "Shackle Right", {14, 26}, {7, 22}), kSteel);
  detail::Image(detail::Element(e, lock, "Shackle Top", {0, 36}, {35, 7}), kSteel);
  detail::Image(detail::Element(e, lock, "Keyhole", {0, 2}, {8, 12}), {0.2f, 0.2f, 0.24f, 1}, UIImage::Shape::Circle);
  return body;
}
}  // namespace

// An entry of the level page: number, name, length, tempo, best and lock. A press on an unlocked one
// starts its level, one on a locked one shakes it and says how to unlock it. The mouse over it
// brightens its background as over a panel button.
UILevelItem& LevelEntry(Engine& e, UIPage& page, int index, Vec2 at, Ref<UIPopTip> tips) {
  SceneObject& entry = detail::Element(e, page.Owner(), EntryName(index), at, {860, 160});
  UIImage& background = detail::Image(entry, {0, 0, 0, 0.7058824f});
  UIButton& button = entry.AddComponent<UIButton>();
  button.audioClick = Sound("Click");
  button.hapticType = HapticType::Light;
  UILevelItem& item = entry.AddComponent<UILevelItem>();
  Ref<detail::Shake> shake(&entry.AddComponent<detail::Shake>());
  item.backgroundImage = &background;
  Text(e, entry, "Number", {-370, 0}, {90, 100}, std::to_string(index + 1), 64, true, kGold);
  item.textName = &Text(e, entry, "Name", {-60, 28}, {520, 70}, "", 50);
  item.textName->alignment = TextLabel::Alignment::Left;
  item.textTime = &Text(e, entry, "Time", {-230, -40}, {180, 56}, "", 36, false, kGold);
  item.textTime->alignment = TextLabel::Alignment::Left;
  // Wide enough for the unit in every language on one line ("نبضة/دقيقة 96"); its left edge stays
  // where the length's column ends.
  item.textTempo = &Text(e, entry, "Tempo", {20, -40}, {320, 56}, "", 36, false, kGold);
  item.textTempo->alignment = TextLabel::Alignment::Left;
  item.textBestRank = &Text(e, entry, "Best Rank", {270, 24}, {160, 76}, "", 64, true, kGold);
  item.textBestPercent = &Text(e, entry, "Best Percent", {270, -42}, {200, 50}, "", 34);
  item.nextImage = &detail::Image(detail::Element(e, entry, "Next", {385, 0}, {48, 48}), kGold, UIImage::Shape::Circle);
  item.lockImage = &LockSymbol(e, entry, {385, 0});
  item.lockImage->Owner().SetActive(false);  // authored unlocked; the list locks what it must
  HoverBrightening(button, background);
  Ref<UILevelItem> itemRef(&item);
  Ref<UIPage> pageRef(&page);
  button.PointerClick.AddListener(itemRef, [pageRef, shake, tips](UILevelItem& it) {
    if (it.IsLocked()) {
      if (shake) shake->Start();
      if (tips && tips->activeItems.empty() && tips->PendingCount() == 0) tips->AddPureText(TextUtils::Loc(kLockedTip));
      return;
    }
    if (pageRef) pageRef->Out();
    it.OnDown();
  });
  return item;
}

// One entry per level of the list, and the player's imported songs under them; a level with a kept
// run offers its best one in the judging mode now chosen to watch. Back goes to the menu.
void BuildLevelPage(Engine& e, SceneObject& canvas, UIGame& ui, std::shared_ptr<DanceDataCategory> levels) {
  const std::filesystem::path replays = ReplayStore::DefaultFolder();
  const int mode = Settings::GetInt(ReplayStore::kModeKey, 0);
  UIPage& page = Page(e, canvas, "Page Level", "M");
  SceneObject& o = page.Owner();
  Text(e, o, "Title", {0, 640}, {1000, 120}, "Level", 96, true);
  UILevelItemArea& area = o.AddComponent<UILevelItemArea>();
  const int count = levels ? static_cast<int>(levels->danceDatas.size()) : 0;
  const int authored = levels ? GameLevelCount(*levels) : 0;
  UIPopTip& tips = PopTips(e, o);
  area.danceDataCategory = levels;
  for (int i = 0; i < authored; ++i) {
    UILevelItem& item = LevelEntry(e, page, i, {0, 380.f - 190.f * i}, &tips);
    if (const auto best = replays.empty() ? std::nullopt : ReplayStore(replays).Best(i, mode)) {
      const std::filesystem::path file = replays / best->file;
      PanelButton(e, item.Owner(), kWatchButton, {110, -40}, {140, 56}, "Watch").PointerClick.AddListener([file] {
        WatchFile(file);
      });
    }
    area.levelItems.emplace_back(&item);
  }
  if (count > authored) BuildSongsSection(e, canvas, page, area, tips, authored, 380.f - 190.f * authored);
  ui.pageLevel = &page;
}

void BuildSelectionHighlight(Engine& e, SceneObject& canvas) {
  detail::Image(detail::Element(e, canvas, kSelection, {0, 0}, {100, 100}), {kGold.r, kGold.g, kGold.b, 0.9f});
}

// Arrows, Tab and the d-pad move between the buttons of the page shown, Return and A press them;
// a gold tint marks the one selected. Inactive pages' buttons are skipped. Each page selects the
// button it leads with as it comes in, so Return works at once.
void BuildMenuNavigation(SceneObject& canvas, UIGame& ui) {
  UIKeyboardNavigation& keyboard = canvas.AddComponent<UIKeyboardNavigation>();
  keyboard.router = canvas.GetComponent<InputRouter>();
  // Made before the pages (BuildSelectionHighlight), so it is drawn beneath them: a gold rim around the
  // selected button that leaves the button's own hover and press shades untouched.
  SceneObject* highlight = canvas.FindChild(kSelection);
  if (highlight) keyboard.highlight = highlight->GetComponent<LayoutRect>();
  Ref<UIKeyboardNavigation> nav(&keyboard);
  auto add = [&](UIPage* page, const std::string& name) -> SceneObject* {
    SceneObject* o = page ? page->Owner().FindChild(name) : nullptr;
    if (o) keyboard.elements.emplace_back(o);
    return o;
  };
  auto leadWith = [&](UIPage* page, SceneObject* button) {
    if (!page || !button) return;
    Ref<SceneObject> target(button);
    page->onIn.AddListener(nav, [target](UIKeyboardNavigation& k) { k.Select(target.Get()); });
  };
  leadWith(ui.pageMenu.Get(), add(ui.pageMenu.Get(), kPlayButton));
  add(ui.pageMenu.Get(), kOptionsButton);
  add(ui.pageMenu.Get(), kCalibrateButton);
  if (UILevelItemArea* area = ui.pageLevel ? ui.pageLevel->GetComponent<UILevelItemArea>() : nullptr) {
    for (size_t i = 0; i < area->levelItems.size(); ++i) {
      add(ui.pageLevel.Get(), EntryName(static_cast<int>(i)));
      add(ui.pageLevel.Get(), EntryName(static_cast<int>(i)) + "/" + kDeleteSongButton);
    }
    add(ui.pageLevel.Get(), kSongsUpButton);
    add(ui.pageLevel.Get(), kSongsDownButton);
    Ref<UILevelItemArea> areaRef(area);
    ui.pageLevel->onIn.AddListener(nav, [areaRef](UIKeyboardNavigation& k) {
      if (UILevelItem* newest = areaRef ? areaRef->NewestUnlocked() : nullptr) k.Select(&newest->Owner());
    });
  }
  leadWith(ui.pageSuccess.Get(), add(ui.pageSuccess.Get(), kRetryButton));
  for (const char* button : {kNextLevelButton, kLevelSelectButton, kRestartButton}) add(ui.pageSuccess.Get(), button);
  add(ui.pageSuccess.Get(), kWatchButton);
  leadWith(ui.pageFailed.Get(), add(ui.pageFailed.Get(), kRestartButton));
  // Keep leads on the page that asks before a song is deleted: Return twice never deletes by chance.
  if (SceneObject* confirm = canvas.FindChild(kDeleteSongPage)) {
    UIPage* page = confirm->GetComponent<UIPage>();
    leadWith(page, add(page, kKeepSongButton));
    add(page, kConfirmDeleteButton);
  }
}

}  // namespace procession::main_scene
