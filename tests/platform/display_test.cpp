// The display segment: opening, hand-over to a child program, the picture
// the window shows, and the window itself on a dummy video driver.
#include "platform/display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/presenter.h"
#include "platform/script.h"
#include "platform/sdl_library.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  // Only the first call for a name records the old value. Setting the same name twice in a test
  // therefore still restores what was there before the test, not the value from the first call. A
  // null value removes the variable.
  void Set(const std::string& name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name.c_str());
      // The empty optional marks a variable that was not set at all, so the destructor can unset
      // it rather than leave it as an empty string.
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value != nullptr) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Starts each test with the display closed, no hand-over name, no input script and headless video.
// Because env_ is a member, its destructor runs after TearDown, so CloseDisplay there still sees
// the environment the test ran with.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseDisplay();
    ResetInputForTest();
    env_.Set("ORVANE_DISPLAY", nullptr);
    env_.Set("ORVANE_INPUT", nullptr);
    env_.Set("ORVANE_VIDEO", "headless");
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ov-display-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    CloseDisplay();
    std::filesystem::remove_all(dir_);
  }
  ScopedEnvironment env_;
  std::string dir_;
};

TEST_F(DisplayTest, WithoutScreenOrHeadlessModeThereIsNoDisplay) {
  // SetUp selects headless mode, so this has to be taken back before the lack of a screen can
  // show.
  env_.Set("ORVANE_VIDEO", nullptr);
  env_.Set("DISPLAY", nullptr);
  env_.Set("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(OpenDisplay());
  EXPECT_FALSE(DisplayIsOpen());
  // A DISPLAY that is set but empty counts as no screen, just like an unset one.
  env_.Set("DISPLAY", "");
  EXPECT_FALSE(OpenDisplay());
}

TEST_F(DisplayTest, HeadlessOwnerHandsOverAnInheritableDescriptor) {
  ASSERT_TRUE(OpenDisplay());
  EXPECT_TRUE(DisplayIsOwner());
  EXPECT_EQ(DisplayVideoKind(), VideoKind::kHeadless);
  EXPECT_EQ(Display().magic, kDisplayMagic);
  const std::string name = DisplayHandoffName();
  ASSERT_EQ(name.rfind("fd:", 0), 0u) << name;
  // The three characters of "fd:" are skipped, so "fd:7" gives 7.
  const int fd = std::atoi(name.c_str() + 3);
  // F_GETFD fails with -1 on a closed descriptor, so this checks both that the number is open and
  // that close-on-exec is off.
  const int flags = fcntl(fd, F_GETFD);
  ASSERT_GE(flags, 0);
  EXPECT_EQ(flags & FD_CLOEXEC, 0) << "a child must inherit the segment across exec";
}

// A child forked without exec takes the lock as itself, not as the parent
// whose lock it would otherwise think it already holds.
TEST_F(DisplayTest, AForkedChildTakesTheLockAsItself) {
  ASSERT_TRUE(OpenDisplay());
  LockDisplay();
  EXPECT_EQ(Display().lock.load(), static_cast<int32_t>(getpid()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent still holds the lock: the child waits until it is let go.
    LockDisplay();
    const bool own = Display().lock.load() == static_cast<int32_t>(getpid());
    UnlockDisplay();
    _exit(own ? 0 : 1);
  }
  usleep(20000);
  UnlockDisplay();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Run only by ChildAttachesDrawsAndGoesOnWithTheScript, in a child process.
TEST(DisplayChild, DISABLED_AttachesToTheOwner) {
  // These are ASSERTs because the rest makes sense only when attached to a parent's segment; an
  // owner would be reading its own blank picture and script.
  ASSERT_NE(std::getenv("ORVANE_DISPLAY"), nullptr);
  ASSERT_TRUE(OpenDisplay());
  ASSERT_FALSE(DisplayIsOwner());
  EXPECT_EQ(Display().pixels[1][1], 5);  // the owner's picture
  std::vector<std::string> keys;
  // An empty string means no key was ready at this poll, so it is skipped and only real keys are
  // counted.
  while (keys.size() < 2) {
    std::string key = ReadKey();
    if (!key.empty()) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
  // The parent looks for exactly this pixel and exactly one step of the counter after the child
  // has exited.
  Display().pixels[20][10] = 12;
  Display().change_count.fetch_add(1);
}

TEST_F(DisplayTest, ChildAttachesDrawsAndGoesOnWithTheScript) {
  const std::string script = dir_ + "/script.txt";
  // The two type lines are shared out between the processes: the child consumes a and b, and the
  // parent must then get c and d. That works only if the script position is shared along with the
  // picture.
  std::ofstream(script) << "type ab\ntype cd\nwait 1000\n";
  env_.Set("ORVANE_INPUT", script.c_str());
  ASSERT_TRUE(OpenDisplay());
  ASSERT_TRUE(InputScriptActive());
  Display().pixels[1][1] = 5;
  // Taken before the fork, so that the child's single increment shows up as changes + 1.
  const uint32_t changes = Display().change_count.load();
  const std::string handoff = DisplayHandoffName();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Plain setenv is enough here: it alters only the child's copy of the environment, which exec
    // then passes on.
    setenv("ORVANE_DISPLAY", handoff.c_str(), 1);
    setenv("ORVANE_INPUT", "/nonexistent/other-script", 1);  // the owner's script rules
    // Running the test binary again through exec gives the child fresh static state, so it can
    // reach the picture only through the descriptor. The filter selects the one disabled test,
    // which gtest skips without the extra flag.
    execl("/proc/self/exe", "display_test", "--gtest_also_run_disabled_tests",
          "--gtest_filter=DisplayChild.DISABLED_AttachesToTheOwner", static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and stream buffers copied from the
    // parent, and 127 makes the status check below fail.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // gtest exits with a nonzero status when a test fails, so this also carries the child's failed
  // expectations to the parent.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Display().pixels[20][10], 12);
  EXPECT_EQ(Display().change_count.load(), changes + 1);
  // The script goes on where the child left it.
  std::vector<std::string> keys;
  // The bound on the polls turns a script that yields no more keys into a failed comparison
  // instead of a hang.
  for (int i = 0; i < 1000 && keys.size() < 2; ++i) {
    std::string key = ReadKey();
    if (!key.empty()) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"c", "d"}));
}

TEST_F(DisplayTest, UnusableHandoffFallsBackToAnOwnSegment) {
  const std::string small = dir_ + "/small";
  std::ofstream(small) << "not a display";
  const std::string zeros = dir_ + "/zeros";
  // The comma expression creates the empty file, then yields its path. Growing it fills it with
  // zeros, so it has the right size but no magic number.
  std::filesystem::resize_file((std::ofstream(zeros), zeros), sizeof(DisplaySegment));
  const int small_fd = open(small.c_str(), O_RDWR);
  const int zeros_fd = open(zeros.c_str(), O_RDWR);
  ASSERT_GE(small_fd, 0);
  ASSERT_GE(zeros_fd, 0);
  // In order: a number not expected to be open, no number, not a number, no "fd:" prefix, a file
  // of 13 bytes, and a file of full size without the magic. OpenDisplay must succeed for each by
  // making its own segment.
  const std::string names[] = {"fd:999",
                               "fd:",
                               "fd:x",
                               "/orvane",
                               "fd:" + std::to_string(small_fd),
                               "fd:" + std::to_string(zeros_fd)};
  for (const std::string& name : names) {
    env_.Set("ORVANE_DISPLAY", name.c_str());
    ASSERT_TRUE(OpenDisplay()) << name;
    EXPECT_TRUE(DisplayIsOwner()) << name;
    EXPECT_EQ(Display().magic, kDisplayMagic) << name;
    CloseDisplay();
  }
  close(small_fd);
  close(zeros_fd);
}

TEST_F(DisplayTest, ScriptThatCannotBeReadEndsAtTheFirstPoll) {
  env_.Set("ORVANE_INPUT", (dir_ + "/missing.txt").c_str());
  ASSERT_TRUE(OpenDisplay());
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The last
  // argument must match what is written to stderr.
  EXPECT_EXIT(ReadMouse(), ::testing::ExitedWithCode(kScriptExhaustedExit), "input script");
}

TEST_F(DisplayTest, EpochFromTheEnvironmentFixesTheDate) {
  const std::string script = dir_ + "/script.txt";
  std::ofstream(script) << "wait 1000\n";
  env_.Set("ORVANE_INPUT", script.c_str());
  env_.Set("ORVANE_EPOCH", "31536000");  // 1971-01-01 00:00:00
  ASSERT_TRUE(OpenDisplay());
  EXPECT_EQ(DateText(), "01-01-1971");
  EXPECT_EQ(TimeText(), "00:00:00");
}

// The picture with the pointer on top: (screen AND screen mask) XOR pointer
// mask, bit 15 leftmost, placed by the hot spot.
TEST_F(DisplayTest, FrameDrawsThePointerFromItsMasks) {
  OpenHeadlessDisplayForTest();
  DisplaySegment& segment = Display();
  for (auto& row : segment.pixels)
    std::fill(std::begin(row), std::end(row), uint8_t{6});
  // Rows 0 to 4 each try one combination of mask bits over colour 6; the other rows stay
  // transparent. Row 0, for example, gives (6 AND 0) XOR 15 = 15, which is white.
  uint16_t screen_mask[16], pointer_mask[16];
  std::fill(std::begin(screen_mask), std::end(screen_mask), uint16_t{0xFFFF});
  std::fill(std::begin(pointer_mask), std::end(pointer_mask), uint16_t{0});
  screen_mask[0] = 0x0000, pointer_mask[0] = 0xFFFF;  // white
  screen_mask[1] = 0xFFFF, pointer_mask[1] = 0x0000;  // transparent
  screen_mask[2] = 0xFFFF, pointer_mask[2] = 0xFFFF;  // inverted
  screen_mask[3] = 0x0000, pointer_mask[3] = 0x0000;  // black
  screen_mask[4] = 0xFFFF, pointer_mask[4] = 0x8000;  // leftmost pixel only
  ResetMouse();
  SetPointerShapeMasks(screen_mask, pointer_mask, 2, 1);
  LockDisplay();
  PlaceMouse(100, 100);
  UnlockDisplay();
  std::vector<uint32_t> frame(kScreenWidth * kScreenHeight);
  // Captures the frame by reference, so the same lambda reads the new pixels after each
  // ComposeFrame.
  auto at = [&](int x, int y) { return frame[y * kScreenWidth + x]; };
  const uint32_t brown = 0xFFAA5500, white = 0xFFFFFFFF, black = 0xFF000000,
                 light_blue = 0xFF5555FF;

  ComposeFrame(segment, frame.data());  // hidden after a reset
  EXPECT_EQ(at(98, 99), brown);

  ShowPointer();
  ComposeFrame(segment, frame.data());
  EXPECT_EQ(at(98, 99), white);  // row 0 starts at (100 - 2, 100 - 1)
  // The last of the 16 columns: 98 + 15 = 113.
  EXPECT_EQ(at(113, 99), white);
  EXPECT_EQ(at(114, 99), brown);  // right of the 16 columns
  EXPECT_EQ(at(97, 99), brown);
  EXPECT_EQ(at(105, 100), brown);
  EXPECT_EQ(at(105, 101), light_blue);  // 6 XOR 15 = 9
  EXPECT_EQ(at(105, 102), black);
  // 0x8000 sets only bit 15, so column 98 is inverted and column 99 keeps the background.
  EXPECT_EQ(at(98, 103), light_blue);
  EXPECT_EQ(at(99, 103), brown);
  EXPECT_EQ(segment.pixels[99][98], 6) << "the pointer never enters the surface";

  // At the corner the shape is cut off by the screen's edge.
  LockDisplay();
  // With the hot spot at (2, 1) the shape starts at (637, 478), leaving 3 of its 16 columns and 2
  // of its 16 rows on a 640 by 480 screen.
  PlaceMouse(639, 479);
  UnlockDisplay();
  ComposeFrame(segment, frame.data());
  EXPECT_EQ(at(637, 478), white);
}

// The window path on SDL's dummy video driver: opening, presenting, closing.
TEST_F(DisplayTest, WindowOpensPresentsAndCloses) {
  env_.Set("ORVANE_VIDEO", nullptr);
  // Any non-empty text will do: it makes a screen seem present, while SDL's dummy driver does not
  // connect to it.
  env_.Set("DISPLAY", ":orvane-test");
  env_.Set("SDL_VIDEODRIVER", "dummy");
  env_.Set("ORVANE_SCALE", "1");
  ASSERT_TRUE(OpenDisplay());
  EXPECT_EQ(DisplayVideoKind(), VideoKind::kWindow);
  EXPECT_TRUE(DisplayIsOwner());
  EXPECT_EQ(Display().owner_has_window, 1);
  Display().pixels[0][0] = 15;
  Display().change_count.fetch_add(1);
  ShowPointer();
  PumpDisplay();
  PumpDisplayFor(0.02);
  EXPECT_EQ(ReadKey(), "");
  CloseDisplay();
  EXPECT_FALSE(DisplayIsOpen());
}

// The window on SDL's dummy video driver, at scale 1.
class WindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    env_.Set("ORVANE_VIDEO", nullptr);
    env_.Set("DISPLAY", ":orvane-test");
    env_.Set("SDL_VIDEODRIVER", "dummy");
    env_.Set("ORVANE_SCALE", "1");
    ASSERT_TRUE(OpenDisplay());
    sdl_ = LoadSdlLibrary();
    ASSERT_NE(sdl_, nullptr);
  }
  void PushButton(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(sdl_->SDL_PushEvent(&event), 1);
  }
  const SdlLibrary* sdl_ = nullptr;
};

// A press and its release that the window handles in one go still reach
// the program as a press and then a release.
TEST_F(WindowTest, AQuickClickInTheWindowIsNotLost) {
  ReadMouse();
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 465);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 465);
  PumpDisplay();
  const MouseState press = ReadMouse();
  EXPECT_EQ(press.buttons, 1);
  EXPECT_EQ(press.x, 20);
  EXPECT_EQ(press.y, 465);
  EXPECT_EQ(ReadMouse().buttons, 0);
}

