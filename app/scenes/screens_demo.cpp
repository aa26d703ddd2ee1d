/*
 * Builds a scene that puts the screen widgets on one canvas over a small world, and registers it
 * with the engine under its name. Build runs top to bottom and the order matters: templates and
 * the in-memory progress come first, then the level page, switch and counting button, then the tip
 * area and the floating numbers that load those templates. The widgets are joined by listeners on
 * button events, while two small components feed the tip area and the number area on timers from
 * their Update. The list of selectable objects filled along the way serves both keyboard
 * navigation and the later wiring of entries to tips.
 */
#include "app/scenes/screens_demo.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scene_elements.h"
#include "dance/dance_data.h"
#include "dance/dance_data_category.h"
#include "dance/game_manager.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/io/settings.h"
#include "screens/camera_manager.h"
#include "screens/ui_button.h"
#include "screens/ui_button_switch.h"
#include "screens/ui_game.h"
#include "screens/ui_hud_area.h"
#include "screens/ui_hud_item.h"
#include "screens/ui_keyboard_navigation.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"
#include "services/ads_config.h"
#include "services/i_ads_manager.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

using detail::Element;
using detail::Image;
using detail::Sound;

// RegisterTemplates stores under these keys and Build loads by them, so both sides must keep using
// the same constants.
constexpr const char* kPopTipTemplate = "Screens Demo Pop Tip";
constexpr const char* kAddPointTemplate = "Screens Demo Add Point";
constexpr Color kInk{0.93f, 0.92f, 0.88f, 1};
constexpr Color kGold{1.0f, 0.78f, 0.3f, 1};
constexpr Color kPanel{0.16f, 0.2f, 0.34f, 1};

// Progress held in memory while the scene lives, so the demo shows two unlocked entries on every
// machine and never writes the player's settings.
class DemoProgress : public Component {
 public:
  // The key is written before the store becomes current, so whoever reads the settings through it
  // already finds the level there.
  void OnCreate() override {
    store_ = std::make_unique<SettingsStore>("");
    store_->SetInt(GameManager::kLevelKey, 1);
    Settings::SetCurrent(store_.get());
  }
  void OnDestroy() override { Release(); }
  ~DemoProgress() override { Release(); }

 private:
  // Runs from both OnDestroy and the destructor, so it must bear a second call: after the first,
  // store_ is null and nothing happens. The current settings are cleared only if they still point
  // at this store, which leaves a store installed later by someone else alone. Clearing comes
  // before the reset, or the settings would briefly refer to a destroyed object.
  void Release() {
    if (store_ && &Settings::Current() == store_.get()) Settings::SetCurrent(nullptr);
    store_.reset();
  }
  std::unique_ptr<SettingsStore> store_;
};

// Queues a tip every second, turn about plain text and a level announcement.
class DemoTipFeeder : public Component {
 public:
  Ref<UIPopTip> area;
  void Update() override {
    timer_ += Time::Delta();
    if (timer_ < 1 || !area) return;
    // Subtracting the period instead of zeroing keeps the remainder, so the rhythm doesn't drift:
    // 1.02 s leaves 0.02 s. At most one tip goes out per frame; after a 3 s stall the backlog is
    // worked off over the next frames.
    timer_ -= 1;
    ++count_;
    // Two plain texts, then a level: counts 1 and 2 give "TIP 1" and "TIP 2", count 3 announces
    // level 1, count 6 level 2.
    if (count_ % 3 == 0) {
      area->Add(PopTipType::Level, PopTipPayload{std::nullopt, count_ / 3});
    } else {
      area->AddPureText("TIP " + std::to_string(count_));
    }
  }

 private:
  float timer_ = 0;
  int count_ = 0;
};

// A point circling in the world, with a floating number over it every 0.75 s.
class DemoMovingPoint : public Component {
 public:
  Ref<UIHudArea> hud;
  void Update() override {
    angle_ += Time::Delta() * 1.2f;
    // An ellipse about (0, -7.6), 3.2 wide to each side and 0.7 up and down, so y stays between
    // -8.3 and -6.9. At 1.2 radians a second one turn takes about 5.2 s.
    const Vec3 at{3.2f * std::cos(angle_), -7.6f + 0.7f * std::sin(angle_), 0};
    Owner().SetLocalPosition(at);
    timer_ += Time::Delta();
    if (timer_ < 0.75f || !hud) return;
    timer_ -= 0.75f;
    // The counter is raised before the remainder is taken, so the values run 10, 15, 20, 5 and
    // repeat. The point is a root object, so its local position is also the world position passed
    // here.
    hud->Add(5 + 5 * (++count_ % 4), {at.x, at.y}, UIHudArea::Type::AddPoint);
  }

