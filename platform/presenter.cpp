// The window that shows the display (presenter.h).
//
// [SECTION] Picture placement
// [SECTION] Opening and closing
// [SECTION] Keys
// [SECTION] Events
// [SECTION] Presentation
// [SECTION] Requests: tones and the clipboard
// [SECTION] Waiting
#include "platform/presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/script.h"
#include "platform/sdl_library.h"

// ---------------------------------------------------------------------------
// [SECTION] Picture placement
// ---------------------------------------------------------------------------

PictureRect FitPicture(int window_width, int window_height) {
  PictureRect picture;
  if (window_width <= 0 || window_height <= 0) return picture;
  const int whole = std::min(window_width / kScreenWidth, window_height / kScreenHeight);
  if (whole >= 1) {
    picture.width = kScreenWidth * whole;
    picture.height = kScreenHeight * whole;
  } else if (window_width * kScreenHeight <= window_height * kScreenWidth) {
    // The width decides: the whole width, the height in proportion.
    picture.width = window_width;
    picture.height = std::max(1, window_width * kScreenHeight / kScreenWidth);
  } else {
    picture.height = window_height;
    picture.width = std::max(1, window_height * kScreenWidth / kScreenHeight);
  }
  picture.x = (window_width - picture.width) / 2;
  picture.y = (window_height - picture.height) / 2;
  return picture;
}

void WindowToSurface(const PictureRect& picture, int window_x, int window_y, int& x, int& y) {
  if (picture.width <= 0 || picture.height <= 0) {
    x = y = 0;
    return;
  }
  const int64_t dx = int64_t{window_x} - picture.x;
  const int64_t dy = int64_t{window_y} - picture.y;
  // Floor division, so that a position left of or above the picture clamps to 0.
  auto floor_div = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  x = static_cast<int>(
      std::clamp<int64_t>(floor_div(dx * kScreenWidth, picture.width), 0, kScreenWidth - 1));
  y = static_cast<int>(
      std::clamp<int64_t>(floor_div(dy * kScreenHeight, picture.height), 0, kScreenHeight - 1));
}

