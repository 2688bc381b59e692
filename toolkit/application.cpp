/*
 * Runs a program in an SDL window until it closes. `Runner::start` brings up SDL video and events,
 * the runtime, a mailbox whose waker pushes a registered SDL event, the executor and subscription
 * tracker, then the window, fonts and first view. Each turn of `run` draws if asked, sleeps until
 * an SDL event or the next requested frame time, turns SDL events into toolkit events for the
 * `UserInterface` and the tracker, drains the mailbox, and passes every message to the program's
 * update, after which `rebuild` makes a new view and reuses the old tree as its cache. `Presenter`
 * draws layers with the software renderer into a canvas wrapped by an SDL surface, copying only
 * the changed regions to the window. Window coordinates become logical ones through
 * `window_to_logical_`; one logical pixel spans `scale_` physical pixels.
 */
#include "toolkit/application.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/log.h"
#include "platform/numeric.h"
#include "lumenplate/text.h"
#include "toolkit/executor.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/text.h"
#include "toolkit/sdl_input.h"
#include "toolkit/user_interface.h"

namespace toolkit {

// Maps a run's result to a process status: 0 on success; otherwise the error text goes to stderr
// and the status is 1.
int exit_status(const std::expected<void, Error>& result) {
  if (result) return 0;
  std::fprintf(stderr, "%s\n", result.error().text().c_str());
  return 1;
}

namespace detail {

namespace {

// The shortest gap between scheduled frames: about 60 frames per second.
constexpr auto kFrame = std::chrono::milliseconds(16);

// `SDL_GetError` may return an empty string, so a fixed text stands in for it.
std::string sdl_error() {
  const char* e = SDL_GetError();
  return e && *e ? std::string(e) : std::string("unknown error");
}

// Rounds to the nearest integer, because SDL takes whole sizes and positions.
int to_int(float v) { return platform::saturating_cast<int>(std::lround(v)); }

// Draws frames with the software renderer and shows them in the window
// through SDL's window surface, copying only the regions that changed.
class Presenter {
 public:
  // The presenter does not own the window; `Runner` destroys the window after resetting the
  // presenter.
  explicit Presenter(SDL_Window* window) : window_(window) {}
  ~Presenter() {
    // `source_` only wraps the canvas's pixels; the memory itself belongs to `canvas_`.
    if (source_) SDL_FreeSurface(source_);
  }

  // Fails when the window has no surface, so `start` can report a graphics error before any frame
  // is drawn.
  std::expected<void, std::string> check() {
    if (!SDL_GetWindowSurface(window_)) return std::unexpected(sdl_error());
    return {};
  }

  // The window's pixels were lost or moved: the next frame draws everything.
  void invalidate() { renderer_.invalidate(); }
  // The window needs its pixels shown again, unchanged.
  void expose() { expose_ = true; }

  void frame(UserInterface& ui, const Defaults& defaults, mouse::Cursor cursor, Color background, float scale) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // A zero-sized surface has nothing to draw into, so the frame is skipped.
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (surface != surface_ || surface->w != canvas_.width() || surface->h != canvas_.height()) {
      // A new or resized window surface holds nothing of ours.
      surface_ = surface;
      canvas_.resize(surface->w, surface->h);
      if (source_) SDL_FreeSurface(source_);
      // The surface wraps `canvas_`'s pixel buffer without copying it, with a row pitch of width ×
      // 4 for 32-bit ARGB. A resize may move that buffer, which is why the surface is made again
      // after every canvas resize.
      source_ = SDL_CreateRGBSurfaceWithFormatFrom(canvas_.pixels().data(), canvas_.width(), canvas_.height(), 32,
                                                   canvas_.width() * 4, SDL_PIXELFORMAT_ARGB8888);
      // With no blending the blit copies pixels as they are, rather than blending them over the
      // window's old contents.
      if (source_) SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
      // The canvas was resized and holds nothing yet, so the next `present` repaints all of it.
      renderer_.invalidate();
    }
    // Without the wrapping surface there is nothing to blit from.
    if (!source_) return;
    layers_.begin_frame({static_cast<float>(canvas_.width()), static_cast<float>(canvas_.height())}, scale);
    ui.draw(layers_, defaults, cursor);
    layers_.end_frame();
    // Layers are built in logical units and then rasterised at `scale`; the renderer returns only
    // the regions that changed since the last frame.
    const auto regions = renderer_.present(layers_.layers(), canvas_, background, scale);