 private:
  float angle_ = 0;
  float timer_ = 0;
  int count_ = 0;
};

// Adds a centred child of the parent that carries the text. Callers pass an empty string where a
// component or listener fills the text in later, and keep the returned reference to hand it over.
TextLabel& Label(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                 const std::string& text, float fontSize, Color color = kInk,
                 TextLabel::Alignment alignment = TextLabel::Alignment::Center) {
  TextLabel& label = Element(e, parent, name, position, size).AddComponent<TextLabel>();
  label.SetText(text);
  label.SetFontSize(fontSize);
  label.SetColor(color);
  label.alignment = alignment;
  return label;
}

// Each template is registered only if its key is still free, so building the scene again on the
// same engine doesn't register it twice. The builders capture nothing and take the engine from the
// root they are given, since they can run long after this function has returned.
void RegisterTemplates(Engine& e) {
  if (!e.HasTemplate(kPopTipTemplate)) {
    e.RegisterTemplate(kPopTipTemplate, [](SceneObject& root) {
      Engine& engine = root.GetEngine();
      root.AddComponent<LayoutRect>().SetSizeDelta({560, 70});
      root.AddComponent<CanvasGroup>();
      Image(root, {0.22f, 0.2f, 0.3f, 0.9f});
      UIPopTipItem& item = root.AddComponent<UIPopTipItem>();
      item.text = &Label(engine, root, "Text", {0, 0}, {540, 60}, "", 38, kInk);
      item.audioIn = Sound("Pop");
      root.AddComponent<TweenAlpha>().ignoreTimeScale = false;
      TweenScale& scale = root.AddComponent<TweenScale>();
      scale.ignoreTimeScale = false;
      scale.easeIn = Ease::OutBack;
      root.AddComponent<TweenPosition>().ignoreTimeScale = false;
    });
  }
  if (!e.HasTemplate(kAddPointTemplate)) {
    e.RegisterTemplate(kAddPointTemplate, [](SceneObject& root) {
      Engine& engine = root.GetEngine();
      root.AddComponent<LayoutRect>().SetSizeDelta({220, 80});
      root.AddComponent<CanvasGroup>();
      UIHudItem& item = root.AddComponent<UIHudItem>();
      item.text = &Label(engine, root, "Text", {0, 0}, {220, 80}, "", 52, kGold);
      item.text->bold = true;
      item.audio = Sound("Tick");
      item.stepInfos = {{0.f, 0.4f, {0, 0}, Ease::OutBack, 0.25f},
                        {1.f, 1.f, {0, 60}, Ease::Linear, 0.45f},
                        {0.f, 0.8f, {0, 150}, Ease::Linear, 0.f}};
      root.AddComponent<TweenAlpha>();
      root.AddComponent<TweenScale>();
      root.AddComponent<TweenPosition>().relative = true;
    });
  }
}

// Makes four levels in memory, numbered 0 to 3 in list order. Each time range starts at 2 and ends
// at 2 plus the length, so "Procession" with 125.5 gets 2 to 127.5 and the difference remains the
// length.
std::shared_ptr<DanceDataCategory> DemoLevels() {
  struct Entry {
    const char* name;
    float length;
  };
  auto levels = std::make_shared<DanceDataCategory>();
  int index = 0;
  for (const Entry& entry :
       {Entry{"Rehearsal", 16}, Entry{"Procession", 125.5f}, Entry{"Wake", 59.9f}, Entry{"Requiem", 212}}) {
    auto level = std::make_shared<DanceData>();
    level->name = entry.name;
    level->level = index++;
    level->timeRange = {2, 2 + entry.length};
    level->beatTime = 0.5f;
    levels->danceDatas.push_back(level);
  }
  return levels;
}