// After the window is resized, a click lands where the picture shows it:
// 900 x 700 holds the picture at scale 1, centred at (130, 110); 500 x 400
// holds it at 500 x 375, from (0, 12).
TEST_F(WindowTest, AClickLandsOnThePictureAfterAResize) {
  struct Case {
    int width, height, window_x, window_y, x, y;
  };
  for (const Case c :
       {Case{900, 700, 130 + 30, 110 + 464, 30, 464}, Case{900, 700, 10, 10, 0, 0},
        Case{500, 400, 250, 12 + 187, 320, 239}, Case{1280, 960, 61, 929, 30, 464}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SetWindowSizeForTest(c.width, c.height);
    ReadMouse();
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.window_x, c.window_y);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.window_x, c.window_y);
    PumpDisplay();
    const MouseState press = ReadMouse();
    EXPECT_EQ(press.buttons, 1);
    EXPECT_EQ(press.x, c.x);
    EXPECT_EQ(press.y, c.y);
    EXPECT_EQ(ReadMouse().buttons, 0);
  }
}

// Keys carry the shift keys held with them, so that Shift+Del and Ctrl+Ins
// can be told from Del and Ins.
TEST_F(WindowTest, KeysCarryTheShiftFlagsOfThePress) {
  auto push_key = [&](SDL_Keycode key, uint16_t mods) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mods;
    ASSERT_EQ(sdl_->SDL_PushEvent(&event), 1);
  };
  push_key(SDLK_DELETE, KMOD_LSHIFT);
  push_key(SDLK_INSERT, KMOD_RCTRL);
  push_key(SDLK_INSERT, KMOD_RSHIFT);
  push_key(SDLK_DELETE, KMOD_NONE);
  PumpDisplay();
  const std::string del("\0S", 2), ins("\0R", 2);
  EXPECT_EQ(ReadKey(), del);
  EXPECT_EQ(KeyShiftFlags(), key_flag::kLeftShift);
  EXPECT_EQ(ReadKey(), ins);
  EXPECT_EQ(KeyShiftFlags(), key_flag::kCtrl);
  EXPECT_EQ(ReadKey(), ins);
  EXPECT_EQ(KeyShiftFlags(), key_flag::kRightShift);
  EXPECT_EQ(ReadKey(), del);
  EXPECT_EQ(KeyShiftFlags(), 0);
  EXPECT_EQ(ReadKey(), "");
  EXPECT_EQ(KeyShiftFlags(), 0);
}

