// Mouse driver, keyboard and clock over a headless display.
#include "platform/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/script.h"

namespace {

// Every test starts with a headless display and with input and mouse reset. script_ stays empty
// until a script is written, which tells TearDown whether there is a file to remove.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenHeadlessDisplayForTest();
    ResetInputForTest();
    ResetMouse();
  }
  void TearDown() override {
    CloseDisplay();
    if (!script_.empty()) std::filesystem::remove(script_);
  }
  void StartScriptText(const std::string& text, int64_t epoch_s) {
    char pattern[] = "/tmp/ov-input-XXXXXX";
    // mkstemp creates the file to reserve its name; the descriptor is closed and the text is
    // written through a stream, which is closed before StartScript gets the path.
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    script_ = pattern;
    std::ofstream(script_) << text;
    ASSERT_TRUE(StartScript(script_, epoch_s));
  }
  // A script that only waits, so that the clock is virtual.
  void StartIdleScript(int64_t epoch_s) { StartScriptText("wait 100000\n", epoch_s); }
  std::string script_;
};

TEST_F(InputTest, PointerCounterShowsOnlyAtZero) {
  DisplaySegment& segment = Display();
  EXPECT_EQ(segment.pointer_count, -1);  // hidden after a reset
  ShowPointer();
  EXPECT_EQ(segment.pointer_count, 0);
  ShowPointer();  // showing a shown pointer keeps the counter at 0
  EXPECT_EQ(segment.pointer_count, 0);
  // From 0 the two hides lead to -2, so the first show reaches only -1 and the pointer stays
  // hidden.
  HidePointer();
  HidePointer();
  ShowPointer();
  EXPECT_EQ(segment.pointer_count, -1);  // two hides need two shows
  ShowPointer();
  EXPECT_EQ(segment.pointer_count, 0);
  ResetMouse();
  EXPECT_EQ(segment.pointer_count, -1);
}

TEST_F(InputTest, RangeConfinesThePointer) {
  DisplaySegment& segment = Display();
  // PlaceMouse, NoteButtons and PushKey are called with the display lock held; SetMouseRange and
  // the read functions are called without it.
  LockDisplay();
  PlaceMouse(320, 240);
  UnlockDisplay();
  SetMouseRange(100, 200, 50, 60);
  MouseState state = ReadMouse();
  EXPECT_EQ(state.x, 200);
  EXPECT_EQ(state.y, 60);
  // Reversed and off-screen bounds.
  SetMouseRange(700, 600, -20, 10);
  // 700 and 600 are swapped and the upper one is cut to 639; -20 becomes 0. The pointer at 200, 60
  // moves to the nearest allowed point, 600, 10.
  state = ReadMouse();
  EXPECT_EQ(segment.range_x1, 600);
  EXPECT_EQ(segment.range_x2, 639);
  EXPECT_EQ(segment.range_y1, 0);
  EXPECT_EQ(state.x, 600);
  EXPECT_EQ(state.y, 10);
  // Moving the pointer: range to one point, then back.
  SetMouseRange(300, 300, 200, 200);
  SetMouseRange(0, 639, 0, 479);
  // Widening the range again leaves the pointer where the one-point range had forced it.
  state = ReadMouse();
  EXPECT_EQ(state.x, 300);
  EXPECT_EQ(state.y, 200);
}

TEST_F(InputTest, ScriptMovesStayInsideTheRange) {
  StartScriptText("move 5 470\nwait 1000\n", 0);
  SetMouseRange(10, 100, 10, 100);
  // The script asks for 5, 470, which the range turns into 10, 100.
  const MouseState state = ReadMouse();
  EXPECT_EQ(state.x, 10);
  EXPECT_EQ(state.y, 100);
}

TEST_F(InputTest, HeadlessWithoutScriptHasNoInput) {
  EXPECT_EQ(ReadKey(), "");
  EXPECT_EQ(WaitKey(), "");  // returns at once instead of hanging
  EXPECT_EQ(ReadMouse().buttons, 0);
}

// The window saw a press and its release (and a right click) before the
// program read the mouse again: each is still returned, where it happened.
TEST_F(InputTest, PressesAndReleasesBetweenTwoReadsAreEachReturned) {
  ReadMouse();
  LockDisplay();
  NoteButtons(1, 20, 465);
  PlaceMouse(30, 300);
  NoteButtons(0, 30, 300);
  NoteButtons(2, 31, 301);
  NoteButtons(0, 31, 301);
  PlaceMouse(40, 40);
  UnlockDisplay();
  // The four button changes keep their own positions whatever PlaceMouse did in between. The fifth
  // read finds none left and gives the current pointer.
  const MouseState expected[] = {
      {1, 20, 465}, {0, 30, 300}, {2, 31, 301}, {0, 31, 301}, {0, 40, 40}};
  for (const MouseState& want : expected) {
    const MouseState got = ReadMouse();
    EXPECT_EQ(got.buttons, want.buttons);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
  }
}

