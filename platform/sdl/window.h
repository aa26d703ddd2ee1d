#pragma once
// A desktop window that shows rendered frames and turns its events into engine input.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace procession {

class PixelBuffer;

namespace detail {
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct FrameBorders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
// Where a window whose drawable area is `width` x `height` goes on a display's usable `area`
// when the desktop's frame adds `frame` around it: the size asked for when it fits, else scaled
// down keeping its shape; centred, frame and all, so no edge lies off the display.
ScreenRect PlaceWindow(ScreenRect area, FrameBorders frame, int width, int height);
}  // namespace detail

class GameWindow {
 public:
  // Opens a resizable window of `width` x `height` pixels, made smaller (keeping its shape) when
  // the display it opens on cannot hold it, and placed fully on that display. Without a display
  // (or with a video driver that cannot start) returns nullptr and says why in `error`, in one line.
  static std::unique_ptr<GameWindow> Open(const std::string& title, int width, int height, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Seconds since the window opened, on a monotonic clock.
  double Seconds() const;
  void Sleep(double seconds) const;
  // The drawable area in pixels.
  int Width() const;
  int Height() const;

  // Appends the pending pointer and key events. Pointer positions are in drawable pixels and every
  // time is on the Seconds() clock; a key is its character code for printable keys, the codes of
  // platform/canvas/pointer.h for arrows, Return, F11 and gamepad buttons, else the platform's key code
  // (Escape is 27). Mouse buttons keep their numbers as pointer ids; touches take ids from
  // kTouchPointerBase. F11 and Alt+Enter toggle fullscreen here and are not passed on. Every time is
  // the event's own, as the system stamped it, so a press between two frames keeps its moment.
  // Returns false once the window is asked to close (its close button).
  bool Poll(std::vector<InputEvent>& events);
  // Whether the game should be paused, as of the last Poll: from a lost focus, minimising or the
  // system sending the application to the background, until the focus comes back.
  bool Paused() const;
  // Fullscreen on the desktop's resolution, or a window. False when the system refuses the change.
  bool Fullscreen() const;
  bool SetFullscreen(bool fullscreen);
  // Whether the player toggled fullscreen (F11, Alt+Enter) since the last call.
  bool TakeFullscreenToggle();
  // False while the window is minimised or hidden: nothing it would show can be seen. The window
  // counts as minimised when its flags say so or when its last minimise or restore event (as of the
  // last Poll) did: an event posted to the queue reaches Poll without touching the flags.
  bool Visible() const;
  // Shows `frame`, stretched when its size differs from the drawable area's; does nothing while
  // the window is not Visible().
  void Present(const PixelBuffer& frame);
  // Frames shown on the screen by Present since the window opened.
  int64_t FramesPresented() const;
  // The system's number for the window, as its window events carry it.
  uint32_t Id() const;

 private:
  struct Impl;
  explicit GameWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace procession
