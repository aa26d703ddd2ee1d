// The browser window's own rules: key names into the engine's codes, and pointer ids that keep two
// fingers apart.
#include "platform/web/window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/pointer.h"

namespace procession::detail {
namespace {

TEST(BrowserKeys, NamesMapToTheDesktopsCodes) {
  const struct {
    const char* key;
    int code;
  } cases[] = {
      {"f", 'f'},
      {"F", 'f'},  // Shift held: the same key
      {"j", 'j'},
      {" ", keys::kSpace},
      {"ArrowLeft", keys::kLeft},
      {"ArrowRight", keys::kRight},
      {"ArrowUp", keys::kUp},
      {"ArrowDown", keys::kDown},
      {"Enter", keys::kReturn},
      {"Escape", keys::kEscape},
      {"F11", keys::kF11},
      {"Backspace", keys::kBackspace},
      {"Tab", keys::kTab},
      {"1", '1'},
      {"Shift", 0},
      {"F5", 0},
      {"Unidentified", 0},
      {"", 0},
      {"\xc3\xa9", 0},  // é: no code the game reads
  };
  for (const auto& c : cases) EXPECT_EQ(KeyCodeOfBrowserKey(c.key), c.code) << "key '" << c.key << "'";
}

TEST(BrowserPointers, MouseButtonsKeepTheDesktopsNumbers) {
  BrowserPointers pointers;
  using Phase = BrowserPointers::Phase;
  EXPECT_EQ(pointers.Id(1, true, 0, Phase::Down), 1);
  EXPECT_EQ(pointers.Id(1, true, 0, Phase::Up), 1);
  EXPECT_EQ(pointers.Id(1, true, 1, Phase::Down), 2);
  EXPECT_EQ(pointers.Id(1, true, 2, Phase::Down), 3);
  EXPECT_EQ(pointers.Id(1, true, -1, Phase::Move), 0);
}

TEST(BrowserPointers, TwoFingersAreTwoPointersAndIdsAreReused) {
  BrowserPointers pointers;
  using Phase = BrowserPointers::Phase;
  const int a = pointers.Id(17, false, 0, Phase::Down);
  const int b = pointers.Id(18, false, 0, Phase::Down);
  EXPECT_EQ(a, kTouchPointerBase);
  EXPECT_EQ(b, kTouchPointerBase + 1);
  EXPECT_EQ(pointers.Id(17, false, -1, Phase::Move), a);
  EXPECT_EQ(pointers.Id(18, false, 0, Phase::Up), b);
  EXPECT_EQ(pointers.Id(18, false, -1, Phase::Move), -1) << "a lifted finger moves nothing";
  EXPECT_EQ(pointers.Id(18, false, 0, Phase::Up), -1) << "nor lifts twice";
  // The freed id is the lowest again; the finger still down keeps its own.
  EXPECT_EQ(pointers.Id(25, false, 0, Phase::Down), kTouchPointerBase + 1);
  EXPECT_EQ(pointers.Id(17, false, 0, Phase::Up), a);
  EXPECT_EQ(pointers.Id(30, false, 0, Phase::Down), kTouchPointerBase);
}

}  // namespace
}  // namespace procession::detail