// Alt+Enter switches between the window and full screen and is no key for
// the program; Enter alone is.
TEST_F(WindowTest, AltEnterSwitchesToFullScreenAndBack) {
  auto press = [&](uint16_t mods) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.keysym.mod = mods;
    ASSERT_EQ(sdl_->SDL_PushEvent(&event), 1);
    PumpDisplay();
  };
  EXPECT_FALSE(WindowIsFullScreen());
  press(KMOD_LALT);
  EXPECT_TRUE(WindowIsFullScreen());
  EXPECT_EQ(ReadKey(), "");
  press(KMOD_RALT);
  EXPECT_FALSE(WindowIsFullScreen());
  EXPECT_EQ(ReadKey(), "");
  press(KMOD_NONE);
  EXPECT_FALSE(WindowIsFullScreen());
  EXPECT_EQ(ReadKey(), "\r");
}

// Run only by OwnerSharesTheHostClipboardWithItsChildren, in a child process.
TEST(DisplayChild, DISABLED_UsesTheOwnersClipboard) {
  ASSERT_TRUE(OpenDisplay());
  ASSERT_FALSE(DisplayIsOwner());
  EXPECT_EQ(DisplayVideoKind(), VideoKind::kWindow);
  EXPECT_EQ(GetClipboardText(), "h\x82llo");  // the host's text, in code page 437
  SetClipboardText("caf\x82 \x9C");
}

