#include "platform/sdl/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/canvas/pointer.h"

#include "platform/canvas/renderer.h"
#include "platform/sdl/internal/pad_keys.h"

namespace procession {

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // presents `texture`, stretched over the drawable area
  SDL_Texture* texture = nullptr;    // streaming, the size of the last frame shown
  int textureW = 0, textureH = 0;
  Uint64 openCounter = 0;
  int64_t framesPresented = 0;
  bool closed = false;
  bool paused = false;
  bool minimized = false;  // as the window's events last said
  bool fullscreenChanged = false;
  bool damaged = true;  // what the window shows may be lost: nothing is shown yet
  bool controllersStarted = false;
  std::vector<SDL_GameController*> controllers;
  detail::EventStamps stamps;
  std::vector<InputEvent> pending;  // taken in by Wait, for the next Poll

  ~Impl() {
    for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void AddController(int deviceIndex) {
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) controllers.push_back(c);
  }
  void RemoveController(SDL_JoystickID id) {
    for (size_t i = 0; i < controllers.size(); ++i) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controllers[i])) != id) continue;
      SDL_GameControllerClose(controllers[i]);
      controllers.erase(controllers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  double Seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - openCounter) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }
  void TakeEvents(GameWindow& window) {
    stamps.SeeTicks(static_cast<Uint32>(SDL_GetTicks64()), Seconds());
    SDL_Event e;
    while (SDL_PollEvent(&e)) Take(window, e);
  }
  void Take(GameWindow& window, const SDL_Event& e);
  void TakeSystemEvent(const SDL_SysWMmsg* msg, double seen);
  // Window coordinates to drawable pixels (they differ on high-density displays).
  Vec2 ToPixels(int x, int y) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return {w > 0 ? x * static_cast<float>(pw) / w : x, h > 0 ? y * static_cast<float>(ph) / h : y};
  }
  // Touches get pointer ids from kTouchPointerBase, reusing a lifted finger's slot.
  std::vector<SDL_FingerID> fingers;
  int FingerPointer(SDL_FingerID finger, bool lifting) {
    size_t slot = 0;
    while (slot < fingers.size() && fingers[slot] != finger) ++slot;
    if (slot == fingers.size()) {
      slot = 0;
      while (slot < fingers.size() && fingers[slot] != -1) ++slot;
      if (slot == fingers.size()) fingers.push_back(-1);
      fingers[slot] = finger;
    }
    if (lifting) fingers[slot] = -1;
    return kTouchPointerBase + static_cast<int>(slot);
  }
};