    std::vector<SDL_Rect> rects;
    // After an exposure the window has lost its pixels, so the whole canvas is copied even when no
    // region changed.
    if (expose_) {
      rects.push_back(SDL_Rect{0, 0, canvas_.width(), canvas_.height()});
    } else {
      for (const auto& r : regions) rects.push_back(SDL_Rect{r.x0, r.y0, r.width(), r.height()});
    }
    expose_ = false;
    for (auto& r : rects) {
      // `SDL_BlitSurface` writes the clipped rectangle back into its destination, so it gets a
      // copy and `rects` stays intact for the update below.
      SDL_Rect dst = r;
      SDL_BlitSurface(source_, &r, surface, &dst);
    }
    // Only the copied rectangles are pushed to the screen.
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* source_ = nullptr;
  LayerRenderer layers_;
  software::SoftwareRenderer renderer_;
  software::Canvas canvas_;
  bool expose_ = true;
};

// The system clipboard, through SDL.
class SdlClipboard final : public Clipboard {
 public:
  // Copies SDL's buffer into a `std::string` and then frees the buffer, which SDL allocated; no
  // text gives `std::nullopt`.
  std::optional<std::string> read() const override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    return out;
  }
  void write(std::string text) override {
    // A failed write is only logged; the caller is not told.
    if (SDL_SetClipboardText(text.c_str()) != 0) {
      TLOG_WARN("toolkit::window", "Could not write to the clipboard: {}", sdl_error());
    }
  }
};

class Runner {
 public:
  Runner(Program& program, const Settings& settings, const window::Settings& ws)
      : program_(program), settings_(settings), window_settings_(ws) {}

