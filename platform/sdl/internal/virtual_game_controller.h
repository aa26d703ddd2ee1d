#pragma once
// A game controller that exists only in SDL, recording every rumble asked of it. Lets tests and
// demos exercise controller haptics on machines without a pad.
#include <utility>
#include <vector>

namespace procession {

class VirtualGameController {
 public:
  explicit VirtualGameController(bool canRumble);
  ~VirtualGameController();
  VirtualGameController(const VirtualGameController&) = delete;
  VirtualGameController& operator=(const VirtualGameController&) = delete;

  bool Attached() const { return index_ >= 0; }
  // Holds or lets go the button the game window reports as `padKey` (keys::kPad... of
  // platform/canvas/pointer.h); the event follows at the window's next poll. False for a key no button has.
  bool SetButton(int padKey, bool down);
  // Low- and high-frequency motor strengths of each rumble, in order.
  const std::vector<std::pair<int, int>>& Rumbles() const { return rumbles_; }

 private:
  static int OnRumble(void* self, unsigned short low, unsigned short high);
  std::vector<std::pair<int, int>> rumbles_;
  int index_ = -1;
  void* joystick_ = nullptr;  // opened on the first press, so the buttons can be set
  bool initialised_ = false;
};

}  // namespace procession