namespace detail {

ScreenRect PlaceWindow(ScreenRect area, FrameBorders frame, int width, int height) {
  const int roomX = area.width - frame.left - frame.right;
  const int roomY = area.height - frame.top - frame.bottom;
  if (roomX <= 0 || roomY <= 0 || width <= 0 || height <= 0)
    return {area.x, area.y, std::max(width, 1), std::max(height, 1)};
  const double scale = std::min({1.0, static_cast<double>(roomX) / width, static_cast<double>(roomY) / height});
  const int w = std::clamp(static_cast<int>(width * scale), 1, roomX);
  const int h = std::clamp(static_cast<int>(height * scale), 1, roomY);
  return {area.x + frame.left + (roomX - w) / 2, area.y + frame.top + (roomY - h) / 2, w, h};
}

double EventClock::Map(uint32_t stamp, double seen) {
  if (!started_) {
    started_ = true;
    last_ = stamp;
    count_ = stamp;
    offset_ = seen - stamp / 1000.0;
    lastSeen_ = seen;
  } else {
    count_ += static_cast<int32_t>(stamp - last_);  // the nearest count with these 32 bits
    last_ = stamp;
    offset_ = std::min(offset_ + kDrift * std::max(0.0, seen - lastSeen_), seen - count_ / 1000.0);
    lastSeen_ = std::max(lastSeen_, seen);
  }
  return std::min(seen, offset_ + count_ / 1000.0 + lag_);
}

void EventStamps::SeeTicks(uint32_t ticks, double now) { ticks_.Map(ticks, now); }

void EventStamps::SeeSystemEvent(Source source, uint32_t systemMs, double seen) {
  const double at = system_.Map(systemMs, seen);
  if (source != Source::Other) pending_[static_cast<int>(source)] = at;
}

void EventStamps::SeeSystemTime(uint32_t systemMs, double seen) { system_.Map(systemMs, seen); }

double EventStamps::Stamp(Source source, uint32_t ticks, double seen) {
  const double own = ticks_.Map(ticks, seen);
  if (source == Source::Other) return own;
  std::optional<double>& system = pending_[static_cast<int>(source)];
  const std::optional<double> at = system;
  system.reset();
  // A time from well before SDL took this event in belongs to an event SDL dropped (a key that
  // an input method kept), not to this one.
  if (!at || *at < own - 1.0) return own;
  return *at;
}

int PadKeyOfButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return keys::kPadA;
    case SDL_CONTROLLER_BUTTON_B: return keys::kPadB;
    case SDL_CONTROLLER_BUTTON_X: return keys::kPadX;
    case SDL_CONTROLLER_BUTTON_Y: return keys::kPadY;
    case SDL_CONTROLLER_BUTTON_BACK: return keys::kPadBack;
    case SDL_CONTROLLER_BUTTON_START: return keys::kPadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return keys::kPadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return keys::kPadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return keys::kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return keys::kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return keys::kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return keys::kPadRight;
    default: return 0;
  }
}

}  // namespace detail

namespace {

// Fits the window to the usable area of the display it is on, frame included.
void FitToDisplay(SDL_Window* window, int width, int height) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect usable;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
  detail::FrameBorders frame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
  const detail::ScreenRect place = detail::PlaceWindow({usable.x, usable.y, usable.w, usable.h}, frame, width, height);
  SDL_SetWindowSize(window, place.width, place.height);
  SDL_SetWindowPosition(window, place.x, place.y);
}

// Waits up to a fifth of a second for the window manager to report the window's frame; events
// that arrive meanwhile stay queued for Poll.
void WaitForFrame(SDL_Window* window) {
  for (int tries = 0; tries < 25; ++tries) {
    SDL_PumpEvents();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && (top || left || bottom || right)) return;
    SDL_Delay(8);
  }
}

// Keys without a character get the engine's own codes; the rest keep their character code.
int KeyCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LEFT: return keys::kLeft;
    case SDLK_RIGHT: return keys::kRight;
    case SDLK_UP: return keys::kUp;
    case SDLK_DOWN: return keys::kDown;
    case SDLK_RETURN: return keys::kReturn;
    case SDLK_KP_ENTER: return keys::kReturn;
    case SDLK_F11: return keys::kF11;
    default: return sym;
  }
}

// OpenGL drawn by the processor (Mesa's llvmpipe and its kin) starts a pool of threads of its own
// and is slower at a copy than SDL's software renderer.
bool DrawsGlInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (std::strstr(name, soft)) return true;
  return false;
}