TEST_F(WindowTest, OwnerSharesTheHostClipboardWithItsChildren) {
  SetHostClipboardText("h\x82llo");  // as if another host program had copied it
  char* host = sdl_->SDL_GetClipboardText();
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host, "h\xC3\xA9llo");
  sdl_->SDL_free(host);
  const std::string handoff = DisplayHandoffName();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ORVANE_DISPLAY", handoff.c_str(), 1);
    execl("/proc/self/exe", "display_test", "--gtest_also_run_disabled_tests",
          "--gtest_filter=DisplayChild.DISABLED_UsesTheOwnersClipboard",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_TRUE(AwaitChild(child, status));  // serves the child's requests meanwhile
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(HostClipboardText(), "caf\x82 \x9C");
}

// Run only by AWaitingProgramIsWokenByInput, in a child process: it waits
// far longer than the test lets pass unless input wakes it.
TEST(DisplayChild, DISABLED_WaitsForInput) {
  ASSERT_TRUE(OpenDisplay());
  const uint32_t seen = std::stoul(std::getenv("SEEN_SEQUENCE"));
  const auto start = std::chrono::steady_clock::now();
  WaitForInput(seen, 60 * 1000000);
  // Woken, not ended by the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(Display().input_sequence.load(), seen);
  EXPECT_EQ(Display().mouse_buttons, 1);
}