  // The order matters. The tracker is cleared first so its timers stop, and the mailbox closes
  // before the executor and runtime go. The presenter, which holds window surfaces, goes before
  // the window, and SDL is shut down last, and only if `start` got it running.
  ~Runner() {
    // Timers and jobs stop before the runtime goes; the window goes last.
    if (tracker_) tracker_->clear();
    tracker_.reset();
    if (mailbox_) mailbox_->close();
    executor_.reset();
    if (runtime_) runtime_->shutdown();
    runtime_.reset();
    for (auto* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  std::expected<void, Error> start();
  void run();

 private:
  void open_window_events();
  void collect_events(std::vector<Event>& events);
  void translate(const SDL_Event& e, std::vector<Event>& events);
  void handle(std::vector<AnyMessage> messages);
  void carry_out(std::vector<Executor::Operation> operations);
  void rebuild();
  void draw();
  // Asks for a frame at `at` (or at the next frame time).
  void schedule(std::optional<Instant> at);
  // The pointer's shape for what lies under it.
  void show_interaction();
  // Tells the input method where the focused input's caret is.
  void place_input_method(const std::optional<input_method::Request>& request);
  void refresh_metrics();
  Point logical_point(int x, int y) const;

  Program& program_;
  // Held by reference: the settings must outlive the runner, as they do in `run_program`.
  const Settings& settings_;
  const window::Settings& window_settings_;

  bool sdl_started_ = false;
  // A registered SDL event type that the mailbox's waker pushes, so that a blocked `SDL_WaitEvent`
  // returns when a message arrives from another thread.
  Uint32 wake_event_ = 0;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<Runtime> runtime_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<Executor> executor_;
  std::unique_ptr<SubscriptionTracker> tracker_;
  std::optional<UserInterface> ui_;
  Theme theme_;
  std::string title_;

  Size logical_size_;
  float scale_ = 1;  // physical pixels per logical pixel
  // Multiplies SDL window coordinates into logical ones. Example: pixel density 2 and a scale
  // factor of 1.5 give `scale_` 3 and this value 2/3, so window x 300 becomes logical 200.
  float window_to_logical_ = 1;
  mouse::Cursor cursor_;
  // Starts true so the first turn of the loop draws.
  bool needs_redraw_ = true;
  // The earliest frame a widget or the UI has asked for; empty means the loop may sleep until an
  // event arrives.
  std::optional<Instant> redraw_at_;
  Instant last_frame_{};
  bool closing_ = false;
  // One SDL cursor per interaction, indexed by the enum's value and created on first use; the
  // destructor frees them.
  std::array<SDL_Cursor*, 10> cursors_{};
  SdlClipboard clipboard_;
  // The last caret area sent to SDL, so an unchanged request is not sent again.
  std::optional<input_method::Request> input_method_;
  mouse::Interaction shown_interaction_ = mouse::Interaction::Idle;
};

std::expected<void, Error> Runner::start() {
  // Keeps SDL from installing its own signal handlers and from minimising the window when it loses
  // focus.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::unexpected(Error{Error::Kind::EventLoop, sdl_error()});
  }
  sdl_started_ = true;
  wake_event_ = SDL_RegisterEvents(1);
  // `SDL_RegisterEvents` returns `(Uint32)-1` when no event numbers are left.
  if (wake_event_ == static_cast<Uint32>(-1)) return std::unexpected(Error{Error::Kind::EventLoop, sdl_error()});

  auto runtime = Runtime::start(settings_.runtime);
  if (!runtime) return std::unexpected(Error{Error::Kind::Runtime, runtime.error()});
  runtime_ = std::move(*runtime);
  mailbox_ = std::make_shared<Mailbox>();
  // The event type is copied into the waker so that the lambda does not capture `this`.
  const Uint32 wake = wake_event_;
  mailbox_->set_waker([wake] {
    SDL_Event e{};
    e.type = wake;
    SDL_PushEvent(&e);
  });
  executor_ = std::make_unique<Executor>(*runtime_, mailbox_);
  // The executor and the tracker post into the same mailbox, which `run` drains each turn.
  tracker_ = std::make_unique<SubscriptionTracker>(*runtime_, mailbox_);

  const auto& ws = window_settings_;
  // The window stays hidden until the first view is built; high-DPI means its pixel size may
  // differ from its window size.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (ws.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!ws.decorations) flags |= SDL_WINDOW_BORDERLESS;
  const int pos = ws.position == window::Position::Centered ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
  window_ = SDL_CreateWindow("", pos, pos, to_int(ws.size.width), to_int(ws.size.height), flags);
  if (!window_) return std::unexpected(Error{Error::Kind::Window, sdl_error()});
  if (ws.min_size) SDL_SetWindowMinimumSize(window_, to_int(ws.min_size->width), to_int(ws.min_size->height));
  if (ws.max_size) SDL_SetWindowMaximumSize(window_, to_int(ws.max_size->width), to_int(ws.max_size->height));
  if (ws.icon) {
    auto& icon = *ws.icon;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
        static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    } else {
      TLOG_WARN("toolkit::window", "Could not set the window icon: {}", sdl_error());
    }
  }

  presenter_ = std::make_unique<Presenter>(window_);
  if (auto ok = presenter_->check(); !ok) return std::unexpected(Error{Error::Kind::Graphics, ok.error()});
  // The metrics are set before the first view so that the UI is laid out at the right logical
  // size.
  refresh_metrics();

  set_text_defaults({settings_.default_font, settings_.default_text_size});

