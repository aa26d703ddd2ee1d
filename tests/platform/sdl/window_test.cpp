#include "platform/sdl/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/sdl/internal/virtual_game_controller.h"

namespace procession {
namespace {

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
    EXPECT_GE(r.y - c.frame.top, c.area.y) << c.what;
    EXPECT_LE(r.y + r.height + c.frame.bottom, c.area.y + c.area.height) << c.what;
  }
}

TEST(GameWindow, OpensNoLargerThanItsDisplay) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // its one display is 1024 x 768
  std::string error;
  auto window = GameWindow::Open("test", 540, 4000, error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_LE(window->Height(), 768);
  EXPECT_GT(window->Height(), 0);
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

}  // namespace
}  // namespace procession
