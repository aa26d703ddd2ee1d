// Measures, through a real sound server, how a press made exactly with a note as it is heard is
// judged. The game's own window loop plays "SC Main" in a window on the X display with its sound
// device; a recorder reads the sound server's monitor of the sink the game plays to, placing every
// recorded frame on the system's monotonic clock by the server's own timing (the moment the sink
// plays it); a presser, on an X connection of its own, walks the menu to a level with XTest clicks,
// finds where the level's music starts in the recording (cross-correlation against the music's
// reference samples), and presses LEFT or RIGHT through XTest at the moment each note is heard.
// Afterwards the program compares each judged press's lateness with how late the press really was
// against its note (found again at the level's start and end), and each press's stamp with its
// moment. Usage:
//   heard_timing --reference FILE --monitor SOURCE [--settings FILE] [--presses N]
// It plays the first level entry. FILE: that level's music as raw 32-bit float mono samples at
// 48 kHz (sox converts the Ogg); SOURCE: the sink's monitor (rec.monitor); N: how many notes to
// press (default: all). Needs DISPLAY and a PulseAudio server.
#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/game_runner.h"
#include "app/scenes/dance_autoplay.h"
#include "bench/percentile.h"
#include "dance/beat_spawner.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_click_circle_area.h"
#include "platform/audio/audio.h"
#include "platform/canvas/renderer.h"
#include "platform/core/engine.h"
#include "platform/sdl/sdl_backends.h"
#include "platform/sdl/window.h"

