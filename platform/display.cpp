// The display segment, its hand-over to child programs, and the window that
// presents it.
//
// [SECTION] Segment: create, attach, close
// [SECTION] Lock, key queue, mouse position
// [SECTION] Frame composition (surface + pointer)
// [SECTION] Window: events and presentation
#include "platform/display.h"

#include <SDL.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/script.h"

namespace {

constexpr int kDefaultScale = 2;
constexpr int kMaxScale = 8;
constexpr int64_t kFrameIntervalUs = 16000;  // at most about 60 pictures a second

// The part of the display that belongs to this process alone: its mapping, the descriptor behind
// it and the SDL objects. What several programs share lives in DisplaySegment. The presented_
// fields remember the counters of the last picture shown, so PumpDisplay can tell whether a new
// one is due.
struct DisplayModuleState {
  DisplaySegment* segment = nullptr;
  // -1 means no descriptor is held; ReleaseSegment and DisplayHandoffName test for it.
  int fd = -1;
  VideoKind kind = VideoKind::kHeadless;
  bool owner = false;
  // Window (owner only).
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int scale = kDefaultScale;
  // OpenWindow sizes this to one value per surface pixel. Present passes the bare pointer to
  // ComposeFrame, which relies on that size.
  std::vector<uint32_t> frame;
  uint32_t presented_change = 0;
  uint32_t presented_pointer = 0;
  // False forces the next PumpDisplay to draw, whatever the counters and the frame interval say.
  bool presented_once = false;
  int64_t last_present_us = 0;
  bool swallow_text = false;  // the key press already produced its key
};
DisplayModuleState g_display;

// Uses the monotonic clock so that setting the wall clock neither stretches nor cuts an interval.
// 2 s and 500000 ns give 2000500.
int64_t MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// ---------------------------------------------------------------------------
// [SECTION] Segment: create, attach, close
// ---------------------------------------------------------------------------

bool MapSegment(int fd, bool create) {
  if (create) {
    // A new memory file has length 0. It must get its size before it is used, because touching
    // mapped pages past the end of a file raises SIGBUS.
    if (ftruncate(fd, sizeof(DisplaySegment)) != 0) return false;
  } else {
    // When attaching, the file has to be long enough for the whole struct; a shorter one is turned
    // down before it is mapped.
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(DisplaySegment))) {
      return false;
    }
  }
  // MAP_SHARED lets every process that maps the descriptor see the same bytes; a private mapping
  // would split the picture and the key queue.
  void* memory = mmap(nullptr, sizeof(DisplaySegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return false;
  if (create) {
    // Placement new runs the member initialisers inside the mapping, such as pointer_count -1 and
    // a mouse range of 0..639 by 0..479. Only the creator does this; an attaching program would
    // wipe the picture, the queue and the script position.
    auto* segment = new (memory) DisplaySegment();
    segment->magic = kDisplayMagic;
    segment->layout_version = kDisplayLayoutVersion;
    segment->segment_size = sizeof(DisplaySegment);
    g_display.segment = segment;
  } else {
    // The existing object is used as it stands. Magic, version and size must all agree, so that
    // programs built with different layouts do not read each other's fields at wrong offsets.
    auto* segment = static_cast<DisplaySegment*>(memory);
    if (segment->magic != kDisplayMagic || segment->layout_version != kDisplayLayoutVersion ||
        segment->segment_size != sizeof(DisplaySegment)) {
      munmap(memory, sizeof(DisplaySegment));
      return false;
    }
    g_display.segment = segment;
  }
  // The descriptor is recorded only on success. After a failure it still belongs to the caller:
  // CreateSegment closes it, AttachSegment leaves it open.
  g_display.fd = fd;
  return true;
}

// A new segment in an anonymous memory file. The descriptor is left open
// across exec so that children can attach to it.
bool CreateSegment() {
  // Flags 0 leaves out MFD_CLOEXEC, which would close the descriptor at exec and leave "fd:N"
  // naming nothing in the child.
  int fd = memfd_create("orvane-display", 0);
  if (fd < 0) return false;
  if (!MapSegment(fd, true)) {
    close(fd);
    return false;
  }
  g_display.owner = true;
  return true;
}

// Attaches to "fd:N". The descriptor is the inherited one; it is kept open
// (our own children inherit it in turn).
bool AttachSegment(const std::string& name) {
  // Four characters are the shortest useful name, the prefix and one digit: "fd:7" gives
  // descriptor 7.
  if (name.size() < 4 || name.compare(0, 3, "fd:") != 0) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(name.c_str() + 3, &end, 10);
  // Text after the number, as in "fd:7x", is refused. The upper limit of 1048576 also keeps the
  // cast to int in range.
  if (errno != 0 || end == nullptr || *end != '\0' || number < 0 || number > 1 << 20) return false;
  int fd = static_cast<int>(number);
  // F_GETFD fails when the number names no open descriptor in this process.
  if (fcntl(fd, F_GETFD) < 0) return false;
  if (!MapSegment(fd, false)) return false;
  g_display.owner = false;
  // An attached program has no window of its own, so its kind is taken from what the owner noted
  // in the segment. It is read once, at attach time.
  g_display.kind = g_display.segment->owner_has_window ? VideoKind::kWindow : VideoKind::kHeadless;
  return true;
}

// Gives up this process's mapping and descriptor and resets the fields, so a second call does
// nothing. Other processes keep their own mappings, and the memory lives until the last of them is
// gone.
void ReleaseSegment() {
  if (g_display.segment != nullptr) munmap(g_display.segment, sizeof(DisplaySegment));
  if (g_display.fd >= 0) close(g_display.fd);
  g_display.segment = nullptr;
  g_display.fd = -1;
  g_display.owner = false;
  g_display.kind = VideoKind::kHeadless;
}

// Whole numbers from 1 to 8 are accepted; "0", "9" and "3x" all fall back to 2. A scale of 3 makes
// a window of 1920 x 1440.
int ScaleFromEnvironment() {
  const char* text = std::getenv("ORVANE_SCALE");
  if (text == nullptr || *text == '\0') return kDefaultScale;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > kMaxScale) return kDefaultScale;
  return static_cast<int>(value);
}

