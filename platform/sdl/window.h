#pragma once
// A desktop window that shows rendered frames and turns its events into engine input.
#include <cstdint>
#include <memory>
#include <optional>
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

// Maps the stamps of a 32-bit millisecond counter kept by someone else (the X server's event
// times, SDL's ticks) onto the window's Seconds() clock. Each stamp comes with the moment it was
// seen, which is never before the event: the counter's offset is the least (seen - stamp) so far,
// which may rise by kDrift seconds a second between sightings so that a counter running slower
// than ours cannot leave it behind. A stamp maps to the latest moment its event can have had,
// `lag` after it (a millisecond for a counter of whole milliseconds), and never later than the
// moment it was seen. The counter's wrap-around (every 49.7 days) is followed by taking each
// stamp as the nearest to the last one.
class EventClock {
 public:
  static constexpr double kDrift = 1e-4;
  explicit EventClock(double lag) : lag_(lag) {}
  // The moment of an event stamped `stamp` and seen at `seen`; learns the offset from the pair.
  double Map(uint32_t stamp, double seen);
  bool Started() const { return started_; }

 private:
  double lag_;
  bool started_ = false;
  uint32_t last_ = 0;  // the last stamp
  int64_t count_ = 0;  // the last stamp, counted on without wrapping
  double offset_ = 0;  // seconds of our clock at the counter's zero, at most
  double lastSeen_ = 0;
};

// The moments of a window's input events on its Seconds() clock. SDL stamps an event with its own
// ticks when it takes the event from the system, which is only when the window next looks; the
// system's own time of a key, button or pointer motion, where the window learns it (the X
// server's), comes just before the SDL event it turns into and is used instead.
class EventStamps {
 public:
  enum class Source { Key, Button, Motion, Other };  // Other: never has a system time
  // SDL's ticks read at `now`: keeps the ticks' mapping exact.
  void SeeTicks(uint32_t ticks, double now);
  // The system's time of an event of `source` that SDL is about to report, seen at `seen`.
  void SeeSystemEvent(Source source, uint32_t systemMs, double seen);
  // A stamped system event that turns into no input: teaches the system's clock only.
  void SeeSystemTime(uint32_t systemMs, double seen);
  // The moment of an SDL input event of `source` stamped `ticks`, seen at `seen`: the system's
  // time of the event of that source just before it when there is one that is less than a second
  // older than SDL's stamp, else SDL's stamp.
  double Stamp(Source source, uint32_t ticks, double seen);

 private:
  // SDL's ticks count whole milliseconds but round the part of a second either way, so an event
  // may lie up to two after its stamp; the X server's are whole milliseconds rounded down.
  EventClock ticks_{0.002}, system_{0.001};
  std::optional<double> pending_[3];  // per source but Other, the system's time of the next event
};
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
  // Waits until `until` on the Seconds() clock, or until the window is asked to close, taking in
  // each event as it arrives so that it is stamped then, not at the next Poll; the events wait for
  // that Poll. Returns at once when `until` has passed. Never waits inside a frame: the loop that
  // owns the window calls it between frames.
  void Wait(double until);
  // The drawable area in pixels.
  int Width() const;
  int Height() const;

  // Appends the pending pointer and key events. Pointer positions are in drawable pixels and every
  // time is on the Seconds() clock; a key is its character code for printable keys, the codes of
  // platform/canvas/pointer.h for arrows, Return, F11 and gamepad buttons, else the platform's key code
  // (Escape is 27). Mouse buttons keep their numbers as pointer ids; touches take ids from
  // kTouchPointerBase. F11 and Alt+Enter toggle fullscreen here and are not passed on. Every time is
  // the event's own, as the system stamped it (on X, the server's time of the key, button or
  // motion), so a press between two frames keeps its moment; events SDL alone stamps carry the
  // moment the window took them in (see Wait). Returns false once the window is asked to close.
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
  // Whether what the window shows may have been lost or spoiled since the last call (as of the
  // last Poll: it opened, was exposed, shown, restored or resized), so that a picture that did not
  // change must be presented again all the same.
  bool TakeDamage();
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
