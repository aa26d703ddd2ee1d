/*
 * Connects the game loop to the browser page. The page's script calls the exported functions at
 * the end, which pass events to the open window; the window translates them into engine events and
 * queues them until Poll hands the queue over. The other way, the window's queries and Present are
 * thin calls into the page's JavaScript. One pointer, current, joins the two sides: Open sets it,
 * the destructor clears it, and events that come without a window are dropped.
 */
#include "platform/web/window.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/canvas/pointer.h"
#include "platform/canvas/renderer.h"

namespace procession {

namespace detail {

int KeyCodeOfBrowserKey(const std::string& key) {
  if (key == "ArrowLeft") return keys::kLeft;
  if (key == "ArrowRight") return keys::kRight;
  if (key == "ArrowUp") return keys::kUp;
  if (key == "ArrowDown") return keys::kDown;
  if (key == "Enter") return keys::kReturn;
  if (key == "F11") return keys::kF11;
  if (key == "Escape") return keys::kEscape;
  if (key == "Backspace") return keys::kBackspace;
  if (key == "Tab") return keys::kTab;
  if (key == "Spacebar") return keys::kSpace;  // older browsers' name
  // One character typed: an ASCII one as its (lower-case) code. Other characters have no code the
  // game reads, and named keys ("Shift", "F5", "Unidentified") none at all.
  if (key.size() == 1) {
    // size() counts bytes, so a character that takes several bytes in UTF-8 does not get here and
    // ends as 0.
    const unsigned char c = static_cast<unsigned char>(key[0]);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if (c >= 0x20 && c < 0x7f) return c;
  }
  return 0;
}

// Mouse ids come from the button alone; a touch or pen is looked up by its browser id in touches_,
// which holds an entry from press to release.
int BrowserPointers::Id(int browserId, bool mouse, int button, Phase phase) {
  if (mouse) {
    if (phase == Phase::Move) return 0;  // as the desktop's mouse motion
    // Each case comes to button + 1: 0, 1 and 2 become 1, 2 and 3, and a further button, 3,
    // becomes 4.
    return button == 1 ? 2 : button == 2 ? 3 : button == 0 ? 1 : button + 1;
  }
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.browserId == browserId; });
  if (phase == Phase::Down) {
    if (it != touches_.end()) return it->id;  // a press seen twice keeps its id
    // Searches upwards for the first id not in use: with base and base + 1 down, lifting the first
    // finger frees base for the next press while the second keeps its id.
    int id = kTouchPointerBase;
    while (std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; })) ++id;
    touches_.push_back({browserId, id});
    return id;
  }
  if (it == touches_.end()) return -1;
  // Copied out first, since erase invalidates the iterator.
  const int id = it->id;
  if (phase == Phase::Up) touches_.erase(it);
  return id;
}

}  // namespace detail

namespace {
GameWindow* current = nullptr;  // the one window the page's events go to

// clang-format off
EM_JS(int, PageHasCanvas, (), { return Module.page && Module.page.canvas ? 1 : 0; });
EM_JS(double, PageSeconds, (), { return Module.page.seconds(); });
EM_JS(int, PageWidth, (), { return Module.page.canvas.width; });
EM_JS(int, PageHeight, (), { return Module.page.canvas.height; });
EM_JS(int, PageHidden, (), { return document.hidden ? 1 : 0; });
EM_JS(int, PageFullscreen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(int, PageSetFullscreen, (int on), { return Module.page.setFullscreen(!!on) ? 1 : 0; });
EM_JS(int, PageTakeFullscreenToggle, (), { return Module.page.takeFullscreenToggle() ? 1 : 0; });
EM_JS(int, PageTakeDamage, (), { return Module.page.takeDamage() ? 1 : 0; });
EM_JS(void, PagePresent, (const uint8_t* pixels, int width, int height), {
  Module.page.present(pixels, width, height);
});
EM_JS(void, PageOpen, (), { Module.page.open(); });
EM_JS(void, PageSetTitle, (const char* title), { document.title = UTF8ToString(title); });
// clang-format on
}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const std::string& title, int width, int height, std::string& error) {
  if (!PageHasCanvas()) {
    error = "no page canvas to draw on (the game runs in its page, web/index.html)";
    return nullptr;
  }
  (void)width;  // the page sizes the canvas from the viewport or its own size parameter
  (void)height;
  PageSetTitle(title.c_str());
  PageOpen();  // Seconds() counts from here
  std::unique_ptr<GameWindow> window(new GameWindow());
  current = window.get();
  return window;
}

