#include "tools/tumbler/tumbler.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

// A picture in which every pixel differs from its mirror images: the colour
// follows x and y in different ways.
int PatternColour(int x, int y) {
  return (x * 7 + y * 3 + (x * y) / 5) % 16;
}

void DrawPattern() {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      SetPixel(x, y, PatternColour(x, y));
}

// Every pixel compared with what the pattern has at where(x, y).
template <typename Where>
int PixelsDifferingFrom(Where where) {
  int differing = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      auto [px, py] = where(x, y);
      if (ReadPixel(x, y) != PatternColour(px, py)) ++differing;
    }
  return differing;
}

struct CheckCounter {
  int calls = 0;
  int stop_after = -1;  // -1: never stop
};
CheckCounter g_counter;

bool CountedCheck(const TumblerStart&) {
  ++g_counter.calls;
  return g_counter.calls == g_counter.stop_after;
}

class Tumbler : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenHeadlessDisplayForTest();
    ResetScreenState();
    ResetInputForTest();
    ASSERT_TRUE(SetGraphicsMode());
    DrawPattern();
    g_counter = CheckCounter{};
  }
  void TearDown() override { CloseDisplay(); }
};

TEST_F(Tumbler, APassLeavesThePictureUpsideDownAndTheNextRestoresIt) {
  EXPECT_TRUE(TumblerPass(&CountedCheck, {}));
  // Input is looked at after every row of phase 1 and every column of phase 2.
  EXPECT_EQ(g_counter.calls, kTumblerRows + kTumblerColumns);
  EXPECT_EQ(PixelsDifferingFrom([](int x, int y) { return std::array{x, 479 - y}; }), 0);
  EXPECT_TRUE(TumblerPass(&CountedCheck, {}));
  EXPECT_EQ(PixelsDifferingFrom([](int x, int y) { return std::array{x, y}; }), 0);
}

TEST_F(Tumbler, PhaseOneTurnsThePictureByHalfATurn) {
  g_counter.stop_after = kTumblerRows;
  EXPECT_FALSE(TumblerPass(&CountedCheck, {}));
  EXPECT_EQ(PixelsDifferingFrom([](int x, int y) { return std::array{639 - x, 479 - y}; }), 0);
}

TEST_F(Tumbler, StoppingMidwayLeavesThePictureAsFarAsItGot) {
  // Ten rows of phase 1: rows 0-9 and 470-479 are turned, the rest is not.
  g_counter.stop_after = 10;
  EXPECT_FALSE(TumblerPass(&CountedCheck, {}));
  EXPECT_EQ(PixelsDifferingFrom([](int x, int y) {
              const bool turned = y < 10 || y > 469;
              return turned ? std::array{639 - x, 479 - y} : std::array{x, y};
            }),
            0);
  // Then ten columns of phase 2 after a whole phase 1.
  DrawPattern();
  g_counter = CheckCounter{0, kTumblerRows + 10};
  EXPECT_FALSE(TumblerPass(&CountedCheck, {}));
  EXPECT_EQ(PixelsDifferingFrom([](int x, int y) {
              const bool mirrored = x < 10 || x > 629;
              return std::array{mirrored ? x : 639 - x, 479 - y};
            }),
            0);
}

// The input state a check finds, written as the window or a script would.
void SetInput(int x, int y, int buttons) {
  LockDisplay();
  Display().mouse_x = x;
  Display().mouse_y = y;
  Display().mouse_buttons = buttons;
  UnlockDisplay();
}

TEST_F(Tumbler, WhatEndsTheSaver) {
  const TumblerStart start{200, 100};
  SetInput(200, 100, 0);
  EXPECT_FALSE(InputEndsSaver(start));
  // The pointer moved away and back before the check: not input.
  SetInput(300, 300, 0);
  SetInput(200, 100, 0);
  EXPECT_FALSE(InputEndsSaver(start));
  SetInput(201, 100, 0);
  EXPECT_TRUE(InputEndsSaver(start));
  SetInput(200, 99, 0);
  EXPECT_TRUE(InputEndsSaver(start));
  SetInput(200, 100, 2);
  EXPECT_TRUE(InputEndsSaver(start));
  SetInput(200, 100, 0);
  LockDisplay();
  PushKey("a");
  UnlockDisplay();
  EXPECT_TRUE(InputEndsSaver(start));
  // The key was taken from the keyboard.
  EXPECT_EQ(QueuedKeyCount(), 0);
  EXPECT_FALSE(InputEndsSaver(start));
}

}  // namespace
