#pragma once
// The game window of the browser build: the page's canvas, which shows rendered frames, and the
// page's pointer, touch and key events turned into engine input. The same interface as the
// desktop window's, less waiting (the browser's animation frames pace the loop), so the one
// frame function of app/game_runner.h drives both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/input_event.h"

namespace procession {

class PixelBuffer;

namespace detail {
// The engine's key code of a browser key event's `key` value (KeyboardEvent.key): its character
// for a key that types one (letters lower case, as the desktop gives them), the codes of
// platform/canvas/pointer.h for arrows, Enter and F11, 27 for Escape; 0 for keys the game has no
// code for (modifiers, function keys but F11, ...).
int KeyCodeOfBrowserKey(const std::string& key);

// The pointer id of a browser pointer: mouse buttons keep the desktop's numbers (1 left, 2
// middle, 3 right); touches and pens take ids from kTouchPointerBase on, the lowest free one while
// the finger is down, so two fingers on the two buttons are two pointers.
class BrowserPointers {
 public:
  enum class Phase { Down, Up, Move };
  // The id of pointer `browserId` (PointerEvent.pointerId), a mouse or not (touch, pen), whose
  // `button` (PointerEvent.button: 0 left, 1 middle, 2 right) changed. A touch's id is taken at its
  // press and freed at its release; a move of a touch not down gives -1 (nothing to post).
  int Id(int browserId, bool mouse, int button, Phase phase);

 private:
  struct Touch {
    int browserId;
    int id;
  };
  std::vector<Touch> touches_;
};
}  // namespace detail

class GameWindow {
 public:
  // Binds the page's canvas (the element the page script made, see web/procession.js). `width` x
  // `height` is the size of the frames drawn unless the page chooses one from the viewport. Without
  // the page (a program run outside it) returns nullptr and says why in `error`.
  static std::unique_ptr<GameWindow> Open(const std::string& title, int width, int height, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Seconds since the window opened, on the page's clock (performance.now()), or on the page's
  // fixed clock when it asks for one (see web/procession.js: one frame a sixtieth of a second).
  double Seconds() const;
  // The canvas's size in pixels (the frames drawn).
  int Width() const;
  int Height() const;
  // Appends the pending pointer and key events, stamped with the browser's own event times on the
  // Seconds() clock (never after the moment they were taken in). Never closes: always true.
  bool Poll(std::vector<InputEvent>& events);
  // The page is hidden (another tab, the phone's screen off): the game pauses until it shows.
  bool Paused() const;
  bool Fullscreen() const;
  // Asks the browser for fullscreen; false when it refuses at once (no fullscreen here, or not
  // during a press: browsers allow it only then).
  bool SetFullscreen(bool fullscreen);
  // Whether the player toggled fullscreen (the page's button, F11) since the last call.
  bool TakeFullscreenToggle();
  bool Visible() const;
  // Copies `frame` onto the canvas (putImageData); the canvas is resized to the frame's size.
  void Present(const PixelBuffer& frame);
  // Whether the canvas may have lost its picture since the last call (resized, shown again).
  bool TakeDamage();
  int64_t FramesPresented() const;

  // The page's events, posted by its script as they come (see web/procession.js).
  void PostPointer(detail::BrowserPointers::Phase phase, int browserId, bool mouse, int button, double x, double y,
                   double time);
  void PostKey(bool down, const std::string& key, double time);

 private:
  GameWindow() = default;
  std::vector<InputEvent> pending_;
  detail::BrowserPointers pointers_;
  int64_t presented_ = 0;
};

}  // namespace procession