GameWindow::~GameWindow() {
  // A window opened later may have taken over current; destroying the older one must not cut off
  // its events.
  if (current == this) current = nullptr;
}

double GameWindow::Seconds() const { return PageSeconds(); }
int GameWindow::Width() const { return PageWidth(); }
int GameWindow::Height() const { return PageHeight(); }

bool GameWindow::Poll(std::vector<InputEvent>& events) {
  events.insert(events.end(), pending_.begin(), pending_.end());
  pending_.clear();
  return true;
}

bool GameWindow::Paused() const { return PageHidden() != 0; }
bool GameWindow::Visible() const { return PageHidden() == 0; }
bool GameWindow::Fullscreen() const { return PageFullscreen() != 0; }
bool GameWindow::SetFullscreen(bool fullscreen) {
  // Already being in the wanted state counts as success, without asking the browser, which may
  // refuse outside a press.
  if (fullscreen == Fullscreen()) return true;
  return PageSetFullscreen(fullscreen ? 1 : 0) != 0;
}
bool GameWindow::TakeFullscreenToggle() { return PageTakeFullscreenToggle() != 0; }
bool GameWindow::TakeDamage() { return PageTakeDamage() != 0; }
int64_t GameWindow::FramesPresented() const { return presented_; }

void GameWindow::Present(const PixelBuffer& frame) {
  // A hidden page is not drawn to and the frame is not counted, so FramesPresented can be lower
  // than the number of calls.
  if (!Visible()) return;
  PagePresent(frame.Data(), frame.Width(), frame.Height());
  ++presented_;
}

void GameWindow::PostPointer(detail::BrowserPointers::Phase phase, int browserId, bool mouse, int button, double x,
                             double y, double time) {
  const int id = pointers_.Id(browserId, mouse, button, phase);
  // A touch that moves or lifts without a recorded press has no id, so no event is queued for it.
  if (id < 0) return;
  InputEvent e;
  using Phase = detail::BrowserPointers::Phase;
  e.kind = phase == Phase::Down ? InputEvent::Kind::PointerDown
           : phase == Phase::Up ? InputEvent::Kind::PointerUp
                                : InputEvent::Kind::PointerMove;
  e.time = std::min(time, Seconds());  // a stamp is never after the moment the event was taken in
  e.position = {static_cast<float>(x), static_cast<float>(y)};
  e.pointerId = id;
  pending_.push_back(e);
}

void GameWindow::PostKey(bool down, const std::string& key, double time) {
  const int code = detail::KeyCodeOfBrowserKey(key);
  if (code == 0) return;
  InputEvent e;
  e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  // Capped as in PostPointer: a stamp of 5.02 taken in at 5.00 is stored as 5.00.
  e.time = std::min(time, Seconds());
  e.key = code;
  pending_.push_back(e);
}

}  // namespace procession

// The page script's entry points for its events (web/procession.js), on the page's thread.
extern "C" {
EMSCRIPTEN_KEEPALIVE void procession_web_pointer(int phase, int browserId, int mouse, int button, double x, double y,
                                                 double time) {
  using Phase = procession::detail::BrowserPointers::Phase;
  // Checked before the cast below: 0, 1 and 2 are Down, Up and Move in the enum's order, so
  // reordering the enum would change what the page's numbers mean.
  if (procession::current == nullptr || phase < 0 || phase > 2) return;
  procession::current->PostPointer(static_cast<Phase>(phase), browserId, mouse != 0, button, x, y, time);
}
EMSCRIPTEN_KEEPALIVE void procession_web_key(int down, const char* key, double time) {
  if (procession::current == nullptr || key == nullptr) return;
  procession::current->PostKey(down != 0, key, time);
}
}