  // The fonts of the settings, in their order; the first creates the shared
  // font system.
  if (!settings_.fonts.empty()) {
    auto fonts = lumenplate::shared_font_system().write("Write font system");
    for (auto bytes : settings_.fonts) lumenplate::load_font(*fonts, lumenplate::StaticFontBytes{bytes});
  }

  // The application starts once everything it may use is up.
  auto operations = executor_->run(program_.boot());
  rebuild();
  carry_out(std::move(operations));
  SDL_ShowWindow(window_);
  // The centred position is applied again once the window is shown.
  if (ws.position == window::Position::Centered) SDL_SetWindowPosition(window_, pos, pos);
  return {};
}

void Runner::refresh_metrics() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  // SDL window size versus pixel size gives the system density. Example: 800 wide in window units
  // and 1600 in pixels gives 2; with a scale factor of 1.25, `scale_` is 2.5, `window_to_logical_`
  // 0.8 and the logical width 640. A zero width or a factor of 0 or less counts as 1.
  const float system = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
  const float factor = settings_.scale_factor > 0 ? settings_.scale_factor : 1.0f;
  scale_ = system * factor;
  window_to_logical_ = system / scale_;
  logical_size_ = {static_cast<float>(pw) / scale_, static_cast<float>(ph) / scale_};
}

Point Runner::logical_point(int x, int y) const {
  return {static_cast<float>(x) * window_to_logical_, static_cast<float>(y) * window_to_logical_};
}

void Runner::rebuild() {
  theme_ = program_.theme();
  std::string title = program_.title();
  // The title is sent to SDL only when it has changed.
  if (title != title_) {
    title_ = std::move(title);
    SDL_SetWindowTitle(window_, title_.c_str());
  }
  // `into_cache` consumes the old UI, so the emptied optional is reset before the new one is
  // emplaced with that cache.
  Tree cache = ui_ ? std::move(*ui_).into_cache() : Tree();
  ui_.reset();
  ui_.emplace(program_.view(), logical_size_, std::move(cache), theme_);
  ui_->set_clipboard(&clipboard_);
  // The subscriptions follow the new program state on every rebuild.
  tracker_->update(program_.subscription());
  needs_redraw_ = true;
}

// Every message goes through update in order and their operations are collected, then one rebuild
// follows. Operations are carried out only after that, so widget operations reach the new tree.
void Runner::handle(std::vector<AnyMessage> messages) {
  if (messages.empty()) return;
  std::vector<Executor::Operation> operations;
  for (auto& m : messages) {
    auto ops = executor_->run(program_.update(std::move(m)));
    for (auto& op : ops) operations.push_back(std::move(op));
  }
  rebuild();
  carry_out(std::move(operations));
}

void Runner::carry_out(std::vector<Executor::Operation> operations) {
  for (auto& op : operations) {
    if (auto* w = std::get_if<widget::Operation>(&op)) {
      ui_->operate(*w);
      needs_redraw_ = true;
      // A custom operation may continue as a task; it runs at once through the executor, and its
      // own operations are carried out recursively.
      if (auto* custom = std::get_if<widget::Custom>(w); custom && custom->then) {
        // What the operator found becomes a task: messages, further operations.
        auto next = (*custom->then)();
        carry_out(executor_->run(std::move(next->core)));
      }
      continue;
    }
    std::visit(
        [&](auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, window::Minimize>) {
            if (a.minimized) {
              SDL_MinimizeWindow(window_);
            } else {
              SDL_RestoreWindow(window_);
            }
          } else if constexpr (std::is_same_v<A, window::Close>) {
            closing_ = true;
          } else if constexpr (std::is_same_v<A, window::Resize>) {
            // Logical sizes become window units by dividing by `window_to_logical_`.
            SDL_SetWindowSize(window_, to_int(a.size.width / window_to_logical_), to_int(a.size.height / window_to_logical_));
          } else if constexpr (std::is_same_v<A, window::FetchSize>) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            // Replies are posted to the mailbox, so the program gets them as messages on a later
            // drain.
            mailbox_->post(a.reply(Size{static_cast<float>(w) * window_to_logical_, static_cast<float>(h) * window_to_logical_}));
          } else if constexpr (std::is_same_v<A, window::FetchPosition>) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window_, &x, &y);
            // The position is reported in SDL window units, without conversion.
            mailbox_->post(a.reply(Point{static_cast<float>(x), static_cast<float>(y)}));
          } else if constexpr (std::is_same_v<A, window::FetchScaleFactor>) {
            mailbox_->post(a.reply(scale_));
          }
        },
        std::get<window::Action>(op));
  }
}