TEST_F(InputTest, AFullButtonQueueKeepsTheNewestTransitions) {
  LockDisplay();
  const int count = kButtonQueueSize + 5;
  for (int i = 0; i < count; ++i)
    NoteButtons(i % 2 == 0 ? 1 : 0, i, 0);
  UnlockDisplay();
  // The x value carries the index of each change. With five more than the queue holds, indexes 0
  // to 4 are lost and the first one read is 5.
  for (int i = count - kButtonQueueSize; i < count; ++i) {
    const MouseState got = ReadMouse();
    EXPECT_EQ(got.x, i);
    EXPECT_EQ(got.buttons, i % 2 == 0 ? 1 : 0);
  }
  EXPECT_EQ(ReadMouse().buttons, (count - 1) % 2 == 0 ? 1 : 0);  // the state as it is now
}

TEST_F(InputTest, KeyQueueKeepsOrderAndDropsWhenFull) {
  LockDisplay();
  EXPECT_TRUE(PushKey("a"));
  // The length is given because the key text starts with a NUL, which would end a C string at
  // once.
  EXPECT_TRUE(PushKey(std::string("\0H", 2)));
  // Starts at 2 because two keys are already queued, so this loop fills the queue exactly.
  for (int i = 2; i < kKeyQueueSize; ++i)
    EXPECT_TRUE(PushKey("x"));
  EXPECT_FALSE(PushKey("y"));
  EXPECT_FALSE(PushKey(""));
  UnlockDisplay();
  EXPECT_EQ(ReadKey(), "a");
  EXPECT_EQ(ReadKey(), std::string("\0H", 2));
  EXPECT_EQ(WaitKey(), "x");
}

TEST_F(InputTest, SettingDateAndTimeShiftsOnlyTheVirtualClock) {
  StartIdleScript(946684800);  // 2000-01-01 00:00:00
  // Single digits are accepted on input, but the text comes back padded to two. Setting the date
  // keeps the time, and setting the time keeps the date.
  EXPECT_TRUE(SetDateText("3-5-1999"));
  EXPECT_EQ(DateText(), "03-05-1999");
  EXPECT_EQ(TimeText(), "00:00:00");
  EXPECT_TRUE(SetTimeText("7:05:09"));
  EXPECT_EQ(TimeText(), "07:05:09");
  EXPECT_EQ(DateText(), "03-05-1999");
  // Seconds may be left out and then count as 0.
  EXPECT_TRUE(SetTimeText("23:30"));
  EXPECT_EQ(TimeText(), "23:30:00");
  EXPECT_TRUE(SetDateText("02-29-2000"));
  EXPECT_EQ(DateText(), "02-29-2000");
  EXPECT_EQ(TimeText(), "23:30:00");
}

TEST_F(InputTest, MalformedDateOrTimeIsRefusedAndChangesNothing) {
  StartIdleScript(946684800);
  // Besides wrong shapes, this covers February 29 in a year that is not a leap year, and the years
  // 1979 and 2100, both out of range.
  for (const char* date :
       {"", "13-01-1999", "0-10-1999", "02-30-1999", "2-29-1999", "1-1-99", "01-01-1999x",
        "01/01/1999", "01-01-2100", "01-01-1979", "1--1999", "123-1-1999"}) {
    EXPECT_FALSE(SetDateText(date)) << date;
  }
  for (const char* time :
       {"", "24:00:00", "12:60", "12:00:60", "7", "7:", "07:00:00 ", "-1:00:00", "123:00"}) {
    EXPECT_FALSE(SetTimeText(time)) << time;
  }
  // A zero offset shows that no refused text was applied even in part.
  EXPECT_EQ(Display().clock_offset_s, 0);
  EXPECT_EQ(DateText(), "01-01-2000");
}

TEST_F(InputTest, HostClockGivesWellFormedTexts) {
  const std::string date = DateText();
  const std::string time = TimeText();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  // The host clock keeps running, so only the range can be checked; 86400 itself would already be
  // the next midnight.
  const double seconds = SecondsSinceMidnight();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
}

}  // namespace
