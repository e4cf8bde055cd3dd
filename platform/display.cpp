// The display segment, its hand-over to child programs, and the window that
// presents it.
//
// [SECTION] Segment: create, attach, close
// [SECTION] Lock, key queue, mouse position
// [SECTION] Frame composition (surface + pointer)
// [SECTION] Wake-ups and waiting
#include "platform/display.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/presenter.h"
#include "platform/script.h"

namespace {

constexpr int kDefaultScale = 2;
constexpr int kMaxScale = 8;
constexpr int64_t kFrameIntervalUs = 16000;  // at most about 60 pictures a second

// This process's own view of the display; what programs share lies behind segment. A null segment
// means no display is open.
struct DisplayModuleState {
  DisplaySegment* segment = nullptr;
  int fd = -1;
  VideoKind kind = VideoKind::kHeadless;
  bool owner = false;
  // The owner's event descriptor: the owner's own (owner_wake_fd), or in a
  // child the inherited one, once checked.
  int wake_fd = -1;
  // What the owner was last told of the picture (a drawing program).
  uint32_t told_change = 0;
  uint32_t told_pointer = 0;
  int64_t told_us = 0;
};
DisplayModuleState g_display;

// Microseconds from a clock that setting the system time does not move, so the deadlines built on
// it hold.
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
    if (ftruncate(fd, sizeof(DisplaySegment)) != 0) return false;
  } else {
    // Touching mapped pages beyond the end of a file raises SIGBUS, so a file too small for the
    // segment is refused before it is mapped.
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(DisplaySegment))) {
      return false;
    }
  }
  void* memory = mmap(nullptr, sizeof(DisplaySegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return false;
  if (create) {
    // Only the creator constructs the segment. An attaching program must not, or it would reset
    // the picture and queues already in use.
    auto* segment = new (memory) DisplaySegment();
    segment->magic = kDisplayMagic;
    segment->layout_version = kDisplayLayoutVersion;
    segment->segment_size = sizeof(DisplaySegment);
    g_display.segment = segment;
  } else {
    auto* segment = static_cast<DisplaySegment*>(memory);
    // A program built with another layout would find the fields at other offsets, so all three
    // marks must match before the memory is used.
    if (segment->magic != kDisplayMagic || segment->layout_version != kDisplayLayoutVersion ||
        segment->segment_size != sizeof(DisplaySegment)) {
      munmap(memory, sizeof(DisplaySegment));
      return false;
    }
    g_display.segment = segment;
  }
  // Kept only on success; after a failure the descriptor still belongs to the caller, and
  // CreateSegment closes it.
  g_display.fd = fd;
  return true;
}

// A new segment in an anonymous memory file. The descriptor is left open
// across exec so that children can attach to it.
bool CreateSegment() {
  int fd = memfd_create("orvane-display", 0);
  if (fd < 0) return false;
  if (!MapSegment(fd, true)) {
    close(fd);
    return false;
  }
  g_display.owner = true;
  // The owner's event descriptor, inherited by children like the segment.
  g_display.wake_fd = eventfd(0, EFD_NONBLOCK);
  g_display.segment->owner_wake_fd = g_display.wake_fd;
  return true;
}

// True when `fd` is an event descriptor (what the owner hands down).
bool IsEventDescriptor(int fd) {
  // The number comes from shared memory and may mean another open file in this process. Without
  // the check WakeOwner would write its eight bytes into that file.
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[64] = {};
  // readlink adds no terminating zero; the cleared buffer and the byte held back supply it for
  // strcmp.
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 && std::strcmp(target, "anon_inode:[eventfd]") == 0;
}

// Attaches to "fd:N". The descriptor is the inherited one; it is kept open
// (our own children inherit it in turn).
bool AttachSegment(const std::string& name) {
  // "fd:7" gives descriptor 7; "fd:" is too short, and "fd:7x" fails because the number does not
  // run to the end.
  if (name.size() < 4 || name.compare(0, 3, "fd:") != 0) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(name.c_str() + 3, &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || number < 0 || number > 1 << 20) return false;
  int fd = static_cast<int>(number);
  if (fcntl(fd, F_GETFD) < 0) return false;
  if (!MapSegment(fd, false)) return false;
  g_display.owner = false;
  g_display.kind = g_display.segment->owner_has_window ? VideoKind::kWindow : VideoKind::kHeadless;
  const int wake_fd = g_display.segment->owner_wake_fd;
  g_display.wake_fd = IsEventDescriptor(wake_fd) ? wake_fd : -1;
  return true;
}

// Unmaps this process's view only; other programs keep theirs. The event descriptor is closed by
// its owner alone, since an attached program merely borrowed it. With nothing open this does
// nothing but reset the fields.
void ReleaseSegment() {
  if (g_display.segment != nullptr) munmap(g_display.segment, sizeof(DisplaySegment));
  if (g_display.fd >= 0) close(g_display.fd);
  if (g_display.owner && g_display.wake_fd >= 0) close(g_display.wake_fd);
  g_display.wake_fd = -1;
  g_display.told_change = g_display.told_pointer = 0;
  g_display.told_us = 0;
  g_display.segment = nullptr;
  g_display.fd = -1;
  g_display.owner = false;
  g_display.kind = VideoKind::kHeadless;
}

// "3" gives 3; "0", "9" and "2x" all fall back to 2.
int ScaleFromEnvironment() {
  const char* text = std::getenv("ORVANE_SCALE");
  if (text == nullptr || *text == '\0') return kDefaultScale;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > kMaxScale) return kDefaultScale;
  return static_cast<int>(value);
}

}  // namespace

