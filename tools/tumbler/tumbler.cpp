/*
 * Flips the picture on the screen in place, with the screen's own pixels as the only copy.
 * RunTumbler checks that a display answers, notes the pointer position and repeats TumblerPass
 * until its callback reports input.
 */
#include "tools/tumbler/tumbler.h"

#include <cstdio>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

constexpr int kRight = kScreenWidth - 1;
constexpr int kBottom = kScreenHeight - 1;

}  // namespace

void SwapPixels(int x1, int y1, int x2, int y2) {
  const int first = ReadPixel(x1, y1);
  const int second = ReadPixel(x2, y2);
  SetPixel(x1, y1, second);
  SetPixel(x2, y2, first);
}

void TurnRow(int y) {
  // The full width is needed because the partners lie in another row: for y = 0, x = 0 swaps (0,
  // 0) with (639, 479), and x = 639 swaps (639, 0) with (0, 479).
  for (int x = 0; x <= kRight; ++x)
    SwapPixels(x, y, kRight - x, kBottom - y);
}

void MirrorColumn(int x) {
  for (int y = 0; y <= kBottom; ++y)
    SwapPixels(x, y, kRight - x, y);
}

bool InputEndsSaver(const TumblerStart& start) {
  const MouseState mouse = ReadMouse();
  if (mouse.buttons != 0 || mouse.x != start.x || mouse.y != start.y) return true;
  return !ReadKey().empty();
}

bool TumblerPass(bool (*ends)(const TumblerStart&), const TumblerStart& start) {
  for (int y = 0; y < kTumblerRows; ++y) {
    TurnRow(y);
    if (ends(start)) return false;
  }
  for (int x = 0; x < kTumblerColumns; ++x) {
    MirrorColumn(x);
    if (ends(start)) return false;
  }
  return true;
}

int RunTumbler() {
  // The shell's display is already in the graphics mode: its picture stays.
  if (!SetGraphicsMode()) {
    std::puts("This program requires Orvane.");
    return 0;
  }
  SetPixel(0, 0, 0);
  // The 0 just written must read back, otherwise there is no picture to work on.
  if (ReadPixel(0, 0) != 0) {
    std::puts("This program requires Orvane.");
    return 0;
  }
  const MouseState mouse = ReadMouse();
  const TumblerStart start{mouse.x, mouse.y};
  while (TumblerPass(&InputEndsSaver, start)) {
  }
  return 0;
}