void Build(Engine& e) {
  RegisterTemplates(e);
  // Stands ahead of the Game Manager, whose level key it fills, so that the demo's store is set up
  // before the manager is created.
  e.CreateObject("Demo Progress").AddComponent<DemoProgress>();
  e.CreateObject("Game Manager").AddComponent<GameManager>();
  // The vendor services start on their offline backends, as on any desktop build.
  std::string error;
  std::shared_ptr<AdsConfig> adsConfig = AdsConfig::LoadAsset(error);
  // A config that fails to load is only logged; the scene is still built, and the ads manager is
  // given the null pointer.
  if (!adsConfig) Log::Error(error);
  e.CreateObject("Services").AddComponent<IAdsManager>().adsConfig = adsConfig;

  detail::Sprite(e, nullptr, "Backdrop", {0, 0}, {40, 40}, {0.07f, 0.06f, 0.1f, 1}, -1);

  Camera& camera = detail::CanvasCamera(e, "Main Camera");
  e.CreateObject("Camera Manager").AddComponent<CameraManager>().main = &camera;

  SceneObject& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  InputRouter& router = canvas.AddComponent<InputRouter>();
  canvas.AddComponent<UIGame>();
  UIKeyboardNavigation& keyboard = canvas.AddComponent<UIKeyboardNavigation>();
  keyboard.router = &router;

  SceneObject& highlight = Element(e, canvas, "Selection", {0, 0}, {100, 100});
  Image(highlight, kGold);
  keyboard.highlight = highlight.GetComponent<LayoutRect>();
  Label(e, canvas, "Title", {0, 860}, {1000, 100}, "Screens", 80, kInk);
  Label(e, canvas, "Help", {0, 780}, {1000, 50}, "Tab or arrows: select     Return: press", 30, {0.7f, 0.7f, 0.75f, 1});

  // The level page.
  SceneObject& page = Element(e, canvas, "Level Page", {0, 420}, {900, 620});
  UILevelItemArea& area = page.AddComponent<UILevelItemArea>();
  area.danceDataCategory = DemoLevels();
  std::shared_ptr<AudioData> click = Sound("Click");
  Ref<UIPopTip> tips;  // set below; the entries announce the level they start
  // Holds the objects in selection order. The first four must match area.levelItems index for
  // index, because the loop that wires the tips uses one index for both; the switch and the button
  // are therefore appended after them.
  std::vector<Ref<SceneObject>> order;
  for (int i = 0; i < 4; ++i) {
    // The centres lie at y 225, 75, -75 and -225, so entries 130 high leave gaps of 20 and reach
    // 290 from the centre, inside the page's half height of 310.
    SceneObject& entry = Element(e, page, "Entry " + std::to_string(i + 1), {0, 225.f - 150.f * i}, {860, 130});
    UIImage& background = Image(entry, kPanel);
    UIButton& button = entry.AddComponent<UIButton>();
    button.audioClick = click;
    button.hapticType = HapticType::Light;
    UILevelItem& item = entry.AddComponent<UILevelItem>();
    item.backgroundImage = &background;
    item.textName = &Label(e, entry, "Name", {-120, 0}, {520, 80}, "", 48, kInk, TextLabel::Alignment::Left);
    item.textTime = &Label(e, entry, "Time", {240, 0}, {200, 80}, "", 44, kGold);
    // This image and the lock share the place at x 385, so only one of them should be active at a
    // time.
    item.nextImage = &Image(Element(e, entry, "Next", {385, 0}, {44, 44}), kGold, UIImage::Shape::Circle);
    item.lockImage = &Image(Element(e, entry, "Lock", {385, 0}, {40, 40}), {0.55f, 0.55f, 0.6f, 1});
    item.lockImage->Owner().SetActive(false);  // authored unlocked; the list locks what it must
    detail::PressFeedback(button, background, 1.35f, 0.7f);
    Ref<UILevelItem> itemRef(&item);
    button.PointerDown.AddListener(itemRef, [](UILevelItem& it) { it.OnDown(); });
    area.levelItems.emplace_back(&item);
    order.emplace_back(&entry);
  }

  // The switch and the counting button.
  SceneObject& switchObject = Element(e, canvas, "Switch", {-230, -80}, {400, 120});
  UIImage& switchPanel = Image(switchObject, kPanel);
  UIButtonSwitch& sw = switchObject.AddComponent<UIButtonSwitch>();
  sw.audioClick = click;
  sw.hapticType = HapticType::Medium;
  TextLabel& switchText = Label(e, switchObject, "Text", {0, 0}, {380, 100}, "", 44);
  Ref<TextLabel> switchLabel(&switchText);
  // The label is created empty and only these two listeners write to it, so its text and colour
  // appear once the switch raises On or Off.
  sw.On.AddListener(switchLabel, [](TextLabel& t) {
    t.SetText("LIGHTS: ON");
    t.SetColor(kGold);
  });
  sw.Off.AddListener(switchLabel, [](TextLabel& t) {
    t.SetText("LIGHTS: OFF");
    t.SetColor(kInk);
  });
  sw.StartValue = [] { return true; };
  detail::PressFeedback(sw, switchPanel, 1.35f, 0.7f);

  SceneObject& buttonObject = Element(e, canvas, "Button", {230, -80}, {400, 120});
  UIImage& buttonPanel = Image(buttonObject, kPanel);
  UIButton& counter = buttonObject.AddComponent<UIButton>();
  counter.audioClick = click;
  counter.hapticType = HapticType::Light;
  counter.altKey = 'd';
  Label(e, buttonObject, "Text", {0, 0}, {380, 100}, "DOUBLE CLICK", 44);
  detail::PressFeedback(counter, buttonPanel, 1.35f, 0.7f);
  TextLabel& counts = Label(e, canvas, "Counts", {230, -185}, {420, 50}, "clicks 0   doubles 0", 32);
  // Shared ownership keeps the two counts alive after Build returns. Every lambda copies the
  // pointer, not the pair, so both listeners and show work on the same numbers; first holds
  // clicks, second double clicks.
  auto tally = std::make_shared<std::pair<int, int>>(0, 0);
  Ref<TextLabel> countsRef(&counts);
  auto show = [tally](TextLabel& t) {
    t.SetText("clicks " + std::to_string(tally->first) + "   doubles " + std::to_string(tally->second));
  };
  counter.PointerClick.AddListener(countsRef, [tally, show](TextLabel& t) {
    ++tally->first;
    show(t);
  });
  counter.PointerClickDouble.AddListener(countsRef, [tally, show](TextLabel& t) {
    ++tally->second;
    show(t);
  });
  order.emplace_back(&switchObject);
  order.emplace_back(&buttonObject);
  // The list is complete here. This assignment copies it, so entries added to order afterwards
  // would not reach the keyboard navigation, while the loop below can still read it.
  keyboard.elements = order;

  // Pop tips, newest at the bottom key, rising and fading as newer ones arrive.
  SceneObject& tipObject = Element(e, canvas, "Pop Tips", {0, -390}, {600, 400});
  UIPopTip& popTip = tipObject.AddComponent<UIPopTip>();
  popTip.addTime = 0.4f;
  popTip.timeStep = 0.3f;
  // The heights climb from -150 to 140, while the first value peaks at 1 in the second step and
  // returns to 0 in the last.
  popTip.stepInfos = {{0.f, 0.6f, {0, -150}, 0.f},
                      {1.f, 1.f, {0, -100}, 2.5f},
                      {0.75f, 0.9f, {0, -15}, 2.5f},
                      {0.45f, 0.8f, {0, 65}, 2.5f},
                      {0.f, 0.7f, {0, 140}, 0.f}};
  popTip.popTipItemPrefab = e.LoadTemplate(kPopTipTemplate);
  tips = &popTip;
  // Wired only now because the listeners are bound to tips, which was empty while the entries were
  // being made. Each captures its own item and index, so pressing the entry at index 1 announces
  // level 2, and a locked entry announces nothing.
  for (size_t i = 0; i < area.levelItems.size(); ++i) {
    Ref<UILevelItem> item = area.levelItems[i];
    order[i]->GetComponent<UIButton>()->PointerDown.AddListener(tips, [item, i](UIPopTip& t) {
      if (item && !item->IsLocked()) t.Add(PopTipType::Level, PopTipPayload{std::nullopt, static_cast<int>(i + 1)});
    });
  }
  canvas.AddComponent<DemoTipFeeder>().area = tips;

  // Floating numbers over a point moving in the world below the widgets.
  SceneObject& hudObject = Element(e, canvas, "Hud", {0, 0}, Canvas::kReferenceSize);
  UIHudArea& hud = hudObject.AddComponent<UIHudArea>();
  // The type given here has to be the one DemoMovingPoint passes to Add, as it ties the request to
  // this template.
  hud.prefabInfos.push_back({UIHudArea::Type::AddPoint, e.LoadTemplate(kAddPointTemplate)});
  SceneObject& point = e.CreateObject("Moving Point");
  SpriteRenderer& dot = point.AddComponent<SpriteRenderer>();
  dot.shape = SpriteRenderer::Shape::Circle;
  dot.size = {0.6f, 0.6f};
  dot.SetColor(kGold);
  point.AddComponent<DemoMovingPoint>().hud = &hud;
}

}  // namespace

void RegisterScreensDemo(Engine& engine) { engine.RegisterScene(kScreensDemoScene, Build); }

}  // namespace procession