// An inherited display comes first; if attaching fails, the program goes on to make its own. False
// means there is no desktop to show a window on, or the segment or window could not be made. In
// each of these cases no segment stays open.
bool OpenDisplay() {
  if (g_display.segment != nullptr) return true;
  const char* handoff = std::getenv("ORVANE_DISPLAY");
  if (handoff != nullptr && *handoff != '\0') {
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
    if (!have_display) return false;
  }
  if (!CreateSegment()) {
    std::fprintf(stderr, "orvane: cannot create the display segment: %s\n", std::strerror(errno));
    return false;
  }
  // Reached only by the program that creates the display; one that attaches has returned above and
  // starts no script.
  StartScriptFromEnvironment();
  g_display.kind = VideoKind::kHeadless;
  if (!headless) {
    if (!OpenWindow(ScaleFromEnvironment())) {
      ReleaseSegment();
      return false;
    }
    g_display.kind = VideoKind::kWindow;
    // Set only once the window is open. AttachSegment reads it to choose the child's video kind,
    // and TellOwnerOfPicture stays silent while it is 0.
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

// With no display open this creates a headless one, so the reference is valid; if that fails the
// program aborts.
DisplaySegment& Display() {
  if (g_display.segment == nullptr) OpenHeadlessDisplayForTest();
  return *g_display.segment;
}

// The form AttachSegment parses, such as "fd:5". It has a meaning only in a process that inherited
// the descriptor under the same number.
std::string DisplayHandoffName() {
  if (g_display.fd < 0) return {};
  return "fd:" + std::to_string(g_display.fd);
}

void OpenHeadlessDisplayForTest() {
  CloseDisplay();
  if (!CreateSegment()) {
    std::fprintf(stderr, "orvane: cannot create the display segment: %s\n", std::strerror(errno));
    std::abort();
  }
  g_display.kind = VideoKind::kHeadless;
}

// The window goes first, because it presents the segment that is unmapped next.
void CloseDisplay() {
  CloseWindow();
  ReleaseSegment();
  ResetScriptCacheForTest();
}

// ---------------------------------------------------------------------------
// [SECTION] Lock, key queue, mouse position
// ---------------------------------------------------------------------------

namespace {

// This process's id, asked of the kernel once (the lock is taken for every
// drawing operation); a child made by fork asks again.
int32_t g_own_pid = 0;

// Runs in the child after a fork. With the parent's id still cached, the child would take a lock
// held by the parent for its own.
void ForgetOwnPid() {
  g_own_pid = 0;
}

int32_t OwnPid() {
  if (g_own_pid == 0) {
    static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetOwnPid) == 0;
    (void)registered;
    g_own_pid = static_cast<int32_t>(getpid());
  }
  return g_own_pid;
}

}  // namespace

// The lock word holds the holder's process id, 0 when free. Nesting is not counted: locking again
// returns at once, and the first UnlockDisplay frees the lock however often it was taken.
void LockDisplay() {
  DisplaySegment& segment = Display();
  const int32_t self = OwnPid();
  for (uint32_t attempt = 0;; ++attempt) {
    // A failed exchange overwrites this with the holder's id, so it starts from 0 in each round.
    int32_t expected = 0;
    if (segment.lock.compare_exchange_weak(expected, self, std::memory_order_acquire)) return;
    if (expected == self) return;  // already ours: never wait on ourselves
    if (attempt % 64 == 63) {
      // Signal 0 only asks whether the process exists. ESRCH means the holder died with the lock;
      // any other error leaves the lock alone. The weak exchange may also fail with 0 here, and
      // kill must not be given that.
      if (expected != 0 && kill(expected, 0) != 0 && errno == ESRCH) {
        // Frees the lock only while it still names the dead process, so one that another waiter
        // has taken meanwhile is not lost.
        segment.lock.compare_exchange_strong(expected, 0);
      }
      // The first 64 checks, up to attempt 4095, only yield the processor; from attempt 4159 on
      // each check sleeps 0.2 ms.
      if (attempt < 4096) {
        sched_yield();
      } else {
        timespec nap{0, 200000};  // the holder is stopped or very slow
        nanosleep(&nap, nullptr);
      }
    }
  }
}

void UnlockDisplay() {
  Display().lock.store(0, std::memory_order_release);
}

bool PushKey(std::string_view key, uint8_t flags) {
  DisplaySegment& segment = Display();
  if (key.empty() || key.size() > 2) return false;
  // Head and tail only count upwards and are reduced to a slot when used; their unsigned
  // difference is the number of queued keys. A full queue refuses the new key and keeps the older
  // ones.
  if (segment.key_tail - segment.key_head >= static_cast<uint32_t>(kKeyQueueSize)) return false;
  uint32_t slot = segment.key_tail % kKeyQueueSize;
  segment.key_len[slot] = static_cast<uint8_t>(key.size());
  for (size_t i = 0; i < key.size(); ++i)
    segment.key_bytes[slot][i] = static_cast<uint8_t>(key[i]);
  segment.key_flags[slot] = flags;
  ++segment.key_tail;
  return true;
}

// An empty string means the queue is empty. A stored length above 2 also gives an empty key, which
// keeps the copy inside the slot, and the entry is still consumed.
std::string PopKey(uint8_t* flags) {
  DisplaySegment& segment = Display();
  if (flags != nullptr) *flags = 0;
  if (segment.key_head == segment.key_tail) return {};
  uint32_t slot = segment.key_head % kKeyQueueSize;
  std::string key(reinterpret_cast<const char*>(segment.key_bytes[slot]),
                  segment.key_len[slot] <= 2 ? segment.key_len[slot] : 0);
  if (flags != nullptr) *flags = segment.key_flags[slot];
  ++segment.key_head;
  return key;
}

void NoteButtons(int buttons, int x, int y) {
  DisplaySegment& segment = Display();
  // Unlike the key queue, a full button queue drops its oldest entry, so the newest transition is
  // kept and agrees with mouse_buttons.
  if (segment.button_tail - segment.button_head >= static_cast<uint32_t>(kButtonQueueSize)) {
    ++segment.button_head;
  }
  segment.button_queue[segment.button_tail % kButtonQueueSize] = {buttons, x, y};
  ++segment.button_tail;
  segment.mouse_buttons = buttons;
}

bool PopButtonTransition(ButtonTransition& transition) {
  DisplaySegment& segment = Display();
  if (segment.button_head == segment.button_tail) return false;
  transition = segment.button_queue[segment.button_head % kButtonQueueSize];
  ++segment.button_head;
  return true;
}

int QueuedKeyCount() {
  DisplaySegment& segment = Display();
  return static_cast<int>(segment.key_tail - segment.key_head);
}

void PlaceMouse(int x, int y) {
  DisplaySegment& segment = Display();
  if (x < segment.range_x1) x = segment.range_x1;
  if (x > segment.range_x2) x = segment.range_x2;
  if (y < segment.range_y1) y = segment.range_y1;
  if (y > segment.range_y2) y = segment.range_y2;
  // Compared after clamping, so pushing against the edge is no movement: with range_x2 at 639 and
  // the pointer there, x = 700 counts nothing.
  if (x != segment.mouse_x || y != segment.mouse_y) ++segment.pointer_change_count;
  segment.mouse_x = x;
  segment.mouse_y = y;
}

// ---------------------------------------------------------------------------
// [SECTION] Frame composition (surface + pointer)
// ---------------------------------------------------------------------------

void ComposeFrame(const DisplaySegment& segment, uint32_t* argb) {
  ComposeFrameRows(segment, argb, 0, kScreenHeight - 1);
}

// argb is a whole frame indexed by screen row, even when few rows are asked for; rows outside the
// range are left as they were.
void ComposeFrameRows(const DisplaySegment& segment, uint32_t* argb, int first_row, int last_row) {
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, kScreenHeight - 1);
  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = 0xFF000000u | (uint32_t{kPaletteRgb[i][0]} << 16) |
                 (uint32_t{kPaletteRgb[i][1]} << 8) | kPaletteRgb[i][2];
  }
  for (int y = first_row; y <= last_row; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      argb[y * kScreenWidth + x] = palette[segment.pixels[y][x] & 15];
    }
  }
  // Any count but 0 hides the pointer, and the plain picture is the result.
  if (segment.pointer_count != 0) return;
  // Each pointer pixel = (screen AND screen mask) XOR pointer mask, where a
  // mask bit stands for all four colour bits; bit 15 is the leftmost pixel.
  const int left = segment.mouse_x - segment.hot_x;
  // The hot spot, not the corner, lies at the mouse position: mouse (100, 50) with hot spot (3, 1)
  // puts the corner at (97, 49).
  const int top = segment.mouse_y - segment.hot_y;
  for (int row = 0; row < 16; ++row) {
    const int y = top + row;
    if (y < first_row || y > last_row) continue;
    for (int column = 0; column < 16; ++column) {
      const int x = left + column;
      if (x < 0 || x >= kScreenWidth) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
      int colour = segment.pixels[y][x] & 15;
      // Screen bit 1 with pointer bit 0 leaves the pixel, and 1 with 1 inverts it (colour 2
      // becomes 13). Screen bit 0 gives colour 0 or, with pointer bit 1, colour 15.
      if ((segment.screen_mask[row] & bit) == 0) colour = 0;
      if ((segment.pointer_mask[row] & bit) != 0) colour ^= 15;
      argb[y * kScreenWidth + x] = palette[colour];
    }
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Wake-ups and waiting
// ---------------------------------------------------------------------------

namespace {

uint32_t* FutexWord(std::atomic<uint32_t>& word) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  return reinterpret_cast<uint32_t*>(&word);
}

// The segment is shared between processes: no private futexes.
void FutexWakeAll(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, FutexWord(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The kernel sleeps only if the word still equals seen, so a change made just before the call is
// not missed. It may return early, on a signal for instance, so callers must look again.
void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, int64_t timeout_us) {
  if (timeout_us <= 0) return;
  timespec timeout{static_cast<time_t>(timeout_us / 1000000),
                   static_cast<long>(timeout_us % 1000000) * 1000};
  syscall(SYS_futex, FutexWord(word), FUTEX_WAIT, seen, &timeout, nullptr, 0);
}

// A drawing program tells the owner that the picture or the pointer changed:
// at most at the display's rate, unless `now` (it is about to sleep).
void TellOwnerOfPicture(bool now) {
  if (g_display.owner || g_display.wake_fd < 0 || g_display.segment == nullptr) return;
  DisplaySegment& segment = *g_display.segment;
  if (segment.owner_has_window == 0) return;
  const uint32_t change = segment.change_count.load(std::memory_order_acquire);
  const uint32_t pointer = segment.pointer_change_count;
  if (change == g_display.told_change && pointer == g_display.told_pointer) return;
  const int64_t now_us = MonotonicUs();
  // Returns without noting the change as told, so a later call still reports it.
  if (!now && now_us - g_display.told_us < kFrameIntervalUs) return;
  g_display.told_change = change;
  g_display.told_pointer = pointer;
  g_display.told_us = now_us;
  WakeOwner();
}

// The time left is worked out from a fixed end, so a signal that cuts a nap short does not shorten
// the whole sleep.
void SleepFor(int64_t microseconds) {
  const int64_t end_us = MonotonicUs() + microseconds;
  for (int64_t left_us = microseconds; left_us > 0; left_us = end_us - MonotonicUs()) {
    timespec nap{static_cast<time_t>(left_us / 1000000),
                 static_cast<long>(left_us % 1000000) * 1000};
    nanosleep(&nap, nullptr);
  }
}

}  // namespace

void WakeInputWaiters() {
  DisplaySegment& segment = Display();
  // The count must change before the wake: a waiter about to sleep on the old value then returns
  // at once.
  segment.input_sequence.fetch_add(1, std::memory_order_release);
  FutexWakeAll(segment.input_sequence);
}

void WakeOwner() {
  if (g_display.owner || g_display.wake_fd < 0) return;
  const uint64_t one = 1;
  // The writes add up in the event counter, so several before the owner reads become one wake-up.
  // A write refused because the counter is full loses nothing, as a wake-up is then already
  // pending.
  ssize_t ignored = write(g_display.wake_fd, &one, sizeof one);
  (void)ignored;
}

int OwnerWakeDescriptor() {
  return g_display.owner ? g_display.wake_fd : -1;
}

int DisplayWakeDescriptor() {
  return g_display.wake_fd;
}

// Only wakes. The answer count must have been changed before, or WaitForClipboardAnswer finds it
// equal to seen and sleeps again.
void WakeClipboardWaiters() {
  FutexWakeAll(Display().clipboard_answer);
}

void WaitForClipboardAnswer(uint32_t seen, int64_t timeout_us) {
  const int64_t end_us = MonotonicUs() + timeout_us;
  DisplaySegment& segment = Display();
  for (;;) {
    const uint32_t answer = segment.clipboard_answer.load(std::memory_order_acquire);
    const int64_t left_us = end_us - MonotonicUs();
    if (answer != seen || left_us <= 0) return;
    FutexWait(segment.clipboard_answer, seen, left_us);
  }
}

void PumpDisplay() {
  if (g_display.segment == nullptr) return;
  if (WindowIsOpen()) {
    ServeWindow();
  } else {
    TellOwnerOfPicture(false);
  }
}

void PumpDisplayFor(double seconds) {
  // Written this way round so that a NaN returns here too.
  if (!(seconds > 0)) return;
  const auto microseconds = static_cast<int64_t>(seconds * 1e6);
  if (WindowIsOpen()) {
    const int64_t end_us = MonotonicUs() + microseconds;
    for (int64_t left_us = microseconds; left_us > 0; left_us = end_us - MonotonicUs())
      WaitInWindow(left_us);
    return;
  }
  // A pause of 0.05 s reports the picture at once, since nothing else would during the sleep; one
  // of 0.01 s stays under the rate limit.
  TellOwnerOfPicture(microseconds >= kFrameIntervalUs);
  SleepFor(microseconds);
}

// seen is the input_sequence the caller read before it found no input; input arriving since then
// ends the wait at once. A return does not promise input. With a window of its own, the process
// serves that instead and seen is not used.
void WaitForInput(uint32_t seen, int64_t timeout_us) {
  if (g_display.segment == nullptr || timeout_us <= 0) return;
  if (WindowIsOpen()) {
    WaitInWindow(timeout_us);
    return;
  }
  TellOwnerOfPicture(true);
  FutexWait(g_display.segment->input_sequence, seen, timeout_us);
}

// With a window the wait has to keep serving it, so the presenter does the waiting. Otherwise this
// blocks until the child ends, repeating after signals. On false, status holds no result.
bool AwaitChild(int pid, int& status) {
  if (WindowIsOpen()) return AwaitChildInWindow(pid, status);
  TellOwnerOfPicture(true);
  for (;;) {
    const pid_t done = waitpid(pid, &status, 0);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
  }
}