namespace {

constexpr int64_t kFrameIntervalUs = 16000;  // at most about 60 pictures a second
constexpr int kAudioRate = 44100;
constexpr int16_t kToneAmplitude = 6000;
// An idle wait's upper bound: nothing is lost by it.
constexpr int kLongWaitMs = 5000;
// How long after input the picture is looked at once a frame.
constexpr int64_t kWatchAfterInputUs = 500000;

// The pointer as it was drawn into the shown picture.
struct ShownPointer {
  int32_t count = -1;
  int32_t top = 0, left = 0;
  uint16_t screen_mask[16] = {};
  uint16_t pointer_mask[16] = {};
};

ShownPointer PointerOf(const DisplaySegment& segment) {
  ShownPointer pointer;
  pointer.count = segment.pointer_count == 0 ? 0 : -1;
  pointer.top = segment.mouse_y - segment.hot_y;
  pointer.left = segment.mouse_x - segment.hot_x;
  std::memcpy(pointer.screen_mask, segment.screen_mask, sizeof pointer.screen_mask);
  std::memcpy(pointer.pointer_mask, segment.pointer_mask, sizeof pointer.pointer_mask);
  return pointer;
}

struct PresenterState {
  const SdlLibrary* sdl = nullptr;
  SDL_Window* window = nullptr;
  uint32_t wake_event = 0;      // a drawing program asked for something
  uint32_t child_event = 0;     // the awaited child ended
  std::vector<uint32_t> frame;  // the picture being shown
  // What the shown picture was made from.
  uint8_t shown_pixels[kScreenHeight][kScreenWidth] = {};
  ShownPointer shown_pointer;
  uint32_t presented_change = 0;
  uint32_t presented_pointer = 0;
  bool presented_once = false;
  bool clear_borders = true;
  int64_t last_present_us = 0;
  bool swallow_text = false;  // the key press already produced its key
  uint8_t key_flags = 0;      // the shift keys of the last key press
  bool input_written = false;
  bool child_ended = false;
  bool host_clipboard_changed = false;
  // Requests already served.
  uint32_t served_tone = 0;
  uint32_t served_clipboard_set = 0;
  uint32_t served_clipboard_request = 0;
  SDL_AudioDeviceID audio = 0;
  bool audio_failed = false;
};
PresenterState g_presenter;

int64_t MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

const SdlLibrary& Sdl() {
  return *g_presenter.sdl;
}

PictureRect WindowPicture() {
  int width = 0, height = 0;
  Sdl().SDL_GetWindowSize(g_presenter.window, &width, &height);
  return FitPicture(width, height);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Opening and closing
// ---------------------------------------------------------------------------

bool OpenWindow(int scale) {
  if (g_presenter.window != nullptr) return true;
  g_presenter.sdl = LoadSdlLibrary();
  if (g_presenter.sdl == nullptr) return false;
  const SdlLibrary& sdl = Sdl();
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is written into the window's own surface: no renderer, no
  // GPU emulation.
  sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "orvane: cannot open the display: %s\n", sdl.SDL_GetError());
    return false;
  }
  g_presenter.window =
      sdl.SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (g_presenter.window != nullptr && sdl.SDL_GetWindowSurface(g_presenter.window) == nullptr) {
    // A video driver without a surface of its own (Wayland without X):
    // the library backs the surface with a renderer of its choice.
    sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  }
  if (g_presenter.window == nullptr || sdl.SDL_GetWindowSurface(g_presenter.window) == nullptr) {
    std::fprintf(stderr, "orvane: cannot open the display: %s\n", sdl.SDL_GetError());
    if (g_presenter.window != nullptr) sdl.SDL_DestroyWindow(g_presenter.window);
    g_presenter.window = nullptr;
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  sdl.SDL_SetWindowMinimumSize(g_presenter.window, kScreenWidth / 4, kScreenHeight / 4);
  sdl.SDL_ShowCursor(SDL_DISABLE);
  sdl.SDL_StartTextInput();
  const uint32_t events = sdl.SDL_RegisterEvents(2);
  g_presenter.wake_event = events;
  g_presenter.child_event = events + 1;
  g_presenter.frame.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  g_presenter.presented_once = false;
  g_presenter.clear_borders = true;
  // Requests made before the window opened are not served late.
  const DisplaySegment& segment = Display();
  g_presenter.served_tone = segment.tone_sequence;
  g_presenter.served_clipboard_set = segment.clipboard_set;
  g_presenter.served_clipboard_request = segment.clipboard_request;
  return true;
}

void CloseWindow() {
  if (g_presenter.window == nullptr) return;
  const SdlLibrary& sdl = Sdl();
  if (g_presenter.audio != 0) {
    sdl.SDL_CloseAudioDevice(g_presenter.audio);
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  sdl.SDL_DestroyWindow(g_presenter.window);
  sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const SdlLibrary* library = g_presenter.sdl;
  g_presenter = PresenterState{};
  g_presenter.sdl = library;
}

bool WindowIsOpen() {
  return g_presenter.window != nullptr;
}

bool WindowIsFullScreen() {
  return g_presenter.window != nullptr &&
         (Sdl().SDL_GetWindowFlags(g_presenter.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SetWindowSizeForTest(int width, int height) {
  if (g_presenter.window == nullptr) return;
  Sdl().SDL_SetWindowSize(g_presenter.window, width, height);
  g_presenter.presented_once = false;
  g_presenter.clear_borders = true;
}

// ---------------------------------------------------------------------------
// [SECTION] Keys
// ---------------------------------------------------------------------------
//
// Keys from the window, as DOS key texts:
//   printable characters      from text input, mapped to code page 437
//   Enter, Esc, Backspace, Tab 13, 27, 8, 9; Shift+Tab is 0 15
//   F1-F12, Home, arrows, ... 0 and the scan code (input.h)
//   Alt+letter, Alt+digit     0 and the letter's scan code; Alt+1..Alt+0 are 0 120..129
//   Ctrl+letter               1-26
//   Alt+Enter                 no key: switches between window and full screen
// Each key carries the shift flags of the press (Shift+Del is Del with Shift).
// Closing the window puts Esc into the queue: windows treat it as "leave".

namespace {

int AltScanCode(SDL_Keycode key) {
  // Scan codes of the letter keys, in the order of the alphabet.
  static constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (key >= SDLK_a && key <= SDLK_z) return kLetterScan[key - SDLK_a];
  if (key >= SDLK_1 && key <= SDLK_9) return 120 + static_cast<int>(key - SDLK_1);
  if (key == SDLK_0) return 129;
  return 0;
}

int ExtendedScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return 59;
    case SDLK_F2:
      return 60;
    case SDLK_F3:
      return 61;
    case SDLK_F4:
      return 62;
    case SDLK_F5:
      return 63;
    case SDLK_F6:
      return 64;
    case SDLK_F7:
      return 65;
    case SDLK_F8:
      return 66;
    case SDLK_F9:
      return 67;
    case SDLK_F10:
      return 68;
    case SDLK_F11:
      return 133;
    case SDLK_F12:
      return 134;
    case SDLK_HOME:
      return 71;
    case SDLK_UP:
      return 72;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_END:
      return 79;
    case SDLK_DOWN:
      return 80;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    default:
      return 0;
  }
}

// The keyboard's shift flags (input.h) of the modifiers held with a key.
uint8_t ShiftFlags(uint16_t mods) {
  uint8_t flags = 0;
  if ((mods & KMOD_RSHIFT) != 0) flags |= key_flag::kRightShift;
  if ((mods & KMOD_LSHIFT) != 0) flags |= key_flag::kLeftShift;
  if ((mods & KMOD_CTRL) != 0) flags |= key_flag::kCtrl;
  if ((mods & KMOD_ALT) != 0) flags |= key_flag::kAlt;
  return flags;
}

std::string Extended(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// The key text of a key press, or "" when text input will bring it.
std::string KeyTextForPress(const SDL_KeyboardEvent& press) {
  const SDL_Keycode key = press.keysym.sym;
  const uint16_t mods = press.keysym.mod;
  const bool alt = (mods & KMOD_ALT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  if (int scan = ExtendedScanCode(key); scan != 0) return Extended(scan);
  if (alt) {
    if (int scan = AltScanCode(key); scan != 0) return Extended(scan);
    return {};
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_TAB:
      return (mods & KMOD_SHIFT) != 0 ? Extended(15) : std::string("\t");
    default:
      break;
  }
  if (ctrl && key >= SDLK_a && key <= SDLK_z) {
    return std::string(1, static_cast<char>(key - SDLK_a + 1));
  }
  return {};
}

void QueueTextInput(const char* utf8, uint8_t flags) {
  for (char code : Utf8ToCp437Text(utf8, kKeyQueueSize)) {
    const auto byte = static_cast<unsigned char>(code);
    if (byte >= 32 && byte != 127) PushKey(std::string(1, code), flags);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------

namespace {

void ToggleFullScreen() {
  Sdl().SDL_SetWindowFullscreen(g_presenter.window,
                                WindowIsFullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_presenter.presented_once = false;
  g_presenter.clear_borders = true;
}

// Handles one event; the lock is held.
void HandleEvent(const SDL_Event& event, DisplaySegment& segment) {
  // Under a script the script is the only input.
  const bool take_input = segment.script_active == 0;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (take_input) {
        int x = 0, y = 0;
        WindowToSurface(WindowPicture(), event.motion.x, event.motion.y, x, y);
        PlaceMouse(x, y);
        g_presenter.input_written = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!take_input) break;
      const int bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                      : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                : 0;
      if (bit == 0) break;
      int x = 0, y = 0;
      WindowToSurface(WindowPicture(), event.button.x, event.button.y, x, y);
      PlaceMouse(x, y);
      const int buttons = event.type == SDL_MOUSEBUTTONDOWN ? segment.mouse_buttons | bit
                                                            : segment.mouse_buttons & ~bit;
      NoteButtons(buttons, segment.mouse_x, segment.mouse_y);
      g_presenter.input_written = true;
      break;
    }
    case SDL_MOUSEWHEEL:
      if (take_input && event.wheel.y != 0) {
        // SDL counts away from the user; a flipped wheel says so itself.
        const int away =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        segment.wheel_steps = std::clamp(segment.wheel_steps - away, -1000, 1000);
        g_presenter.input_written = true;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0) {
        if (event.key.repeat == 0) ToggleFullScreen();
        g_presenter.swallow_text = true;
        break;
      }
      if (!take_input) break;
      std::string text = KeyTextForPress(event.key);
      // Text input that follows a press which gave its own key (Alt+F) is
      // not typed a second time; every press decides afresh.
      g_presenter.swallow_text = !text.empty();
      g_presenter.key_flags = ShiftFlags(event.key.keysym.mod);
      if (!text.empty()) PushKey(text, g_presenter.key_flags);
      g_presenter.input_written = true;
      break;
    }
    case SDL_TEXTINPUT:
      if (take_input && !g_presenter.swallow_text) {
        QueueTextInput(event.text.text, g_presenter.key_flags);
        g_presenter.input_written = true;
      }
      g_presenter.swallow_text = false;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESIZED) {
        g_presenter.presented_once = false;
        g_presenter.clear_borders = true;
      }
      break;
    case SDL_CLIPBOARDUPDATE:
      g_presenter.host_clipboard_changed = true;
      break;
    default:
      if (event.type == g_presenter.child_event) g_presenter.child_ended = true;
      break;
    case SDL_QUIT:
      if (take_input) {
        PushKey("\x1b");
        g_presenter.input_written = true;
      }
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Presentation
// ---------------------------------------------------------------------------

namespace {

// Writes the composed frame into the window's surface at the picture's place
// and size; the rest of the surface is black. Only the rows that changed
// since the last frame are written and shown, unless the whole window must
// be drawn again (a new size, an exposure).
void Present(DisplaySegment& segment) {
  const SdlLibrary& sdl = Sdl();
  SDL_Surface* surface = sdl.SDL_GetWindowSurface(g_presenter.window);
  if (surface == nullptr) return;
  const PictureRect picture = FitPicture(surface->w, surface->h);
  if (picture.width <= 0) return;
  const bool whole = g_presenter.clear_borders;
  int first_row = 0, last_row = kScreenHeight - 1;
  if (!whole) {
    // The rows whose colours changed, and those the pointer covered or covers.
    first_row = kScreenHeight;
    last_row = -1;
    for (int row = 0; row < kScreenHeight; ++row) {
      if (std::memcmp(segment.pixels[row], g_presenter.shown_pixels[row], kScreenWidth) != 0) {
        first_row = std::min(first_row, row);
        last_row = row;
      }
    }
    const ShownPointer pointer = PointerOf(segment);
    if (std::memcmp(&pointer, &g_presenter.shown_pointer, sizeof pointer) != 0) {
      const ShownPointer* both[] = {&pointer, &g_presenter.shown_pointer};
      for (const ShownPointer* p : both) {
        if (p->count != 0) continue;
        first_row = std::min(first_row, std::max(p->top, 0));
        last_row = std::max(last_row, std::min(p->top + 15, kScreenHeight - 1));
      }
    }
    if (first_row > last_row) return;
  }
  for (int row = first_row; row <= last_row; ++row)
    std::memcpy(g_presenter.shown_pixels[row], segment.pixels[row], kScreenWidth);
  g_presenter.shown_pointer = PointerOf(segment);
  ComposeFrameRows(segment, g_presenter.frame.data(), first_row, last_row);
  const bool direct = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                      surface->format->format == SDL_PIXELFORMAT_RGB888;
  // Other surface formats get the picture converted, row by row.
  std::vector<uint32_t> row_buffer(direct ? 0 : static_cast<size_t>(surface->w));
  std::vector<int> source_x(static_cast<size_t>(picture.width));
  for (int x = 0; x < picture.width; ++x)
    source_x[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * kScreenWidth / picture.width);
  if (SDL_MUSTLOCK(surface) && sdl.SDL_LockSurface(surface) != 0) return;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  int top = surface->h, bottom = -1;
  for (int y = 0; y < surface->h; ++y) {
    const bool inside = y >= picture.y && y < picture.y + picture.height;
    const int sy =
        inside ? static_cast<int>(int64_t{y - picture.y} * kScreenHeight / picture.height) : -1;
    if (!whole && (sy < first_row || sy > last_row)) continue;
    uint32_t* row = direct ? reinterpret_cast<uint32_t*>(pixels + int64_t{y} * surface->pitch)
                           : row_buffer.data();
    if (!inside) {
      std::fill(row, row + surface->w, 0xFF000000u);
    } else {
      std::fill(row, row + picture.x, 0xFF000000u);
      std::fill(row + picture.x + picture.width, row + surface->w, 0xFF000000u);
      const uint32_t* source = g_presenter.frame.data() + static_cast<size_t>(sy) * kScreenWidth;
      uint32_t* out = row + picture.x;
      for (int x = 0; x < picture.width; ++x)
        out[x] = source[source_x[static_cast<size_t>(x)]];
    }
    if (!direct) {
      sdl.SDL_ConvertPixels(surface->w, 1, SDL_PIXELFORMAT_ARGB8888, row, surface->w * 4,
                            surface->format->format, pixels + int64_t{y} * surface->pitch,
                            surface->pitch);
    }
    top = std::min(top, y);
    bottom = y;
  }
  if (SDL_MUSTLOCK(surface)) sdl.SDL_UnlockSurface(surface);
  if (whole) {
    sdl.SDL_UpdateWindowSurface(g_presenter.window);
  } else if (bottom >= top) {
    const SDL_Rect rows{0, top, surface->w, bottom - top + 1};
    sdl.SDL_UpdateWindowSurfaceRects(g_presenter.window, &rows, 1);
  }
  g_presenter.clear_borders = false;
}

// Shows the surface when it changed and a frame is due. Returns the
// microseconds until a changed picture may be shown, or -1 when none waits.
int64_t PresentIfChanged(DisplaySegment& segment) {
  const uint32_t change = segment.change_count.load(std::memory_order_acquire);
  const uint32_t pointer = segment.pointer_change_count;
  if (g_presenter.presented_once && change == g_presenter.presented_change &&
      pointer == g_presenter.presented_pointer) {
    return -1;
  }
  const int64_t now_us = MonotonicUs();
  const int64_t due_us = g_presenter.last_present_us + kFrameIntervalUs;
  if (g_presenter.presented_once && now_us < due_us) return due_us - now_us;
  Present(segment);
  g_presenter.presented_change = change;
  g_presenter.presented_pointer = pointer;
  g_presenter.presented_once = true;
  g_presenter.last_present_us = now_us;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Requests: tones and the clipboard
// ---------------------------------------------------------------------------

namespace {

bool OpenAudio() {
  if (g_presenter.audio != 0) return true;
  if (g_presenter.audio_failed) return false;
  const SdlLibrary& sdl = Sdl();
  if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    g_presenter.audio_failed = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  g_presenter.audio = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_presenter.audio == 0) {
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_presenter.audio_failed = true;
    return false;
  }
  sdl.SDL_PauseAudioDevice(g_presenter.audio, 0);
  return true;
}

// Copies the host's clipboard into the segment. The host may take a
// moment to answer, so the segment's lock is not held meanwhile.
void TakeHostClipboard(DisplaySegment& segment) {
  const std::string text = HostClipboardText();
  LockDisplay();
  std::memcpy(segment.clipboard_text, text.data(), text.size());
  segment.clipboard_length = static_cast<uint32_t>(text.size());
  UnlockDisplay();
}

// Tones and clipboard requests of the drawing programs (the lock is not
// held: the host's services are not called under it).
void ServeRequests(DisplaySegment& segment) {
  LockDisplay();
  const uint32_t tone = segment.tone_sequence;
  const int hz = segment.tone_hz, ms = segment.tone_ms;
  const uint32_t set = segment.clipboard_set;
  const std::string text(segment.clipboard_text,
                         std::min<uint32_t>(segment.clipboard_length, kClipboardMax));
  const uint32_t request = segment.clipboard_request;
  UnlockDisplay();
  if (tone != g_presenter.served_tone) {
    g_presenter.served_tone = tone;
    PlayToneInWindow(hz, ms);
  }
  if (set != g_presenter.served_clipboard_set) {
    g_presenter.served_clipboard_set = set;
    SetHostClipboardText(text);
  }
  if (request != g_presenter.served_clipboard_request) {
    g_presenter.served_clipboard_request = request;
    TakeHostClipboard(segment);
    segment.clipboard_answer.store(request, std::memory_order_release);
    WakeClipboardWaiters();
  } else if (g_presenter.host_clipboard_changed) {
    TakeHostClipboard(segment);
  }
  g_presenter.host_clipboard_changed = false;
}

}  // namespace

void PlayToneInWindow(int frequency_hz, int milliseconds) {
  if (g_presenter.window == nullptr || frequency_hz < 20 || frequency_hz > 20000 ||
      milliseconds <= 0 || !OpenAudio()) {
    return;
  }
  const auto samples = static_cast<size_t>(int64_t{milliseconds} * kAudioRate / 1000);
  std::vector<int16_t> wave(samples);
  const double half_period = kAudioRate / (2.0 * frequency_hz);
  for (size_t i = 0; i < samples; ++i) {
    const bool high = static_cast<int64_t>(static_cast<double>(i) / half_period) % 2 == 0;
    wave[i] = high ? kToneAmplitude : static_cast<int16_t>(-kToneAmplitude);
  }
  Sdl().SDL_ClearQueuedAudio(g_presenter.audio);
  Sdl().SDL_QueueAudio(g_presenter.audio, wave.data(),
                       static_cast<Uint32>(samples * sizeof(int16_t)));
}

std::string HostClipboardText() {
  if (g_presenter.window == nullptr) return {};
  char* utf8 = Sdl().SDL_GetClipboardText();
  std::string text = Utf8ToCp437Text(utf8 != nullptr ? utf8 : "", kClipboardMax);
  if (utf8 != nullptr) Sdl().SDL_free(utf8);
  return text;
}

void SetHostClipboardText(std::string_view cp437) {
  if (g_presenter.window == nullptr) return;
  Sdl().SDL_SetClipboardText(Cp437ToUtf8Text(cp437.substr(0, kClipboardMax)).c_str());
}

// ---------------------------------------------------------------------------
// [SECTION] Waiting
// ---------------------------------------------------------------------------

namespace {

// Handles one event and everything queued behind it, then the requests;
// wakes the programs waiting for input when input was written.
void HandleEvents(const SDL_Event* first) {
  DisplaySegment& segment = Display();
  const SdlLibrary& sdl = Sdl();
  g_presenter.input_written = false;
  LockDisplay();
  if (first != nullptr) HandleEvent(*first, segment);
  SDL_Event event;
  while (sdl.SDL_PollEvent(&event) != 0)
    HandleEvent(event, segment);
  UnlockDisplay();
  ServeRequests(segment);
  if (g_presenter.input_written) WakeInputWaiters();
}

// Sleeps in the event wait for at most `timeout_us` (0: do not sleep) and
// handles what came. Returns the first event's type, 0 when none came.
uint32_t WaitOnce(int64_t timeout_us) {
  SDL_Event event;
  int got = 0;
  if (timeout_us > 0) {
    const int64_t ms = std::min<int64_t>((timeout_us + 999) / 1000, kLongWaitMs);
    got = Sdl().SDL_WaitEventTimeout(&event, static_cast<int>(ms));
  }
  HandleEvents(got != 0 ? &event : nullptr);
  return got != 0 ? event.type : 0;
}

// Shows what changed; returns the time until a pending frame is due or -1.
int64_t PresentPending() {
  return PresentIfChanged(Display());
}

}  // namespace

void ServeWindow() {
  if (g_presenter.window == nullptr) return;
  HandleEvents(nullptr);
  PresentPending();
}

void WaitInWindow(int64_t timeout_us) {
  if (g_presenter.window == nullptr) return;
  const int64_t end_us = MonotonicUs() + std::max<int64_t>(timeout_us, 0);
  for (;;) {
    HandleEvents(nullptr);
    const int64_t frame_due_us = PresentPending();
    const int64_t left_us = end_us - MonotonicUs();
    if (left_us <= 0) return;
    const int64_t wait_us = frame_due_us >= 0 ? std::min(frame_due_us, left_us) : left_us;
    const uint32_t type = WaitOnce(wait_us);
    // An event ends the wait: the caller looks at what it brought. A
    // pending frame only shortened it.
    if (type != 0 && type != g_presenter.wake_event) {
      PresentPending();
      return;
    }
  }
}

namespace {

// Turns the child's end and the drawing programs' wake-ups into window
// events, so that the presenter needs one wait only. Ends with the child or
// when `stop_fd` becomes readable.
void RelayWakeups(int pidfd, int wake_fd, int stop_fd, uint32_t wake_event, uint32_t child_event,
                  const SdlLibrary* sdl) {
  for (;;) {
    pollfd fds[3] = {{pidfd, POLLIN, 0}, {stop_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(fds, wake_fd >= 0 ? 3 : 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) return;
    if (wake_fd >= 0 && (fds[2].revents & POLLIN) != 0) {
      uint64_t count = 0;
      ssize_t ignored = read(wake_fd, &count, sizeof count);
      (void)ignored;
      SDL_Event event{};
      event.type = wake_event;
      sdl->SDL_PushEvent(&event);
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      SDL_Event event{};
      event.type = child_event;
      sdl->SDL_PushEvent(&event);
      return;
    }
  }
}

bool ReapChild(int pid, int& status) {
  for (;;) {
    const pid_t done = waitpid(pid, &status, 0);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool AwaitChildInWindow(int pid, int& status) {
  if (g_presenter.window == nullptr) return ReapChild(pid, status);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const int stop_fd = eventfd(0, EFD_CLOEXEC);
  if (pidfd < 0 || stop_fd < 0) {
    if (pidfd >= 0) close(pidfd);
    if (stop_fd >= 0) close(stop_fd);
    // No process descriptors: the window is served between short waits.
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return true;
      if (done < 0 && errno != EINTR) return false;
      WaitInWindow(kFrameIntervalUs);
    }
  }
  g_presenter.child_ended = false;
  std::thread relay(RelayWakeups, pidfd, OwnerWakeDescriptor(), stop_fd, g_presenter.wake_event,
                    g_presenter.child_event, g_presenter.sdl);
  // For a moment after input the picture is looked at once a frame, so that
  // what a program draws in answer just before a long piece of work (with no
  // poll to tell the owner) is shown; otherwise the presenter sleeps.
  int64_t watch_until_us = 0;
  while (!g_presenter.child_ended) {
    HandleEvents(nullptr);
    if (g_presenter.child_ended) break;
    const int64_t frame_due_us = PresentPending();
    const bool watching = MonotonicUs() < watch_until_us;
    int64_t ms = kLongWaitMs;
    if (frame_due_us >= 0) {
      ms = (frame_due_us + 999) / 1000;
    } else if (watching) {
      ms = kFrameIntervalUs / 1000;
    }
    SDL_Event event;
    if (Sdl().SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
      HandleEvents(&event);
      if (g_presenter.input_written) watch_until_us = MonotonicUs() + kWatchAfterInputUs;
    } else if (frame_due_us < 0 && !watching) {
      // A long quiet wait: make sure the child's end was not missed.
      pollfd check{pidfd, POLLIN, 0};
      if (poll(&check, 1, 0) > 0) g_presenter.child_ended = true;
    }
  }
  const uint64_t one = 1;
  ssize_t ignored = write(stop_fd, &one, sizeof one);
  (void)ignored;
  relay.join();
  close(stop_fd);
  close(pidfd);
  g_presenter.child_ended = false;
  // What the child drew last.
  HandleEvents(nullptr);
  PresentPending();
  return ReapChild(pid, status);
}
