// Where the picture goes in a window of any size, and where the pointer
// lands on it.
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include "platform/display.h"

namespace {

struct FitCase {
  int window_width, window_height;
  PictureRect expected;
};

TEST(FitPicture, LargestWholeScaleCentredOrTheLargestBelowOne) {
  const FitCase cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}},  // a pixel short of 2: scale 1, centred
      {1300, 1000, {10, 20, 1280, 960}},  // scale 2 with a black rim
      {2000, 970, {360, 5, 1280, 960}},   // the height decides
      {1920, 1080, {320, 60, 1280, 960}},
      {1000, 700, {180, 110, 640, 480}},
      {320, 240, {0, 0, 320, 240}},   // below 1: half size
      {480, 300, {40, 0, 400, 300}},  // below 1, the height decides
      {600, 100, {233, 0, 133, 100}},
      {100, 600, {0, 262, 100, 75}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) {
    const PictureRect got = FitPicture(c.window_width, c.window_height);
    EXPECT_EQ(got.x, c.expected.x) << c.window_width << "x" << c.window_height;
    EXPECT_EQ(got.y, c.expected.y) << c.window_width << "x" << c.window_height;
    EXPECT_EQ(got.width, c.expected.width) << c.window_width << "x" << c.window_height;
    EXPECT_EQ(got.height, c.expected.height) << c.window_width << "x" << c.window_height;
  }
}

struct MapCase {
  int window_width, window_height;
  int window_x, window_y;
  int x, y;
};

TEST(FitPicture, ThePointerLandsOnThePictureAsDrawn) {
  const MapCase cases[] = {
      {1280, 960, 20, 945, 10, 472},   // the Start button at scale 2
      {1000, 700, 205, 690, 25, 479},  // resized: scale 1 centred, clamped at the bottom
      {1000, 700, 190, 580, 10, 470},
      {1000, 700, 10, 10, 0, 0},  // on the black rim: the nearest edge
      {1000, 700, 990, 10, 639, 0},
      {1300, 1000, 10, 20, 0, 0},  // the picture's first pixel
      {1300, 1000, 11, 21, 0, 0},
      {1300, 1000, 12, 22, 1, 1},
      {1300, 1000, 1289, 979, 639, 479},  // its last
      {320, 240, 160, 120, 320, 240},     // half size: every other pixel
      {320, 240, 319, 239, 638, 478},
      {480, 300, 40, 0, 0, 0},
      {480, 300, 439, 299, 638, 478},
  };
  for (const MapCase& c : cases) {
    int x = -1, y = -1;
    WindowToSurface(FitPicture(c.window_width, c.window_height), c.window_x, c.window_y, x, y);
    EXPECT_EQ(x, c.x) << c.window_width << "x" << c.window_height << " at " << c.window_x << ","
                      << c.window_y;
    EXPECT_EQ(y, c.y) << c.window_width << "x" << c.window_height << " at " << c.window_x << ","
                      << c.window_y;
  }
}

}  // namespace
