// A song file dropped on the window is imported on a worker thread while the game goes on: a panel
// over the pages shows its progress, a song that is refused shows the reason in a tip, and an
// imported one appears on the level select. The web build has no importer and no window to drop
// on: there the scene gets no panel and nothing imports.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/scene_elements.h"
#include "dance/song_library.h"
#if !defined(__EMSCRIPTEN__)
#include "tools/import/song_import.h"
#endif
#include "util/text_utils.h"

namespace procession::main_scene {
#if defined(__EMSCRIPTEN__)
void BuildSongDrop(Engine&, SceneObject&, UIPopTip&) {}
bool IsImportingSong() { return false; }
#else
namespace {

namespace fs = std::filesystem;

constexpr float kBarWidth = 700;

// One import under way. The worker writes only `progress`, then `problem` and `ok`, and sets `done` last,
// so the frame that reads `done` true sees the rest whole.
struct ImportJob {
  fs::path song;
  std::atomic<double> progress{0};
  std::atomic<bool> done{false};
  bool ok = false;
  SongProblem problem;
  std::thread worker;

  ~ImportJob() {
    if (worker.joinable()) worker.join();
  }
};

// The import outlives the scene, which a reload rebuilds around it: the next scene's panel shows it.
std::shared_ptr<ImportJob>& CurrentJob() {
  static std::shared_ptr<ImportJob> job;
  return job;
}

// The importer's refusal in the player's language, its file named by its own name, not its full path.
// A term the tables do not hold (a system's own error line) reads as the importer wrote it.
std::string TipText(const SongProblem& problem) {
  const auto value = [&](const char* name) { return problem.Value(name); };
  const std::string file = fs::path(value("file")).filename().string();
  const std::string name = value("name"), reason = value("reason"), limit = value("limit"), length = value("length"),
                    shortest = value("shortest"), longest = value("longest"), rate = value("rate");
  return TextUtils::Loc(problem.term, {{"file", file},
                                       {"name", name},
                                       {"reason", reason},
                                       {"limit", limit},
                                       {"length", length},
                                       {"shortest", shortest},
                                       {"longest", longest},
                                       {"rate", rate}});
}

class SongDropImport : public Component {
 public:
  Ref<UIPopTip> tips;
  Ref<SceneObject> panel;
  Ref<LayoutRect> fill;
  Ref<TextLabel> file;

  void OnCreate() override {
    token_ = Owner().GetEngine().AddInputObserver([this](const InputEvent& in) {
      if (in.kind == InputEvent::Kind::FileDrop) Take(in.path);
    });
  }
  void OnDestroy() override { Owner().GetEngine().RemoveInputObserver(token_); }

  void Update() override {
    const std::shared_ptr<ImportJob>& job = CurrentJob();
    if (panel) panel->SetActive(job != nullptr);
    if (!job) return;
    // The longest wall-clock gap between two updates while the import runs: how long the game stood still.
    const auto now = std::chrono::steady_clock::now();
    if (watching_ == job.get()) {
      longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
    } else {
      watching_ = job.get(), longest_ = 0, started_ = now;
      if (file) file->SetText(job->song.filename().string());  // the name stays while the job runs
    }
    last_ = now;
    ShowProgress(*job);
    if (!job->done.load(std::memory_order_acquire)) return;
    const std::shared_ptr<ImportJob> finished = std::exchange(CurrentJob(), nullptr);
    if (panel) panel->SetActive(false);
    watching_ = nullptr;
    Log::Info("import: " + finished->song.filename().string() + " took " +
              std::to_string(std::chrono::duration<double>(now - started_).count()) +
              " s; the longest gap between frames meanwhile was " + std::to_string(longest_ * 1000) + " ms");
    if (!finished->ok) {
      Log::Error("import: " + finished->problem.Line());
      Tip(TipText(finished->problem));
      return;
    }
    // Into the level select at once, unless a run is on: then it is there the next time.
    const UIGame* ui = UIGame::instance.Get();
    if (ui && ui->pageGame && ui->pageGame->Owner().ActiveSelf()) {
      Log::Info("import: " + finished->song.filename().string() + " is on the level select after the run");
      Tip(TextUtils::Loc("Your song is ready"));
    } else {
      Log::Info("import: " + finished->song.filename().string() + " is on the level select");
      ReloadToLevelSelect();
    }
  }

 private:
  void Take(const std::string& path) {
    if (CurrentJob()) {
      Tip(TextUtils::Loc("One song at a time: wait for this one"));
      return;
    }
    SongImportOptions options;
    options.folder = SongLibrary::Folder();
    if (options.folder.empty()) {
      Tip(TextUtils::Loc("no songs folder is known: the settings are kept for this session only"));
      return;
    }
    auto job = std::make_shared<ImportJob>();
    job->song = path;
    ImportJob* j = job.get();  // the job owns the thread, so it outlives the worker
    job->worker = std::thread([j, options] {
      SongImport imported;
      std::string error;
      const bool ok = ImportSong(j->song, options, imported, error,
                                 [j](double f) { j->progress.store(f, std::memory_order_relaxed); });
      j->ok = ok;
      j->problem = std::move(imported.problem);
      j->done.store(true, std::memory_order_release);
    });
    CurrentJob() = std::move(job);
  }
  void ShowProgress(const ImportJob& job) {
    const float f = static_cast<float>(std::clamp(job.progress.load(std::memory_order_relaxed), 0.0, 1.0));
    if (fill) {
      fill->SetSizeDelta({kBarWidth * f, fill->SizeDelta().y});
      fill->SetAnchoredPosition({-kBarWidth / 2 * (1 - f), fill->AnchoredPosition().y});
    }
  }
  void Tip(const std::string& text) {
    if (tips) tips->AddPureText(text);
  }

  int token_ = 0;
  const ImportJob* watching_ = nullptr;  // the job the figures below are of
  std::chrono::steady_clock::time_point started_, last_;
  double longest_ = 0;
};

}  // namespace

void BuildSongDrop(Engine& e, SceneObject& canvas, UIPopTip& tips) {
  // Along the top edge, above the run's energy bar, so a run under way stays in sight.
  SceneObject& o = detail::Element(e, canvas, kImportPanel, {0, 895}, {780, 110});
  detail::Image(o, {0.08f, 0.06f, 0.13f, 0.94f});
  Text(e, o, "Title", {0, 26}, {740, 40}, "Importing a song", 30, true, kGold);
  TextLabel& name = Text(e, o, "File", {0, -8}, {740, 30}, "", 24);
  SceneObject& bar = detail::Element(e, o, "Bar", {0, -38}, {kBarWidth, 14});
  detail::Image(bar, {0.25f, 0.22f, 0.32f, 1});
  SceneObject& fill = detail::Element(e, bar, "Fill", {-kBarWidth / 2, 0}, {0, 14});
  detail::Image(fill, kGold);
  SongDropImport& drop = canvas.AddComponent<SongDropImport>();
  drop.tips = &tips;
  drop.panel = &o;
  drop.fill = fill.GetComponent<LayoutRect>();
  drop.file = &name;
  o.SetActive(false);
}

bool IsImportingSong() { return CurrentJob() != nullptr; }

#endif

}  // namespace procession::main_scene
