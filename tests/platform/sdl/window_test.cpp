#include "platform/sdl/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/sdl/internal/virtual_game_controller.h"

namespace procession {
namespace {

using detail::EventClock;
using detail::EventStamps;
using detail::FrameBorders;
using detail::PlaceWindow;
using detail::ScreenRect;

TEST(PlaceWindow, KeepsTheSizeThatFitsAndShrinksTheOneThatDoesNotWhollyOnTheDisplay) {
  struct Case {
    const char* what;
    ScreenRect area;
    FrameBorders frame;
    int width, height;
    ScreenRect expected;
  };
  // Fractions are dropped: 540 x 960 cut to a height of 720 is 405 wide, and half of the 875
  // columns left over is 437.5, so x is 437. With the frame counted, 30 + 2 rows go to the
  // borders, which leaves 688 rows and a width of 387.
  const Case cases[] = {
      {"fits: centred", {0, 0, 1920, 1080}, {}, 540, 960, {690, 60, 540, 960}},
      {"too tall: shape kept", {0, 0, 1280, 720}, {}, 540, 960, {437, 0, 405, 720}},
      {"too wide", {0, 0, 800, 600}, {}, 1600, 600, {0, 150, 800, 300}},
      {"frame counted",
       {0, 0, 1280, 720},
       {.top = 30, .left = 2, .bottom = 2, .right = 2},
       540,
       960,
       {446, 30, 387, 688}},
      {"second display, panel at the top", {1920, 40, 1280, 680}, {}, 540, 960, {1920 + 449, 40, 382, 680}},
  };
  for (const Case& c : cases) {
    const ScreenRect r = PlaceWindow(c.area, c.frame, c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x) << c.what;
    EXPECT_EQ(r.y, c.expected.y) << c.what;
    EXPECT_EQ(r.width, c.expected.width) << c.what;
    EXPECT_EQ(r.height, c.expected.height) << c.what;
    // The rectangle excludes the borders, so they are added back before comparing with the area's
    // edges.
    EXPECT_GE(r.y - c.frame.top, c.area.y) << c.what;
    EXPECT_LE(r.y + r.height + c.frame.bottom, c.area.y + c.area.height) << c.what;
  }
}

// Stamps of a counter of whole milliseconds, each with the moment it was seen, against the moments
// they must map to on the window's clock: the end of the stamp's millisecond, by the tightest offset
// seen so far, never after the sighting.
TEST(EventClock, MapsStampsToTheEndOfTheirMillisecondByTheTightestSightingAcrossTheWrap) {
  struct Sighting {
    uint32_t stamp;
    double seen, expected;
  };
  struct Case {
    const char* what;
    std::vector<Sighting> sightings;
  };
  constexpr uint32_t kLast = 0xFFFFFFFFu;
  const Case cases[] = {
      {"a prompt sighting sets the offset; a late one keeps its stamp's moment",
       {{1000, 2.0004, 2.0004}, {1010, 2.030, 2.0114}}},
      {"no later than it was seen", {{1000, 2.0004, 2.0004}, {1020, 2.0208, 2.0208}}},
      {"a loose first sighting gives way to a prompt one",
       {{2000, 3.050, 3.050}, {2100, 3.1005, 3.1005}, {2150, 3.200, 3.1515}}},
      {"the counter wraps: 30 ms later, not 49.7 days earlier",
       {{kLast - 9, 5.0, 5.0}, {20, 5.050, 5.031}, {kLast - 4, 5.060, 5.006}}},
      {"wrapping at the very first stamps", {{kLast, 7.0, 7.0}, {0, 7.0005, 7.0005}, {9, 7.030, 7.0105}}},
      {"an older stamp after a newer one is earlier, not a wrap", {{5000, 10.0, 10.0}, {4990, 10.001, 9.991}}},
      {"a counter 50 ppm slow over 100 s: the offset follows, the late event is not put early",
       {{0, 0.0, 0.0}, {99995, 100.0005, 100.0005}, {100005, 100.030, 100.0115}}},
  };
  for (const Case& c : cases) {
    EventClock clock(0.001);
    EXPECT_FALSE(clock.Started()) << c.what;
    for (size_t i = 0; i < c.sightings.size(); ++i) {
      const Sighting& s = c.sightings[i];
      EXPECT_NEAR(clock.Map(s.stamp, s.seen), s.expected, 2e-5) << c.what << ", sighting " << i;
    }
    EXPECT_TRUE(clock.Started()) << c.what;
  }
}

// SDL's ticks read at 1.0 s (1000 ms) and the X server's clock seen at 50 000 ms at the same
// moment; then an event that SDL took in at 1016 ms (seen at 1.016 s), after the system stamped it
// (or not) at 50 010 ms, which is 1.010 s.
TEST(EventStamps, APressIsStampedWithItsSystemTimeNotWhenItWasTakenIn) {
  using Source = EventStamps::Source;
  struct Case {
    const char* what;
    std::optional<Source> systemEvent;  // the source of the system's event before SDL's, if any
    uint32_t systemMs;
    Source sdlEvent;
    double expected;
  };
  const Case cases[] = {
      {"a key: the end of its system millisecond", Source::Key, 50010, Source::Key, 1.011},
      {"a mouse button", Source::Button, 50010, Source::Button, 1.011},
      {"a motion", Source::Motion, 50010, Source::Motion, 1.011},
      {"without a system time: when SDL took it in", std::nullopt, 0, Source::Key, 1.016},
      {"a button's time is not a key's", Source::Button, 50010, Source::Key, 1.016},
      {"a pad button never has one", Source::Key, 50010, Source::Other, 1.016},
      {"a system time more than a second older belongs to another event", Source::Key, 48000, Source::Key, 1.016},
  };
  for (const Case& c : cases) {
    EventStamps stamps;
    stamps.SeeTicks(1000, 1.0);
    stamps.SeeSystemTime(50000, 1.0);
    if (c.systemEvent) stamps.SeeSystemEvent(*c.systemEvent, c.systemMs, 1.016);
    EXPECT_NEAR(stamps.Stamp(c.sdlEvent, 1016, 1.016), c.expected, 2e-5) << c.what;
  }

  EventStamps stamps;
  stamps.SeeTicks(1000, 1.0);
  stamps.SeeSystemTime(50000, 1.0);
  stamps.SeeSystemEvent(Source::Key, 50010, 1.016);
  EXPECT_NEAR(stamps.Stamp(Source::Key, 1016, 1.016), 1.011, 2e-5);
  EXPECT_NEAR(stamps.Stamp(Source::Key, 1016, 1.016), 1.016, 2e-5) << "a system time serves one event";
  // SDL's own stamp of an event taken in late: it lies up to two milliseconds after its tick.
  EXPECT_NEAR(stamps.Stamp(Source::Other, 1005, 1.030), 1.007, 2e-5);
}

TEST(GameWindow, OpensNoLargerThanItsDisplay) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // its one display is 1024 x 768
  std::string error;
  auto window = GameWindow::Open("test", 540, 4000, error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_LE(window->Height(), 768);
  EXPECT_GT(window->Height(), 0);
  // At a height of 768 the exact width is 103.68, so whole pixels miss the ratio 0.135 slightly.
  EXPECT_NEAR(static_cast<double>(window->Width()) / window->Height(), 540.0 / 4000, 0.01);
}

TEST(GameWindow, ReportsGamepadButtonsAsTheGamesPadKeys) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The dummy window never has the focus, and SDL drops pad buttons pressed for an unfocused game.
  ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  VirtualGameController pad(false);
  ASSERT_TRUE(pad.Attached());
  std::vector<InputEvent> events;
  window->Poll(events);  // the pad arrives and the window opens it
  events.clear();
  // One change a poll: the pad reports its state as of each poll.
  for (auto [key, down] :
       {std::pair{keys::kPadA, true}, {keys::kPadLeftShoulder, true}, {keys::kPadRight, true}, {keys::kPadA, false}}) {
    ASSERT_TRUE(pad.SetButton(key, down)) << key;
    ASSERT_TRUE(window->Poll(events));
  }
  EXPECT_FALSE(pad.SetButton('f', true)) << "no button is F";
  // Poll adds to the list without clearing it, so four polls leave four events in order.
  std::vector<std::pair<InputEvent::Kind, int>> seen;
  for (const InputEvent& e : events) {
    seen.emplace_back(e.kind, e.key);
    EXPECT_LE(e.time, window->Seconds()) << "stamped when it happened, on the window's clock";
  }
  using K = InputEvent::Kind;
  EXPECT_EQ(seen, (std::vector<std::pair<K, int>>{{K::KeyDown, keys::kPadA},
                                                  {K::KeyDown, keys::kPadLeftShoulder},
                                                  {K::KeyDown, keys::kPadRight},
                                                  {K::KeyUp, keys::kPadA}}));
}

// SDL stamps an event it is handed with its ticks at that moment; the window keeps that moment
// however late it looks.
TEST(GameWindow, StampsAnEventWithItsOwnMomentNotThePolls) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  std::vector<InputEvent> events;
  window->Poll(events);
  events.clear();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_f;
  const double pushed = window->Seconds();
  ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
  SDL_Delay(40);
  const double polled = window->Seconds();
  ASSERT_TRUE(window->Poll(events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, 'f');
  EXPECT_GE(events[0].time, pushed - 0.001);
  EXPECT_LE(events[0].time, pushed + 0.004) << "SDL's ticks put it up to two milliseconds late at most";
  EXPECT_LT(events[0].time, polled - 0.03);
}

// A file dropped on the window is one FileDrop event naming it; dropped text is no input.
TEST(GameWindow, AFileDroppedOnTheWindowComesInNamingTheFile) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_TRUE(window) << error;
  std::vector<InputEvent> events;
  window->Poll(events);
  events.clear();
  for (const auto& [type, text] :
       {std::pair{SDL_DROPTEXT, "some words"}, std::pair{SDL_DROPFILE, "/music/a song.ogg"}}) {
    SDL_Event drop{};
    drop.type = type;
    drop.drop.file = SDL_strdup(text);  // the window frees it, as it does SDL's own
    ASSERT_EQ(SDL_PushEvent(&drop), 1) << SDL_GetError();
  }
  ASSERT_TRUE(window->Poll(events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::FileDrop);
  EXPECT_EQ(events[0].path, "/music/a song.ogg");
}

// Wait takes in what comes while it waits and hands it to the next Poll; it returns at its time,
// or at once when the window is asked to close.
TEST(GameWindow, WaitsUntilItsTimeTakingInEventsAsTheyComeAndStopsAtAClose) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = GameWindow::Open("test", 54, 96, error);
  ASSERT_NE(window, nullptr) << error;
  std::vector<InputEvent> events;
  window->Poll(events);
  events.clear();

  double pushed = 0;
  const double until = window->Seconds() + 0.1;
  std::thread presser([&] {
    SDL_Delay(30);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_j;
    pushed = window->Seconds();
    SDL_PushEvent(&key);
  });
  window->Wait(until);
  presser.join();
  EXPECT_GE(window->Seconds(), until - 0.001) << "a wait may end up to a millisecond early, no more";
  ASSERT_TRUE(window->Poll(events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, 'j');
  EXPECT_GE(events[0].time, pushed - 0.001);
  EXPECT_LE(events[0].time, pushed + 0.004);
  events.clear();
  EXPECT_TRUE(window->Poll(events));
  EXPECT_TRUE(events.empty()) << "handed out once";

  SDL_Event quit{.type = SDL_QUIT};
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  const double start = window->Seconds();
  window->Wait(start + 30);
  EXPECT_LT(window->Seconds() - start, 10) << "the close ends the wait";
  EXPECT_FALSE(window->Poll(events));
  window->Wait(window->Seconds() + 30);  // closed: returns at once
}

}  // namespace
}  // namespace procession