void Runner::translate(const SDL_Event& e, std::vector<Event>& events) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          events.emplace_back(window::Event(window::CloseRequested{}));
          // `CloseRequested` is still delivered this turn; the loop ends before its next turn.
          if (window_settings_.exit_on_close_request) closing_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: events.emplace_back(window::Event(window::Focused{})); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: events.emplace_back(window::Event(window::Unfocused{})); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          const float old_scale = scale_;
          refresh_metrics();
          // `ScaleFactorChanged` is sent only when the scale really changed, and before `Resized`.
          if (scale_ != old_scale) events.emplace_back(window::Event(window::ScaleFactorChanged{scale_}));
          if (ui_) ui_->resize(logical_size_);
          events.emplace_back(window::Event(window::Resized{logical_size_}));
          presenter_->invalidate();
          needs_redraw_ = true;
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          events.emplace_back(window::Event(window::Moved{{static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)}}));
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          // The window needs its pixels again; the next frame copies the whole canvas.
          presenter_->expose();
          needs_redraw_ = true;
          break;
        case SDL_WINDOWEVENT_ENTER: events.emplace_back(mouse::Event(mouse::CursorEntered{})); break;
        case SDL_WINDOWEVENT_LEAVE:
          // Once the pointer leaves, widgets no longer see a cursor position.
          cursor_ = mouse::Cursor::unavailable();
          events.emplace_back(mouse::Event(mouse::CursorLeft{}));
          break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION: {
      const Point p = logical_point(e.motion.x, e.motion.y);
      cursor_ = mouse::Cursor::at(p);
      events.emplace_back(mouse::Event(mouse::CursorMoved{p}));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      cursor_ = mouse::Cursor::at(logical_point(e.button.x, e.button.y));
      events.emplace_back(mouse::Event(mouse::ButtonPressed{sdl::button(e.button.button)}));
      break;
    case SDL_MOUSEBUTTONUP:
      cursor_ = mouse::Cursor::at(logical_point(e.button.x, e.button.y));
      events.emplace_back(mouse::Event(mouse::ButtonReleased{sdl::button(e.button.button)}));
      break;
    case SDL_MOUSEWHEEL: {
      // Flipped wheels report inverted deltas, so both axes are negated.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      events.emplace_back(mouse::Event(
          mouse::WheelScrolled{{mouse::ScrollDelta::Unit::Lines, e.wheel.preciseX * flip, e.wheel.preciseY * flip}}));
      break;
    }
    case SDL_KEYDOWN: {
      keyboard::KeyPressed press;
      // SDL reports the text a press types as the next event.
      SDL_Event next;
      // Peeks at the next event of any type; only when it is `SDL_TEXTINPUT` is that single event
      // removed and its text attached to this press, so the `SDL_TEXTINPUT` case below sees only
      // text that has no key press of its own.
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        press.text = std::string(next.text.text);
      }
      press.key = sdl::logical_key(e.key.keysym, press.text);
      press.modifiers = sdl::modifiers(e.key.keysym.mod);
      press.location = sdl::location(e.key.keysym.sym);
      press.repeat = e.key.repeat != 0;
      // On key down, any key outside the standard and numpad locations also reports the current
      // modifier state.
      const bool modifier_key = sdl::location(e.key.keysym.sym) != keyboard::Location::Standard &&
                                sdl::location(e.key.keysym.sym) != keyboard::Location::Numpad;
      events.emplace_back(keyboard::Event(std::move(press)));
      if (modifier_key) events.emplace_back(keyboard::Event(keyboard::ModifiersChanged{sdl::modifiers(SDL_GetModState())}));
      break;
    }
    case SDL_KEYUP: {
      keyboard::KeyReleased release{sdl::logical_key(e.key.keysym, std::nullopt), sdl::modifiers(e.key.keysym.mod),
                                    sdl::location(e.key.keysym.sym)};
      // On key up, only left- or right-located keys report the modifier state.
      const bool modifier_key = release.location == keyboard::Location::Left || release.location == keyboard::Location::Right;
      events.emplace_back(keyboard::Event(std::move(release)));
      if (modifier_key) events.emplace_back(keyboard::Event(keyboard::ModifiersChanged{sdl::modifiers(SDL_GetModState())}));
      break;
    }
    case SDL_TEXTEDITING: {
      input_method::Preedit preedit;
      preedit.text = std::string(e.edit.text);
      // The selection is `[start, start + length)` and is set only when both values are
      // non-negative.
      if (e.edit.start >= 0 && e.edit.length >= 0) {
        preedit.selection = std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(e.edit.start),
                                                                static_cast<std::size_t>(e.edit.start + e.edit.length));
      }
      events.emplace_back(input_method::Event(std::move(preedit)));
      break;
    }
    case SDL_TEXTINPUT: {
      // Text without a key press of its own (an input method's result).
      keyboard::KeyPressed press;
      press.text = std::string(e.text.text);
      // The key is taken from the text itself, since no key event came with it.
      press.key = keyboard::Key::character(*press.text);
      press.modifiers = sdl::modifiers(SDL_GetModState());
      events.emplace_back(keyboard::Event(std::move(press)));
      break;
    }
    default: break;
  }
}