// SDL's renderer for the window: accelerated where a GPU draws, its software renderer otherwise.
SDL_Renderer* CreatePresenter(SDL_Window* window) {
  // llvmpipe starts its threads with its first context and keeps them; asked for none, the
  // probe below leaves none behind. A value the user set stays.
  const bool ownThreadCount = !std::getenv("LP_NUM_THREADS");
  if (ownThreadCount) setenv("LP_NUM_THREADS", "0", 1);
  SDL_Renderer* accelerated = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (ownThreadCount) unsetenv("LP_NUM_THREADS");
  if (accelerated) {
    if (!DrawsGlInSoftware(accelerated)) return accelerated;
    SDL_DestroyRenderer(accelerated);
  }
  // The software renderer draws into the window's surface; without this hint SDL would back that
  // surface with an accelerated renderer of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

GameWindow::GameWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameWindow::~GameWindow() = default;

std::unique_ptr<GameWindow> GameWindow::Open(const std::string& title, int width, int height, std::string& error) {
  // A driver named in SDL_VIDEODRIVER is the user's choice (tests name "dummy"). Otherwise a
  // display must be there: SDL would fall back to an invisible window, and the Wayland client
  // library prints its own complaints when it has nothing to connect to.
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = requested && *requested;
  if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display to open a window on (only the invisible '" + std::string(driver) + "' video driver started)";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!impl->window) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return nullptr;
  }
  impl->renderer = CreatePresenter(impl->window);
  if (!impl->renderer) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Placed before it shows, then again once the desktop has framed it: window managers tell the
  // frame's size a moment after the window shows, and a fit without it puts the bottom off-screen.
  FitToDisplay(impl->window, width, height);
  SDL_ShowWindow(impl->window);
  const bool framed = !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
  if (framed) WaitForFrame(impl->window);
  FitToDisplay(impl->window, width, height);
  // Gamepads are optional: without the subsystem the keyboard, mouse and touch still work. Pads
  // present at start arrive as device-added events too.
  impl->controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Files dropped on the window (a song to import) arrive as input.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // On X the server's time of each key, button and motion reaches us only through SDL's
  // window-manager events, which come just before the events they turn into.
  if (driver && std::strcmp(driver, "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  impl->openCounter = SDL_GetPerformanceCounter();
  return std::unique_ptr<GameWindow>(new GameWindow(std::move(impl)));
}

double GameWindow::Seconds() const { return impl_->Seconds(); }

void GameWindow::Wait(double until) {
  Impl& w = *impl_;
  while (!w.closed) {
    // Whole milliseconds, rounded down: a frame may start a little early, never late.
    const int ms = static_cast<int>((until - Seconds()) * 1000);
    if (ms <= 0) return;
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, ms)) continue;
    w.stamps.SeeTicks(static_cast<Uint32>(SDL_GetTicks64()), Seconds());
    w.Take(*this, e);
    w.TakeEvents(*this);
  }
}

int GameWindow::Width() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(impl_->window, &w, &h);
  return w;
}

int GameWindow::Height() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(impl_->window, &w, &h);
  return h;
}

bool GameWindow::Poll(std::vector<InputEvent>& events) {
  impl_->TakeEvents(*this);
  events.insert(events.end(), impl_->pending.begin(), impl_->pending.end());
  impl_->pending.clear();
  return !impl_->closed;
}