TEST_F(DisplayTest, AWaitingProgramIsWokenByInput) {
  ASSERT_TRUE(OpenDisplay());
  const std::string handoff = DisplayHandoffName();
  const std::string seen = std::to_string(Display().input_sequence.load());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ORVANE_DISPLAY", handoff.c_str(), 1);
    setenv("SEEN_SEQUENCE", seen.c_str(), 1);
    execl("/proc/self/exe", "display_test", "--gtest_also_run_disabled_tests",
          "--gtest_filter=DisplayChild.DISABLED_WaitsForInput", static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(200000);  // the child is asleep by now (if not, it does not wait at all)
  LockDisplay();
  NoteButtons(1, 5, 5);
  UnlockDisplay();
  WakeInputWaiters();
  // Within the test's time limit only if the wake-up reached it.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Run only by ToneOfAChildIsPlayedByTheOwner, in a child process.
TEST(DisplayChild, DISABLED_AsksForATone) {
  ASSERT_TRUE(OpenDisplay());
  ASSERT_FALSE(DisplayIsOwner());
  Tone(440, 0.05);
}

TEST_F(WindowTest, ToneOfAChildIsPlayedByTheOwner) {
  env_.Set("SDL_AUDIODRIVER", "dummy");
  const std::string handoff = DisplayHandoffName();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ORVANE_DISPLAY", handoff.c_str(), 1);
    execl("/proc/self/exe", "display_test", "--gtest_also_run_disabled_tests",
          "--gtest_filter=DisplayChild.DISABLED_AsksForATone", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_TRUE(AwaitChild(child, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Display().tone_sequence, 1u);
  EXPECT_EQ(Display().tone_hz, 440);
  EXPECT_EQ(Display().tone_ms, 50);
}

}  // namespace