void Runner::collect_events(std::vector<Event>& events) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The wake event only ends a wait; the messages it signals are read from the mailbox.
    if (e.type == wake_event_ || e.type == SDL_QUIT) continue;  // the window's close request comes on its own
    translate(e, events);
  }
}

void Runner::schedule(std::optional<Instant> at) {
  if (!at) return;
  // At most one frame per frame time.
  const Instant when = std::max(*at, last_frame_ + kFrame);
  if (!redraw_at_ || when < *redraw_at_) redraw_at_ = when;
}

void Runner::draw() {
  // Cleared first, and `last_frame_` updated, even when a minimised or hidden window skips the
  // frame below.
  needs_redraw_ = false;
  const Instant now = Clock::now();
  last_frame_ = now;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
  // Every frame starts with its instant: animated widgets move on and may
  // ask for the frame after.
  const std::array<Event, 1> frame{Event(window::Event(window::RedrawRequested{now}))};
  // The frame's instant is delivered as an event of its own, so animations advance before drawing.
  auto outcome = ui_->update(frame, cursor_);
  schedule(outcome.redraw_at);
  place_input_method(outcome.input_method);
  std::vector<AnyMessage> messages = std::move(outcome.messages);
  // `statuses[0]` belongs to the single frame event.
  for (auto& m : tracker_->on_event(frame[0], outcome.statuses[0])) messages.push_back(std::move(m));
  handle(std::move(messages));
  // `handle` rebuilds and sets the flag again; clearing it here draws the rebuilt view in this
  // frame instead of starting another.
  needs_redraw_ = false;
  Defaults defaults{theme_.palette().text};
  presenter_->frame(*ui_, defaults, cursor_, theme_.palette().background, scale_);
}

void Runner::place_input_method(const std::optional<input_method::Request>& request) {
  // An empty request keeps the last area; an unchanged one is not sent again.
  if (!request || request == input_method_) return;
  input_method_ = request;
  const Rectangle& a = request->area;
  SDL_Rect rect{to_int(a.x / window_to_logical_), to_int(a.y / window_to_logical_),
                std::max(1, to_int(a.width / window_to_logical_)), std::max(1, to_int(a.height / window_to_logical_))};
  SDL_SetTextInputRect(&rect);
}

