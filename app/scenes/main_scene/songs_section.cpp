// "Your songs" on the level page: the heading, the song entries with their Delete buttons, the
// scroll through them, and the page that asks before a song is deleted.
#include <algorithm>
#include <string>
#include <vector>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "dance/song_library.h"
#include "screens/game_action_map.h"
#include "util/text_utils.h"

namespace procession::main_scene {
namespace {

constexpr int kShownSongs = 3;  // the rows below the game's levels that stay on the screen
constexpr float kSongStep = 170;

// Shows `kShownSongs` of the song entries at a time, from `First()` on, in the rows under the heading;
// the others are inactive, so neither the pointer nor the keys reach them.
class SongScroll : public Component {
 public:
  std::vector<Ref<SceneObject>> entries;
  Ref<SceneObject> up, down;  // shown only while there is somewhere to go
  float top = 0;              // the first row's y

  int First() const { return first_; }
  void ScrollBy(int rows) {
    const int last = std::max(0, static_cast<int>(entries.size()) - kShownSongs);
    first_ = std::clamp(first_ + rows, 0, last);
    Apply();
  }
  void Apply() {
    for (size_t i = 0; i < entries.size(); ++i) {
      SceneObject* entry = entries[i].Get();
      if (!entry) continue;
      const int row = static_cast<int>(i) - first_;
      const bool shown = row >= 0 && row < kShownSongs;
      entry->SetActive(shown);
      if (LayoutRect* rect = entry->GetComponent<LayoutRect>(); shown && rect)
        rect->SetAnchoredPosition({rect->AnchoredPosition().x, top - kSongStep * static_cast<float>(row)});
    }
    const int last = std::max(0, static_cast<int>(entries.size()) - kShownSongs);
    if (up) up->SetActive(first_ > 0);
    if (down) down->SetActive(first_ < last);
  }

 private:
  int first_ = 0;
};

// The page that asks before a song goes: its title, Delete, and Keep (Back too) back to the level page.
class SongDeleteConfirm : public Component, public KeyHandler {
 public:
  Ref<UIPage> level, confirm;
  Ref<TextLabel> title;
  Ref<UIPopTip> tips;

  void Ask(const DanceData& song) {
    song_ = song.song;
    if (title) title->SetText(TextUtils::Loc(song.name));
    if (level) level->Out();
    if (confirm) confirm->In();
  }
  void Keep() {
    if (confirm) confirm->Out();
    if (level) level->In();
  }
  // The song's files go whole, or it stays whole and the tip says why.
  void Delete() {
    std::string error;
    if (SongLibrary::Delete(SongLibrary::Folder(), song_, error)) {
      ReloadToLevelSelect();
      return;
    }
    Log::Error(error);
    Keep();
    if (tips) tips->AddPureText(error);
  }
  void OnKeyDown(int key) override {
    if (confirm && confirm->State() && GameActionMap::Means(key, GameAction::Back)) Keep();
  }

 private:
  std::string song_;
};

UIButton& ArrowButton(Engine& e, SceneObject& parent, const std::string& name, Vec2 at, const char* arrow) {
  UIButton& button = PanelButton(e, parent, name, at, {80, 50}, "");
  if (SceneObject* caption = button.Owner().FindChild("Caption"))
    if (TextLabel* label = caption->GetComponent<TextLabel>()) label->SetText(arrow);
  return button;
}

SongDeleteConfirm& DeletePage(Engine& e, SceneObject& canvas, UIPage& level, UIPopTip& tips) {
  UIPage& page = Page(e, canvas, kDeleteSongPage, "M");
  SceneObject& o = page.Owner();
  // The buttons stand below the panel, on the open ground, where the selection's rim shows.
  detail::Image(detail::Element(e, o, "Panel", {0, 130}, {900, 360}), kPanel);
  Text(e, o, "Question", {0, 200}, {840, 90}, "Delete this song?", 60, true);
  TextLabel& title = Text(e, o, "Song", {0, 90}, {840, 80}, "", 50, false, kGold);
  Text(e, o, "Warning", {0, 0}, {840, 60}, "Its music and its bests go too", 34);
  SongDeleteConfirm& confirm = canvas.AddComponent<SongDeleteConfirm>();
  confirm.level = &level;
  confirm.confirm = &page;
  confirm.title = &title;
  confirm.tips = &tips;
  Ref<SongDeleteConfirm> ref(&confirm);
  const float lead = detail::RightToLeft() ? 200.f : -200.f;
  PanelButton(e, o, kKeepSongButton, {lead, -110}, {340, 110}, "Keep")
      .PointerClick.AddListener(ref, [](SongDeleteConfirm& c) { c.Keep(); });
  PanelButton(e, o, kConfirmDeleteButton, {-lead, -110}, {340, 110}, "Delete")
      .PointerClick.AddListener(ref, [](SongDeleteConfirm& c) { c.Delete(); });
  o.SetActive(false);
  return confirm;
}

}  // namespace

void BuildSongsSection(Engine& e, SceneObject& canvas, UIPage& page, UILevelItemArea& area, UIPopTip& tips, int first,
                       float top) {
  const auto& list = area.danceDataCategory->danceDatas;
  SceneObject& o = page.Owner();
  const float headingY = top + 62;
  Text(e, o, kSongsHeading, {0, headingY}, {1000, 50}, "Your songs", 40, true, kGold);
  SongDeleteConfirm& confirm = DeletePage(e, canvas, page, tips);
  SongScroll& scroll = o.AddComponent<SongScroll>();
  scroll.top = top - 52;
  Ref<SongDeleteConfirm> confirmRef(&confirm);
  for (int i = first; i < static_cast<int>(list.size()); ++i) {
    UILevelItem& item = LevelEntry(e, page, i, {0, scroll.top}, &tips);
    std::shared_ptr<DanceData> song = list[static_cast<size_t>(i)];
    // In the place of the next mark: a song is never locked, so the mark would tell nothing.
    if (item.nextImage) item.nextImage->Owner().SetActive(false);
    item.nextImage = nullptr;
    PanelButton(e, item.Owner(), kDeleteSongButton, {375, 0}, {96, 56}, "Delete")
        .PointerClick.AddListener(confirmRef, [song](SongDeleteConfirm& c) { c.Ask(*song); });
    area.levelItems.emplace_back(&item);
    scroll.entries.emplace_back(&item.Owner());
  }
  Ref<SongScroll> scrollRef(&scroll);
  if (static_cast<int>(scroll.entries.size()) > kShownSongs) {
    UIButton& up = ArrowButton(e, o, kSongsUpButton, {330, headingY}, "\u25B2");
    UIButton& down = ArrowButton(e, o, kSongsDownButton, {420, headingY}, "\u25BC");
    up.PointerClick.AddListener(scrollRef, [](SongScroll& s) { s.ScrollBy(-1); });
    down.PointerClick.AddListener(scrollRef, [](SongScroll& s) { s.ScrollBy(1); });
    scroll.up = &up.Owner();
    scroll.down = &down.Owner();
  }
  scroll.Apply();
}

}  // namespace procession::main_scene