// Last: Xlib's macros (None, Bool, KeyPress ...) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace procession {
namespace {

using detail::Percentile;

constexpr int kRate = 48000;
// How far after a frame's arrival the marks that place it may lie: 50 ms, ten reads.
constexpr long kPlaceFrames = kRate / 20;
// The menu's Play button and the level page's first entry, in pixels of a 540 x 960 window.
constexpr int kPlayX = 270, kPlayY = 538;
constexpr int kEntryX = 270, kEntryY = 289;

double MonotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Options {
  std::string reference;
  std::string monitor;
  std::string settings;
  std::string trace;
  int presses = 0;  // 0: every note
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::string v = argv[i + 1];
    if (a == "--reference") {
      o.reference = v;
    } else if (a == "--monitor") {
      o.monitor = v;
    } else if (a == "--settings") {
      o.settings = v;
    } else if (a == "--trace") {
      o.trace = v;
    } else if (a == "--presses") {
      o.presses = std::atoi(v.c_str());
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !o.reference.empty() && !o.monitor.empty() && o.presses >= 0;
}

// The monitor's frames, and marks taken as they come: at each read, when the last frame received
// will be heard, by the stream's record latency (the server's own timing). Frame k was heard at
// frame 0's moment near k plus k / kRate.
class Recorder {
 public:
  bool Start(const std::string& source, std::string& error) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "heard_timing");
    pa_context_set_state_callback(context_, &Recorder::OnContext, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
      error = "cannot connect to the sound server";
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        pa_threaded_mainloop_unlock(loop_);
        error = "the sound server refused the connection";
        return false;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, 1};
    stream_ = pa_stream_new(context_, "monitor", &format, nullptr);
    pa_stream_set_read_callback(stream_, &Recorder::OnRead, this);
    pa_stream_set_overflow_callback(
        stream_, [](pa_stream*, void* self) { ++static_cast<Recorder*>(self)->overflows; }, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(kRate / 200 * sizeof(float));  // 5 ms
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    const int status = pa_stream_connect_record(stream_, source.c_str(), &attr, flags);
    pa_threaded_mainloop_unlock(loop_);
    if (status < 0) {
      error = "cannot record " + source;
      return false;
    }
    return true;
  }
  void Stop() {
    if (!loop_) return;
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
    pa_threaded_mainloop_stop(loop_);
    if (stream_) pa_stream_unref(stream_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
  ~Recorder() { Stop(); }

  // A copy of the frames so far; false before any timing was seen.
  bool Snapshot(std::vector<float>& frames) {
    std::lock_guard<std::mutex> hold(lock_);
    if (marks_.empty()) return false;
    frames = frames_;
    return true;
  }
  // When frame 0 was heard, as the marks taken while `frame` was among the last received place it:
  // the median of those from its arrival to kPlaceFrames later. The server's record latency places
  // the frames received so far; it holds to a few hundredths of a millisecond between marks while
  // the sink plays on, but a rewind of the sink (the end of an underrun of the game's stream)
  // re-renders what the monitor already gave, and from then on frame 0's moment is later by what was
  // given twice. So only marks near a frame place it. `spread`: the 10th to 90th percentile of those
  // marks, in ms, the placement's precision.
  double FrameZeroAt(long frame, double* spread = nullptr) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<double> near;
    for (const Mark& m : marks_)
      if (m.frames > frame && m.frames <= frame + kPlaceFrames) near.push_back(m.frameZero);
    if (near.empty())  // no mark soon enough after it: the first one after it
      for (const Mark& m : marks_)
        if (m.frames > frame) {
          near.push_back(m.frameZero);
          break;
        }
    if (near.empty()) near.push_back(marks_.back().frameZero);
    std::sort(near.begin(), near.end());
    if (spread) *spread = (Percentile(near, 90) - Percentile(near, 10)) * 1000;
    return Percentile(near, 50);
  }
  // How far frame 0's moment moved over the marks from `from` to `to` frames, in ms (last less first,
  // by the marks' medians at each end), and its largest step between two successive marks.
  void Drift(long from, long to, double& moved, double& largestStep) {
    const double a = FrameZeroAt(from), b = FrameZeroAt(to);
    moved = (b - a) * 1000;
    std::lock_guard<std::mutex> hold(lock_);
    largestStep = 0;
    for (size_t i = 1; i < marks_.size(); ++i)
      if (marks_[i].frames >= from && marks_[i].frames <= to)
        largestStep = std::max(largestStep, std::abs(marks_[i].frameZero - marks_[i - 1].frameZero) * 1000);
  }
  // Every mark, one a line: frames received, frame 0's moment (monotonic seconds).
  void WriteMarks(std::FILE* out) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Mark& m : marks_) std::fprintf(out, "mark %ld %.6f\n", m.frames, m.frameZero);
  }
  // Reads, every 100 ms until Stop, the latency the server reports for each stream playing to the
  // sink (the game's): what it holds of the stream and the sink's own part.
  void WatchPlayback() {
    watching_ = true;
    watcher_ = std::thread([this] {
      while (watching_) {
        pa_threaded_mainloop_lock(loop_);
        pa_operation* op = pa_context_get_sink_input_info_list(context_, &Recorder::OnSinkInput, this);
        while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
        if (op) pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  struct Playback {
    double at;    // monotonic
    double held;  // ms of the stream the server holds
    double sink;  // ms of the sink's latency
  };
  std::vector<Playback> Playbacks() {
    std::lock_guard<std::mutex> hold(lock_);
    return playbacks_;
  }
  std::atomic<int> overflows{0};

 private:
  static void OnSinkInput(pa_context*, const pa_sink_input_info* info, int last, void* self) {
    auto* r = static_cast<Recorder*>(self);
    if (!last && info) {
      std::lock_guard<std::mutex> hold(r->lock_);
      r->playbacks_.push_back(
          {MonotonicNow(), static_cast<double>(info->buffer_usec) * 1e-3, static_cast<double>(info->sink_usec) * 1e-3});
    }
    pa_threaded_mainloop_signal(r->loop_, 0);
  }
  struct Mark {
    long frames;       // received by the mark
    double frameZero;  // when frame 0 was heard, by this mark
  };
  static void OnContext(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Recorder*>(self)->loop_, 0);
  }
  static void OnRead(pa_stream* s, size_t, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
      std::lock_guard<std::mutex> hold(r->lock_);
      const size_t n = bytes / sizeof(float);
      if (data) {
        const auto* f = static_cast<const float*>(data);
        r->frames_.insert(r->frames_.end(), f, f + n);
      } else {
        r->frames_.insert(r->frames_.end(), n, 0.0f);  // a hole in the stream
      }
      pa_stream_drop(s);
    }
    // The record latency of a monitor is negative: the last frame received is heard that much later.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(s, &latency, &negative) == 0) {
      const double late = static_cast<double>(latency) * 1e-6 * (negative ? -1 : 1);
      std::lock_guard<std::mutex> hold(r->lock_);
      const long received = static_cast<long>(r->frames_.size());
      r->marks_.push_back({received, MonotonicNow() - late - static_cast<double>(received - 1) / kRate});
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::mutex lock_;
  std::vector<float> frames_;
  std::vector<Mark> marks_;
  std::vector<Playback> playbacks_;
  std::atomic<bool> watching_{false};
  std::thread watcher_;
};

// The lag in `recorded`, from `from` to `to`, at which `tmpl` fits best (normalised correlation).
long BestLag(const std::vector<float>& recorded, const float* tmpl, size_t length, long from, long to) {
  from = std::max(from, 0L);
  to = std::min(to, static_cast<long>(recorded.size()) - static_cast<long>(length));
  long best = -1;
  double bestScore = -1e300;
  for (long lag = from; lag <= to; ++lag) {
    double dot = 0, energy = 1e-12;
    const float* r = recorded.data() + lag;
    for (size_t j = 0; j < length; ++j) {
      dot += static_cast<double>(r[j]) * tmpl[j];
      energy += static_cast<double>(r[j]) * r[j];
    }
    const double score = dot / std::sqrt(energy);
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

// What the game's thread tells the presser: the notes of the run once it has begun.
struct RunNotes {
  std::mutex lock;
  std::condition_variable changed;
  bool begun = false;
  double begunAt = 0;  // monotonic
  std::vector<double> times;
  std::vector<int> sides;  // 0 LEFT, 1 RIGHT
  bool over = false;
};

struct Press {
  size_t marker = 0;
  double monotonic = 0;  // just before the request left
  double window = 0;     // the same moment on the window's clock
};

void WaitUntil(double monotonic) {
  for (;;) {
    const double left = monotonic - MonotonicNow();
    if (left <= 0) return;
    if (left > 0.003) std::this_thread::sleep_for(std::chrono::duration<double>(left - 0.002));
  }
}

void Click(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

struct Found {
  bool ok = false;
  double musicStart = 0;  // monotonic moment the music's first frame is heard
  long musicFrame = 0;    // the recorded frame that carries it
  std::vector<Press> presses;
  std::string error;
};

void Presser(const GameWindow& window, int x, int y, const Options& options, const std::vector<float>& reference,
             Recorder& recorder, RunNotes& run, Found& found) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    found.error = "cannot open the X display for the presses";
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Click(display, x + kPlayX, y + kPlayY);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Click(display, x + kEntryX, y + kEntryY);
  XTestFakeMotionEvent(display, -1, x + kEntryX, y + 700, CurrentTime);  // keys go to the window under it
  XFlush(display);
  std::vector<double> times;
  std::vector<int> sides;
  double begunAt = 0;
  {
    std::unique_lock<std::mutex> hold(run.lock);
    if (!run.changed.wait_for(hold, std::chrono::seconds(10), [&] { return run.begun; })) {
      found.error = "the run did not begin (the menu walk missed)";
      XCloseDisplay(display);
      return;
    }
    times = run.times;
    sides = run.sides;
    begunAt = run.begunAt;
  }
  // The music's start: a second of it from 1 s on (into its fade-in), looked for from just before
  // the run began to a quarter of a second after it, once the monitor has given that much. Half a
  // second of the fade-in's steady beat fitted as well a beat away.
  const long skip = kRate, length = kRate;
  std::vector<float> frames;
  long around = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!recorder.Snapshot(frames)) continue;
    around = std::lround((begunAt - recorder.FrameZeroAt(static_cast<long>(frames.size()))) * kRate);
    around = std::lround((begunAt - recorder.FrameZeroAt(around)) * kRate);
    if (static_cast<long>(frames.size()) >= around + skip + kRate / 4 + length) break;
    if (MonotonicNow() > begunAt + 5) {
      found.error = "the monitor gave too little";
      XCloseDisplay(display);
      return;
    }
  }
  long lag = BestLag(frames, reference.data() + skip, length, around + skip - kRate / 20, around + skip + kRate / 4);
  if (lag >= 0) lag -= skip;
  if (lag < 0) {
    found.error = "the music was not found in the recording";
    XCloseDisplay(display);
    return;
  }
  found.musicFrame = lag;
  found.musicStart = recorder.FrameZeroAt(lag) + static_cast<double>(lag) / kRate;
  const KeyCode keys[2] = {XKeysymToKeycode(display, XK_f), XKeysymToKeycode(display, XK_j)};
  const size_t count = options.presses > 0 ? std::min<size_t>(options.presses, times.size()) : times.size();
  // Where the music is heard is found again, from the latest of the recording, every half second
  // while a press is far enough off: the server plays the stream later after each underrun, and a
  // press is to be made with the note as it is heard now.
  double heardOffset = found.musicStart;  // the moment a music time is heard, less that time
  long shift = lag;                       // recorded frame less music frame
  double lastFind = MonotonicNow();
  for (size_t i = 0; i < count; ++i) {
    if (heardOffset + times[i] - MonotonicNow() > 0.08 && MonotonicNow() - lastFind > 0.5 &&
        recorder.Snapshot(frames)) {
      lastFind = MonotonicNow();
      const long musicFrame = static_cast<long>(frames.size()) - kRate / 5 - shift;
      if (musicFrame > kRate && musicFrame + kRate / 10 < static_cast<long>(reference.size())) {
        const long at = BestLag(frames, reference.data() + musicFrame, kRate / 10, shift + musicFrame - kRate * 3 / 100,
                                shift + musicFrame + kRate * 3 / 100);
        if (at >= 0) {
          shift = at - musicFrame;
          heardOffset = recorder.FrameZeroAt(at) + static_cast<double>(shift) / kRate;
        }
      }
    }
    WaitUntil(heardOffset + times[i]);
    Press press{i, MonotonicNow(), window.Seconds()};
    XTestFakeKeyEvent(display, keys[sides[i]], True, CurrentTime);
    XFlush(display);
    found.presses.push_back(press);
    // Released halfway to the next note, or after 20 ms.
    const double next = i + 1 < count ? times[i + 1] - times[i] : 0.04;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(0.02, next / 2)));
    XTestFakeKeyEvent(display, keys[sides[i]], False, CurrentTime);
    XFlush(display);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  XCloseDisplay(display);
  found.ok = true;
}

int Measure(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: heard_timing --reference FILE --monitor SOURCE [--settings FILE] [--presses N] [--trace FILE]\n");
    return 2;
  }
  std::vector<float> reference;
  {
    std::ifstream in(options.reference, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    reference.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(reference.data()), static_cast<std::streamsize>(reference.size() * sizeof(float)));
    if (!in || reference.size() < 4 * kRate) {
      std::fprintf(stderr, "heard_timing: %s: expected raw float mono samples, at least 4 s\n",
                   options.reference.c_str());
      return 2;
    }
  }
  if (!XInitThreads()) return 1;
  InstallSdlBackends();  // the sound device
  CommonOptions common;
  common.scene = "SC Main";
  common.settingsFile = options.settings;
  const Program program{"heard_timing", ""};
  std::unique_ptr<Engine> owner;
  if (auto status = StartUp(common, program, owner, std::cout, std::cerr)) return *status;
  Engine& engine = *owner;
  std::string error;
  auto window = GameWindow::Open("heard timing", 540, 960, error);
  if (!window) {
    std::fprintf(stderr, "heard_timing: %s\n", error.c_str());
    return 1;
  }
  AudioSystem audio(AudioSettings::FromSettings());
  if (audio.OpenOutput(engine) != AudioOutputKind::Device) {
    std::fprintf(stderr, "heard_timing: no sound device opened (is the sound server running?)\n");
    return 1;
  }
  Recorder recorder;
  if (!recorder.Start(options.monitor, error)) {
    std::fprintf(stderr, "heard_timing: %s\n", error.c_str());
    return 1;
  }
  recorder.WatchPlayback();
  engine.LoadScene(common.scene);
  int x = 0, y = 0;
  SDL_GetWindowPosition(SDL_GetWindowFromID(window->Id()), &x, &y);

  RunNotes run;
  Found found;
  std::thread presser(Presser, std::cref(*window), x, y, std::cref(options), std::cref(reference), std::ref(recorder),
                      std::ref(run), std::ref(found));
  // Every judged press: its marker and the lateness the judging gave it.
  std::vector<std::pair<size_t, double>> judged;
  std::vector<std::pair<int, double>> stamps;  // key, stamp on the window's clock
  const FxManager* hooked = nullptr;           // the driver of the scene as last loaded
  double endAt = -1;
  const FxManager* tapDriver = nullptr;
  UIClickCircleArea* tapArea = nullptr;
  double windowFrom = -1;  // the real clock when the tap window now open opened
  bool tapped = false;
  Renderer renderer;
  detail::RunWindowLoop(engine, *window, renderer, 0, [&](const detail::LoopFrame& pass) {
    if (pass.input)
      for (const InputEvent& e : *pass.input)
        if (e.kind == InputEvent::Kind::KeyDown && (e.key == 'f' || e.key == 'j')) stamps.push_back({e.key, e.time});
    FxManager* fx = FxManager::instance.Get();
    if (fx && fx != hooked) {
      hooked = fx;
      fx->PressJudged.Add([&judged](size_t marker, float) {
        GameManager* score = GameManager::instance.Get();
        if (!score || score->tally.presses.size() <= judged.size()) return;  // a marker already hit, again
        judged.push_back({marker, score->tally.presses.back().offset});
      });
    }
    if (!run.begun) {
      BeatSpawner* spawner = nullptr;
      for (const auto& root : engine.Roots())
        if ((spawner = root->GetComponentInChildren<BeatSpawner>(true))) break;
      if (spawner && spawner->IsRunning()) {
        std::lock_guard<std::mutex> hold(run.lock);
        run.begun = true;
        run.begunAt = MonotonicNow();
        for (size_t i = 0; i < spawner->markerTimes.size(); ++i) {
          run.times.push_back(spawner->markerTimes[i]);
          const auto side = spawner->sheet ? (*spawner->sheet)[static_cast<int>(i)] : DanceSheetData::PosType::L;
          run.sides.push_back(side == DanceSheetData::PosType::R ? 1 : 0);
        }
        run.changed.notify_all();
      }
    }
    // The tap area's windows are tapped with Space halfway through, as a player keeping the
    // bearers dancing would, so that the run goes on to its end.
    if (fx != tapDriver) {
      tapDriver = fx;
      tapArea = nullptr;
      for (const auto& root : engine.Roots())
        if ((tapArea = detail::FindTapArea(*root))) break;
    }
    if (tapArea && tapArea->IsComboTime()) {
      if (windowFrom < 0) windowFrom = engine.RealNow();
      if (!tapped && engine.RealNow() - windowFrom >= UIClickCircleArea::kWindowLength / 2) {
        tapped = true;
        InputEvent tap;
        tap.kind = InputEvent::Kind::KeyDown;
        tap.key = ' ';
        tap.time = engine.RealNow();
        engine.PostInput(tap);
        tap.kind = InputEvent::Kind::KeyUp;
        engine.PostInput(tap);
      }
    } else {
      windowFrom = -1;
      tapped = false;
    }
    if (endAt < 0 && (found.ok || !found.error.empty())) endAt = MonotonicNow() + 1;
    if (endAt >= 0 && MonotonicNow() > endAt) {
      SDL_Event quit{.type = SDL_QUIT};
      SDL_PushEvent(&quit);
    }
  });
  presser.join();
  if (!found.ok) {
    std::fprintf(stderr, "heard_timing: %s\n", found.error.c_str());
    return 1;
  }
  std::vector<float> frames;
  recorder.Snapshot(frames);
  recorder.Stop();
  // Each note found again in the recording where it is heard: a tenth of a second of the music
  // from 50 ms before it, looked for within 30 ms of where the note before it was found (the sink
  // may play the stream later after an underrun, and the monitor may hold a stretch twice after a
  // rewind), placed by the marks that came with it.
  const double lastTime = run.times[found.presses.back().marker];
  constexpr long kBefore = kRate / 20, kLength = kRate / 10, kSearch = kRate * 3 / 100;
  std::vector<double> heardAt(run.times.size(), -1);
  std::vector<double> placeSpread;
  long shift = found.musicFrame;  // recorded frame less music frame, as last found
  for (const Press& p : found.presses) {
    const long from = std::lround(run.times[p.marker] * kRate) - kBefore;
    if (from < 0 || from + kLength > static_cast<long>(reference.size())) continue;
    const long lag = BestLag(frames, reference.data() + from, kLength, shift + from - kSearch, shift + from + kSearch);
    if (lag < 0) continue;
    shift = lag - from;
    double spread = 0;
    const long noteFrame = lag + kBefore;
    heardAt[p.marker] = recorder.FrameZeroAt(noteFrame, &spread) + static_cast<double>(noteFrame) / kRate;
    placeSpread.push_back(spread);
  }
  const double startStart = found.musicStart;

  // Judged lateness against the press's real lateness, by marker; and against the lateness of the
  // press's stamp, which leaves out how late the X server and the window took it in.
  std::vector<double> pressedAt(run.times.size(), -1), stampedAt(run.times.size(), -1);
  for (size_t i = 0; i < found.presses.size(); ++i) {
    const Press& p = found.presses[i];
    pressedAt[p.marker] = p.monotonic;
    if (i < stamps.size()) stampedAt[p.marker] = p.monotonic + (stamps[i].second - p.window);
  }
  const double first = run.times[found.presses.front().marker];
  std::vector<double> startErrors, endErrors, startClock, endClock;
  for (const auto& [marker, lateness] : judged) {
    if (marker >= pressedAt.size() || pressedAt[marker] < 0 || heardAt[marker] < 0) continue;
    const double t = run.times[marker];
    const bool atEnd = t > lastTime - 15;
    const double heard = heardAt[marker];
    const double miss = (lateness - (pressedAt[marker] - heard)) * 1000;
    const double clockMiss = stampedAt[marker] < 0 ? 0 : (lateness - (stampedAt[marker] - heard)) * 1000;
    if (t < first + 20) {
      startErrors.push_back(miss);
      startClock.push_back(clockMiss);
    }
    if (atEnd) {
      endErrors.push_back(miss);
      endClock.push_back(clockMiss);
    }
  }
  // Stamps against presses, in order (one key down a press).
  std::vector<double> stampLate;
  for (size_t i = 0; i < found.presses.size() && i < stamps.size(); ++i)
    stampLate.push_back((stamps[i].second - found.presses[i].window) * 1000);

  double moved = 0, largestStep = 0;
  const long lastFrame = shift + std::lround(lastTime * kRate);
  recorder.Drift(found.musicFrame, lastFrame, moved, largestStep);
  std::printf("recording: %d overflows; frame 0's moment moved %.3f ms over the music (largest step %.3f ms)\n",
              recorder.overflows.load(), moved, largestStep);
  if (!placeSpread.empty())
    std::printf(
        "placement of the %zu notes found (10th to 90th percentile of their marks): p50 %.3f ms, p99 %.3f, "
        "max %.3f\n",
        placeSpread.size(), Percentile(placeSpread, 50), Percentile(placeSpread, 99), Percentile(placeSpread, 100));
  const int buffer = AudioSettings::FromSettings().bufferFrames;
  std::printf("buffer %d frames: %zu presses sent, %zu judged, %zu stamped\n", buffer, found.presses.size(),
              judged.size(), stamps.size());
  const double lastHeard = heardAt[found.presses.back().marker];
  std::printf(
      "music heard from %.3f ms after the run began; its last note pressed heard %.3f ms after the start "
      "puts it\n",
      (startStart - run.begunAt) * 1000, lastHeard < 0 ? 0.0 : (lastHeard - startStart - lastTime) * 1000);
  {
    // The server's latency of the game's stream over the run: what it holds of it plus the sink's part.
    double firstLatency = -1, lastLatency = -1, low = 1e300, high = -1e300;
    const double runEnd = startStart + lastTime;
    for (const Recorder::Playback& b : recorder.Playbacks()) {
      if (b.at < startStart || b.at > runEnd) continue;
      const double total = b.held + b.sink;
      if (firstLatency < 0) firstLatency = total;
      lastLatency = total;
      low = std::min(low, total);
      high = std::max(high, total);
    }
    if (firstLatency >= 0)
      std::printf(
          "server's latency of the game's stream (held + sink), ms: first %.3f, last %.3f, min %.3f, "
          "max %.3f\n",
          firstLatency, lastLatency, low, high);
  }
  if (!options.trace.empty()) {
    if (std::FILE* out = std::fopen(options.trace.c_str(), "w")) {
      recorder.WriteMarks(out);
      for (const Recorder::Playback& b : recorder.Playbacks())
        std::fprintf(out, "playback %.6f %.3f %.3f\n", b.at, b.held, b.sink);
      for (const Press& p : found.presses)
        std::fprintf(out, "note %zu %.6f %.6f %.6f\n", p.marker, run.times[p.marker], heardAt[p.marker], p.monotonic);
      for (const auto& [marker, lateness] : judged) std::fprintf(out, "judged %zu %.6f\n", marker, lateness);
      std::fclose(out);
    }
  }
  auto line = [](const char* name, const std::vector<double>& e) {
    if (e.empty()) {
      std::printf("%s: no presses\n", name);
      return;
    }
    double sum = 0;
    std::vector<double> size;
    for (double d : e) {
      sum += d;
      size.push_back(std::abs(d));
    }
    std::printf("%s: %zu presses, mean %.3f ms, min %.3f, max %.3f; |d| p50 %.3f, p90 %.3f\n", name, e.size(),
                sum / static_cast<double>(e.size()), *std::min_element(e.begin(), e.end()),
                *std::max_element(e.begin(), e.end()), Percentile(size, 50), Percentile(size, 90));
  };
  std::printf("judged minus real lateness, by the press:\n");
  line("  first 20 s", startErrors);
  line("  last 15 s", endErrors);
  std::printf("judged minus the lateness of the press's stamp:\n");
  line("  first 20 s", startClock);
  line("  last 15 s", endClock);
  if (!stampLate.empty()) {
    const auto within = std::count_if(stampLate.begin(), stampLate.end(), [](double d) { return d >= 0 && d <= 1.5; });
    std::printf("stamp minus press, ms: p1 %.3f  p50 %.3f  p99 %.3f  max %.3f; within 0 to 1.5 ms: %.1f %%\n",
                Percentile(stampLate, 1), Percentile(stampLate, 50), Percentile(stampLate, 99),
                Percentile(stampLate, 100),
                100.0 * static_cast<double>(within) / static_cast<double>(stampLate.size()));
  }
  return 0;
}

}  // namespace
}  // namespace procession

int main(int argc, char** argv) { return procession::Measure(argc, argv); }