void Runner::show_interaction() {
  const auto interaction = ui_->mouse_interaction(cursor_);
  if (interaction != shown_interaction_) {
    shown_interaction_ = interaction;
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    switch (interaction) {
      case mouse::Interaction::Pointer: shape = SDL_SYSTEM_CURSOR_HAND; break;
      case mouse::Interaction::Grab:
      case mouse::Interaction::Grabbing: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
      case mouse::Interaction::Text: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
      case mouse::Interaction::Crosshair: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
      case mouse::Interaction::NotAllowed: shape = SDL_SYSTEM_CURSOR_NO; break;
      case mouse::Interaction::ResizingHorizontally: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
      case mouse::Interaction::ResizingVertically: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
      default: break;
    }
    // Each cursor is created once and reused; the enum value must stay below the array's 10 slots.
    auto& c = cursors_[static_cast<std::size_t>(interaction)];
    if (!c) c = SDL_CreateSystemCursor(shape);
    if (c) SDL_SetCursor(c);
  }
}

void Runner::run() {
  std::vector<Event> events;
  while (!closing_) {
    if (needs_redraw_) draw();

    // Sleep until something happens, or until a widget wants its next frame.
    SDL_Event first;
    bool got = false;
    if (redraw_at_) {
      // Waits until the requested frame, capped at 60 s; when that time has already come, it polls
      // without blocking.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*redraw_at_ - Clock::now()).count();
      got = wait > 0 ? SDL_WaitEventTimeout(&first, static_cast<int>(std::min<long long>(wait, 1000 * 60))) == 1
                     : SDL_PollEvent(&first) == 1;
    } else {
      // With no frame pending, it blocks until any event, the mailbox's wake event included.
      got = SDL_WaitEvent(&first) == 1;
    }

    events.clear();
    if (got && first.type != wake_event_ && first.type != SDL_QUIT) translate(first, events);
    collect_events(events);

    std::vector<AnyMessage> messages;
    // A due frame is drawn at the top of the next turn.
    if (redraw_at_ && Clock::now() >= *redraw_at_) {
      redraw_at_.reset();
      needs_redraw_ = true;
    }
    if (!events.empty()) {
      // All events of a turn go to the UI in one update; `statuses` runs parallel to `events`.
      auto outcome = ui_->update(events, cursor_);
      place_input_method(outcome.input_method);
      for (auto& m : outcome.messages) messages.push_back(std::move(m));
      for (std::size_t i = 0; i < events.size(); ++i) {
        for (auto& m : tracker_->on_event(events[i], outcome.statuses[i])) messages.push_back(std::move(m));
      }
      schedule(outcome.redraw_at);
    }
    // Each letter is either a message posted by a task or a reply, or a tick for the tracker's
    // subscriptions.
    for (auto& letter : mailbox_->drain()) {
      if (auto* m = std::get_if<AnyMessage>(&letter)) {
        messages.push_back(std::move(*m));
      } else {
        for (auto& msg : tracker_->on_tick(std::get<Tick>(letter))) messages.push_back(std::move(msg));
      }
    }
    handle(std::move(messages));
    // The pointer's shape is recomputed only after input, when what lies under it may have
    // changed.
    if (!events.empty()) show_interaction();
  }
}

}  // namespace

std::expected<void, Error> run_program(Program& program, const Settings& settings,
                                       const window::Settings& window_settings) {
  // The runner is destroyed on return, after a failed start too; its destructor checks each part,
  // so a partial start is torn down.
  Runner runner(program, settings, window_settings);
  if (auto started = runner.start(); !started) return started;
  runner.run();
  return {};
}

}  // namespace detail

}  // namespace toolkit