void GameWindow::Impl::Take(GameWindow& window, const SDL_Event& e) {
  using Source = detail::EventStamps::Source;
  const double seen = Seconds();
  const auto stamp = [&](Source source) { return std::max(0.0, stamps.Stamp(source, e.common.timestamp, seen)); };
  InputEvent in;
  switch (e.type) {
    case SDL_QUIT: closed = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) paused = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) paused = false;
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimized = true;
      // Any sign of the window on the screen again ends a minimise whose restore went unsaid.
      if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED)
        minimized = false;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        damaged = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: paused = true; break;
    case SDL_APP_DIDENTERFOREGROUND: paused = false; break;
    case SDL_SYSWMEVENT: TakeSystemEvent(e.syswm.msg, seen); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      in.time = stamp(Source::Key);  // a repeat, too, takes its key's system time
      if (e.key.repeat) break;
      // F11 and Alt+Enter belong to the window: they toggle fullscreen and reach no scene.
      if (e.key.keysym.sym == SDLK_F11 ||
          ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
        if (e.type == SDL_KEYDOWN) {
          window.SetFullscreen(!window.Fullscreen());
          fullscreenChanged = true;
        }
        break;
      }
      in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      in.key = KeyCode(e.key.keysym.sym);
      pending.push_back(in);
      break;
    case SDL_DROPFILE:
      // SDL hands over the name, which is ours to free.
      if (e.drop.file) {
        in.time = seen;
        in.kind = InputEvent::Kind::FileDrop;
        in.path = e.drop.file;
        SDL_free(e.drop.file);
        pending.push_back(in);
      }
      break;
    case SDL_DROPTEXT: SDL_free(e.drop.file); break;
    case SDL_CONTROLLERDEVICEADDED: AddController(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: RemoveController(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      in.time = stamp(Source::Other);
      in.key = detail::PadKeyOfButton(e.cbutton.button);
      if (in.key == 0) break;
      in.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      pending.push_back(in);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      in.time = stamp(Source::Button);
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a touch, delivered as one below
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp;
      in.position = ToPixels(e.button.x, e.button.y);
      in.pointerId = e.button.button;
      pending.push_back(in);
      break;
    case SDL_MOUSEMOTION:
      in.time = stamp(Source::Motion);
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      in.kind = InputEvent::Kind::PointerMove;
      in.position = ToPixels(e.motion.x, e.motion.y);
      pending.push_back(in);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      in.time = stamp(Source::Other);
      in.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                         : InputEvent::Kind::PointerMove;
      in.position = {e.tfinger.x * static_cast<float>(window.Width()),
                     e.tfinger.y * static_cast<float>(window.Height())};
      in.pointerId = FingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERUP);
      pending.push_back(in);
      break;
    default: break;
  }
}

void GameWindow::Impl::TakeSystemEvent(const SDL_SysWMmsg* msg, double seen) {
#if defined(SDL_VIDEO_DRIVER_X11)
  using Source = detail::EventStamps::Source;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  // X times are the server's milliseconds, sent as 32 bits.
  const XEvent& x = msg->msg.x11.event;
  switch (x.type) {
    case KeyPress:
    case KeyRelease: stamps.SeeSystemEvent(Source::Key, static_cast<uint32_t>(x.xkey.time), seen); break;
    case ButtonPress:
    case ButtonRelease: stamps.SeeSystemEvent(Source::Button, static_cast<uint32_t>(x.xbutton.time), seen); break;
    case MotionNotify: stamps.SeeSystemEvent(Source::Motion, static_cast<uint32_t>(x.xmotion.time), seen); break;
    case EnterNotify:
    case LeaveNotify: stamps.SeeSystemTime(static_cast<uint32_t>(x.xcrossing.time), seen); break;
    case PropertyNotify: stamps.SeeSystemTime(static_cast<uint32_t>(x.xproperty.time), seen); break;
    default: break;
  }
#else
  (void)msg;
  (void)seen;
#endif
}

bool GameWindow::Visible() const {
  return !impl_->minimized && (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

int64_t GameWindow::FramesPresented() const { return impl_->framesPresented; }

uint32_t GameWindow::Id() const { return SDL_GetWindowID(impl_->window); }

bool GameWindow::Paused() const { return impl_->paused; }

bool GameWindow::Fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

bool GameWindow::SetFullscreen(bool fullscreen) {
  return SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool GameWindow::TakeDamage() { return std::exchange(impl_->damaged, false); }

bool GameWindow::TakeFullscreenToggle() {
  const bool changed = impl_->fullscreenChanged;
  impl_->fullscreenChanged = false;
  return changed;
}

void GameWindow::Present(const PixelBuffer& frame) {
  if (frame.Width() <= 0 || frame.Height() <= 0 || !Visible()) return;
  Impl& w = *impl_;
  if (!w.texture || w.textureW != frame.Width() || w.textureH != frame.Height()) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.Width(),
                                  frame.Height());
    w.textureW = w.texture ? frame.Width() : 0;
    w.textureH = w.texture ? frame.Height() : 0;
    if (!w.texture) return;
    SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
  }
  SDL_UpdateTexture(w.texture, nullptr, frame.Data(), frame.Width() * 4);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
  ++w.framesPresented;
}

}  // namespace procession