// Ends with window, renderer and texture all set, or with all three null and SDL video shut down
// again. Other code can therefore test the window pointer alone.
bool OpenWindow() {
  // "0" selects nearest-pixel scaling, so one surface pixel becomes a solid block. SDL reads the
  // hint when a texture is created, so it has to come first.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // Otherwise SDL would turn SIGINT and SIGTERM into SDL_QUIT, which HandleEvent reduces to an Esc
  // key, and the signals would no longer end the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "orvane: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  g_display.scale = ScaleFromEnvironment();
  g_display.window =
      SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kScreenWidth * g_display.scale, kScreenHeight * g_display.scale, 0);
  if (g_display.window != nullptr) {
    g_display.renderer = SDL_CreateRenderer(g_display.window, -1, 0);
    if (g_display.renderer == nullptr) {
      // If SDL's first choice of renderer cannot be made, software rendering is tried before
      // giving up.
      g_display.renderer = SDL_CreateRenderer(g_display.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (g_display.renderer != nullptr) {
    g_display.texture = SDL_CreateTexture(g_display.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  }
  // Each step above runs only if the one before it succeeded, so a null texture stands for a
  // failure of any of the three.
  if (g_display.texture == nullptr) {
    std::fprintf(stderr, "orvane: cannot open the display: %s\n", SDL_GetError());
    if (g_display.renderer != nullptr) SDL_DestroyRenderer(g_display.renderer);
    if (g_display.window != nullptr) SDL_DestroyWindow(g_display.window);
    g_display.renderer = nullptr;
    g_display.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The host's cursor is hidden because ComposeFrame draws the pointer into the picture itself.
  SDL_ShowCursor(SDL_DISABLE);
  // Printable characters reach the queue through SDL_TEXTINPUT events, and these arrive only while
  // text input is on.
  SDL_StartTextInput();
  g_display.frame.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  g_display.presented_once = false;
  return true;
}

// Destroys in the reverse order of creation: the texture belongs to the renderer, the renderer to
// the window. Headless and attached programs have no window and return at once.
void CloseWindow() {
  if (g_display.window == nullptr) return;
  SDL_DestroyTexture(g_display.texture);
  SDL_DestroyRenderer(g_display.renderer);
  SDL_DestroyWindow(g_display.window);
  g_display.texture = nullptr;
  g_display.renderer = nullptr;
  g_display.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// Tries in turn a segment that is already open, the one named by ORVANE_DISPLAY, and a new one. A
// repeated call returns true and changes nothing.
bool OpenDisplay() {
  if (g_display.segment != nullptr) return true;
  const char* handoff = std::getenv("ORVANE_DISPLAY");
  if (handoff != nullptr && *handoff != '\0') {
    // A failed attach is not final; after the message the program goes on as if it had been
    // started alone.
    if (AttachSegment(handoff)) return true;
    std::fprintf(stderr,
                 "orvane: cannot attach to the display \"%s\"; using a display of its own\n",
                 handoff);
  }
  const char* video = std::getenv("ORVANE_VIDEO");
  bool headless = video != nullptr && std::string(video) == "headless";
  if (!headless) {
    const char* x_display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool have_display =
        (x_display != nullptr && *x_display != '\0') || (wayland != nullptr && *wayland != '\0');
    // With neither a display server nor headless mode this returns before anything is created, and
    // without a message.
    if (!have_display) return false;
  }
  if (!CreateSegment()) {
    std::fprintf(stderr, "orvane: cannot create the display segment: %s\n", std::strerror(errno));
    return false;
  }
  // Needs the segment, since the script's position is stored there. An attached program returned
  // earlier and so goes on with the script already under way.
  StartScriptFromEnvironment();
  g_display.kind = VideoKind::kHeadless;
  if (!headless) {
    if (!OpenWindow()) {
      // Without this DisplayIsOpen would report true after a failed open, and the next OpenDisplay
      // would succeed with no window.
      ReleaseSegment();
      return false;
    }
    g_display.kind = VideoKind::kWindow;
    // Set only once the window exists; AttachSegment in a child reads it to choose its VideoKind.
    g_display.segment->owner_has_window = 1;
  }
  return true;
}

bool DisplayIsOpen() {
  return g_display.segment != nullptr;
}
bool DisplayIsOwner() {
  return g_display.owner;
}
VideoKind DisplayVideoKind() {
  return g_display.kind;
}

// Opens a headless segment if there is none, so callers get a valid reference. A later OpenDisplay
// then finds that segment and opens no window, so call OpenDisplay first when a window is wanted.
DisplaySegment& Display() {
  if (g_display.segment == nullptr) OpenHeadlessDisplayForTest();
  return *g_display.segment;
}

// Descriptor 5 gives "fd:5"; without a segment the result is empty. An attached program returns
// its inherited descriptor, so its own children reach the same picture.
std::string DisplayHandoffName() {
  if (g_display.fd < 0) return {};
  return "fd:" + std::to_string(g_display.fd);
}

// Drops any open display first. A failure aborts because Display() has to return a reference. The
// input script is not started here, unlike in OpenDisplay.
void OpenHeadlessDisplayForTest() {
  CloseDisplay();
  if (!CreateSegment()) {
    std::fprintf(stderr, "orvane: cannot create the display segment: %s\n", std::strerror(errno));
    std::abort();
  }
  g_display.kind = VideoKind::kHeadless;
}

void CloseDisplay() {
  CloseWindow();
  ReleaseSegment();
  ResetScriptCacheForTest();
}

// ---------------------------------------------------------------------------
// [SECTION] Lock, key queue, mouse position
// ---------------------------------------------------------------------------

void LockDisplay() {
  DisplaySegment& segment = Display();
  // The pid serves as the lock value so that waiters can find out whether the holder still lives.
  const int32_t self = static_cast<int32_t>(getpid());
  for (uint32_t attempt = 0;; ++attempt) {
    int32_t expected = 0;
    // Acquire pairs with the release store in UnlockDisplay, making the last holder's changes
    // visible. The weak form may fail although the lock is free, leaving expected at 0; the loop
    // simply tries again.
    if (segment.lock.compare_exchange_weak(expected, self, std::memory_order_acquire)) return;
    // Nested calls are not counted: the first UnlockDisplay frees the lock for the outer caller as
    // well.
    if (expected == self) return;  // already ours: never wait on ourselves
    // The costlier checks run on every 64th attempt (63, 127, ...); the attempts between them just
    // spin.
    if (attempt % 64 == 63) {
      // Signal 0 delivers nothing and only tests for the process. ESRCH means it is gone; EPERM
      // would mean it exists under another user, and then the lock stays.
      if (expected != 0 && kill(expected, 0) != 0 && errno == ESRCH) {
        // Clears the lock only if it still holds the dead pid, so a waiter that has taken it
        // meanwhile keeps it. The loop then competes for it as usual.
        segment.lock.compare_exchange_strong(expected, 0);
      }
      // Yields up to attempt 4095, then sleeps 0.2 ms at a time so a long wait does not use up a
      // processor.
      if (attempt < 4096) {
        sched_yield();
      } else {
        timespec nap{0, 200000};  // the holder is stopped or very slow
        nanosleep(&nap, nullptr);
      }
    }
  }
}

// Stores 0 without looking at who holds the lock, so call it only after LockDisplay.
void UnlockDisplay() {
  Display().lock.store(0, std::memory_order_release);
}

bool PushKey(std::string_view key) {
  DisplaySegment& segment = Display();
  if (key.empty() || key.size() > 2) return false;
  // Head and tail run on without being reduced, so their unsigned difference is the number of
  // waiting keys even after a wrap: tail 3 and head 0xFFFFFFFE give 5. As 64 divides 2^32, the
  // slot sequence survives the wrap too.
  if (segment.key_tail - segment.key_head >= static_cast<uint32_t>(kKeyQueueSize)) return false;
  uint32_t slot = segment.key_tail % kKeyQueueSize;
  segment.key_len[slot] = static_cast<uint8_t>(key.size());
  for (size_t i = 0; i < key.size(); ++i)
    segment.key_bytes[slot][i] = static_cast<uint8_t>(key[i]);
  ++segment.key_tail;
  return true;
}

// An empty result means no key was waiting; PushKey refuses empty keys, so the two cannot be
// confused.
std::string PopKey() {
  DisplaySegment& segment = Display();
  if (segment.key_head == segment.key_tail) return {};
  uint32_t slot = segment.key_head % kKeyQueueSize;
  // A slot has two bytes. A stored length above 2 is read as 0, and the slot is still used up.
  std::string key(reinterpret_cast<const char*>(segment.key_bytes[slot]),
                  segment.key_len[slot] <= 2 ? segment.key_len[slot] : 0);
  ++segment.key_head;
  return key;
}

int QueuedKeyCount() {
  DisplaySegment& segment = Display();
  return static_cast<int>(segment.key_tail - segment.key_head);
}

// Clamps before comparing, so pushing against the edge does not count as a change and causes no
// redraw. With the default range, x 700 becomes 639.
void PlaceMouse(int x, int y) {
  DisplaySegment& segment = Display();
  if (x < segment.range_x1) x = segment.range_x1;
  if (x > segment.range_x2) x = segment.range_x2;
  if (y < segment.range_y1) y = segment.range_y1;
  if (y > segment.range_y2) y = segment.range_y2;
  if (x != segment.mouse_x || y != segment.mouse_y) ++segment.pointer_change_count;
  segment.mouse_x = x;
  segment.mouse_y = y;
}

// ---------------------------------------------------------------------------
// [SECTION] Frame composition (surface + pointer)
// ---------------------------------------------------------------------------

void ComposeFrame(const DisplaySegment& segment, uint32_t* argb) {
  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) {
    // Colour 6, stored as AA 55 00, becomes 0xFFAA5500: opaque alpha, then red, green and blue.
    palette[i] = 0xFF000000u | (uint32_t{kPaletteRgb[i][0]} << 16) |
                 (uint32_t{kPaletteRgb[i][1]} << 8) | kPaletteRgb[i][2];
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The mask keeps the index inside the 16 palette entries whatever byte the surface holds.
      argb[y * kScreenWidth + x] = palette[segment.pixels[y][x] & 15];
    }
  }
  if (segment.pointer_count != 0) return;
  // Each pointer pixel = (screen AND screen mask) XOR pointer mask, where a
  // mask bit stands for all four colour bits; bit 15 is the leftmost pixel.
  const int left = segment.mouse_x - segment.hot_x;
  // The hot spot is the point of the 16 x 16 image that lies on the mouse position, so near an
  // edge the image starts outside the surface. Mouse x 2 with hot_x 5 gives left -3, and columns 0
  // to 2 are skipped.
  const int top = segment.mouse_y - segment.hot_y;
  for (int row = 0; row < 16; ++row) {
    const int y = top + row;
    if (y < 0 || y >= kScreenHeight) continue;
    for (int column = 0; column < 16; ++column) {
      const int x = left + column;
      if (x < 0 || x >= kScreenWidth) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
      int colour = segment.pixels[y][x] & 15;
      // The two mask bits give four results: screen 1, pointer 0 keeps the colour; 0 and 0 give
      // black; 0 and 1 give white (15); 1 and 1 invert, so colour 1 becomes 14.
      if ((segment.screen_mask[row] & bit) == 0) colour = 0;
      if ((segment.pointer_mask[row] & bit) != 0) colour ^= 15;
      argb[y * kScreenWidth + x] = palette[colour];
    }
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Window: events and presentation
// ---------------------------------------------------------------------------
//
// Keys from the window, as DOS key texts:
//   printable characters      from text input, mapped to code page 437
//   Enter, Esc, Backspace, Tab 13, 27, 8, 9; Shift+Tab is 0 15
//   F1-F10, Home, arrows, ... 0 and the scan code (input.h)
//   Alt+letter, Alt+digit     0 and the letter's scan code; Alt+1..Alt+0 are 0 120..129
//   Ctrl+letter               1-26
// Closing the window puts Esc into the queue: windows treat it as "leave".

namespace {

int AltScanCode(SDL_Keycode key) {
  // Scan codes of the letter keys, in the order of the alphabet.
  static constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // SDL's letter key codes follow the alphabet, so the difference indexes the table: Q is entry
  // 16, scan code 16.
  if (key >= SDLK_a && key <= SDLK_z) return kLetterScan[key - SDLK_a];
  if (key >= SDLK_1 && key <= SDLK_9) return 120 + static_cast<int>(key - SDLK_1);
  // The key code of 0 comes before that of 1, while its scan code follows that of 9, so it needs a
  // case of its own.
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

// Built from a count and a character because a "\0" literal would give an empty string. F1 becomes
// the two bytes 0 and 59.
std::string Extended(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// The key text of a key press, or "" when text input will bring it.
std::string KeyTextForPress(const SDL_KeyboardEvent& press) {
  const SDL_Keycode key = press.keysym.sym;
  const uint16_t mods = press.keysym.mod;
  const bool alt = (mods & KMOD_ALT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  // Tested before the modifiers, so Shift+F1 and Alt+F1 give the same key as F1.
  if (int scan = ExtendedScanCode(key); scan != 0) return Extended(scan);
  if (alt) {
    if (int scan = AltScanCode(key); scan != 0) return Extended(scan);
    // Returning here keeps Alt away from the keys below: Alt+Enter yields no carriage return.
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
    // Ctrl+A gives 1 and Ctrl+C gives 3; Ctrl+M gives 13, the same text as Enter.
    return std::string(1, static_cast<char>(key - SDLK_a + 1));
  }
  return {};
}

// Decodes UTF-8 and queues one key per character. The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, which
// is then mapped to its code page 437 byte.
void QueueTextInput(const char* utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  while (*bytes != 0) {
    char32_t code_point = 0;
    int extra = 0;
    if (*bytes < 0x80) {
      code_point = *bytes;
    } else if ((*bytes & 0xE0) == 0xC0) {
      code_point = *bytes & 0x1F;
      extra = 1;
    } else if ((*bytes & 0xF0) == 0xE0) {
      code_point = *bytes & 0x0F;
      extra = 2;
    } else if ((*bytes & 0xF8) == 0xF0) {
      code_point = *bytes & 0x07;
      extra = 3;
    } else {
      // A byte that cannot begin a sequence is skipped alone, and decoding resumes after it.
      ++bytes;
      continue;
    }
    ++bytes;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The offending byte is not consumed, so it is looked at again as a possible start. The
      // terminating zero fails this test too, which keeps a cut-off sequence from running past the
      // end.
      if ((*bytes & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      code_point = (code_point << 6) | (*bytes & 0x3F);
      ++bytes;
    }
    if (!ok) continue;
    int code = UnicodeToCp437(code_point);
    // Codes below 32 and 127 are left out here; control keys enter the queue through
    // KeyTextForPress.
    if (code >= 32 && code != 127) PushKey(std::string(1, static_cast<char>(code)));
  }
}

// Runs with the segment's lock held by PumpDisplay, as PushKey and PlaceMouse require.
void HandleEvent(const SDL_Event& event, DisplaySegment& segment) {
  // Under a script the script is the only input.
  const bool take_input = segment.script_active == 0;
  const int scale = g_display.scale;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // Window pixels become surface pixels: at scale 2, window x 301 is surface x 150.
      if (take_input) PlaceMouse(event.motion.x / scale, event.motion.y / scale);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!take_input) break;
      // Other buttons give bit 0, so the button state stays as it was while the position is still
      // updated.
      int bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                          : 0;
      PlaceMouse(event.button.x / scale, event.button.y / scale);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        segment.mouse_buttons |= bit;
      } else {
        segment.mouse_buttons &= ~bit;
      }
      break;
    }
    case SDL_KEYDOWN: {
      if (!take_input) break;
      std::string key = KeyTextForPress(event.key);
      // Text input that follows a press which gave its own key (Alt+F) is
      // not typed a second time; every press decides afresh.
      g_display.swallow_text = !key.empty();
      if (!key.empty()) PushKey(key);
      break;
    }
    case SDL_TEXTINPUT:
      if (take_input && !g_display.swallow_text) QueueTextInput(event.text.text);
      // Cleared after one text event, so a key press suppresses at most the first text that
      // follows it.
      g_display.swallow_text = false;
      break;
    case SDL_WINDOWEVENT:
      // The window's content may be lost although the segment has not changed, so the picture must
      // be drawn again.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) g_display.presented_once = false;
      break;
    case SDL_QUIT:
      if (take_input) PushKey("\x1b");
      break;
    default:
      break;
  }
}

void Present(DisplaySegment& segment) {
  ComposeFrame(segment, g_display.frame.data());
  // The last argument is the length of a row in bytes: 640 * 4 = 2560.
  SDL_UpdateTexture(g_display.texture, nullptr, g_display.frame.data(),
                    kScreenWidth * static_cast<int>(sizeof(uint32_t)));
  SDL_RenderClear(g_display.renderer);
  SDL_RenderCopy(g_display.renderer, g_display.texture, nullptr, nullptr);
  SDL_RenderPresent(g_display.renderer);
}

}  // namespace

void PumpDisplay() {
  if (g_display.window == nullptr || g_display.segment == nullptr) return;
  DisplaySegment& segment = *g_display.segment;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // Locked for one event at a time, so other programs can get in between events.
    LockDisplay();
    HandleEvent(event, segment);
    UnlockDisplay();
  }
  // Both counters are read before the picture is composed. Drawing that happens during Present
  // then leaves a counter different from the stored one, and the next call shows it; reading them
  // afterwards could lose that change.
  const uint32_t change = segment.change_count.load(std::memory_order_acquire);
  const uint32_t pointer = segment.pointer_change_count;
  if (g_display.presented_once && change == g_display.presented_change &&
      pointer == g_display.presented_pointer) {
    return;
  }
  const int64_t now_us = MonotonicUs();
  // Returns without storing the counters, so the change stays pending and a later call shows it
  // once 16 ms have passed.
  if (g_display.presented_once && now_us - g_display.last_present_us < kFrameIntervalUs) return;
  Present(segment);
  g_display.presented_change = change;
  g_display.presented_pointer = pointer;
  g_display.presented_once = true;
  g_display.last_present_us = now_us;
}

// Pumps at least once, even for zero or negative times. The naps are at most 4 ms, which keeps the
// window responsive and tv_nsec below one second.
void PumpDisplayFor(double seconds) {
  const int64_t end_us = MonotonicUs() + static_cast<int64_t>(seconds * 1e6);
  for (;;) {
    PumpDisplay();
    const int64_t left_us = end_us - MonotonicUs();
    if (left_us <= 0) break;
    const int64_t nap_us = left_us < 4000 ? left_us : 4000;
    timespec nap{0, static_cast<long>(nap_us * 1000)};
    nanosleep(&nap, nullptr);
  }
}
