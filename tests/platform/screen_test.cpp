/*
 * Drives the drawing, image-block, text-cell and scrolling calls of the screen module on a
 * headless display, then checks the results in the shared pixel array, the cell codes and
 * g_screen. Calls write to the buffer that Display() returns and move the pen or text cursor in
 * g_screen, so the order of calls inside a test matters: many tests place the pen with SetPixel
 * before calling Draw, or reset the clip before reading results. Expected pictures are mostly
 * built as sets of points. Where a fast routine needs stronger proof, the tests compare it with a
 * slower equivalent: one SetPixel per pixel, a per-step line routine, or a bit-by-bit block
 * decoder.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace {

using Point = std::pair<int, int>;

// Puts every test on the same footing: headless display, default screen state, graphics mode. The
// display is opened first because the later steps work on it. A failed ASSERT in SetUp makes the
// test body be skipped, so no test runs in the wrong mode.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenHeadlessDisplayForTest();
    ResetScreenState();
    ASSERT_TRUE(SetGraphicsMode());
  }
};

// Every pixel that is not colour 0.
std::set<Point> LitPixels() {
  std::set<Point> lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The array is indexed row first, but points are stored as x,y. Keep the swap here so that
      // the tests can write points in the same order as the drawing calls.
      if (Display().pixels[y][x] != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// Reads the pixel array directly over the whole screen, so a clip that is still set doesn't change
// the count.
int CountColour(int colour) {
  int count = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      count += Display().pixels[y][x] == colour;
  }
  return count;
}

// Fills the screen with a repeatable picture: std::mt19937 gives the same sequence for the same
// seed, so two calls with one seed produce identical backgrounds. The mask keeps values to the 16
// colours. Writing the array directly leaves the pen alone and ignores the clip.
void FillRandom(uint32_t seed) {
  std::mt19937 random(seed);
  for (auto& row : Display().pixels) {
    for (auto& pixel : row)
      pixel = uint8_t(random() & 15);
  }
}

// Both corners are included, so Span(100, 100, 103, 100) holds four points. Corners must be given
// in ascending order; a reversed pair gives an empty set.
std::set<Point> Span(int x1, int y1, int x2, int y2) {
  std::set<Point> points;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      points.insert({x, y});
  }
  return points;
}

// ---- drawing language ----

struct DrawCase {
  const char* text;
  // The result expected from Draw. When it is false, the pixels and pen below are still checked,
  // and they describe what was done before the bad command.
  bool ok;
  std::set<Point> lit;  // exactly these pixels, in colour 15 unless the text sets one
  // Where the pen must end, whether or not the text was accepted.
  Point pen;
};

// Inherits the fixture's SetUp, which runs again for each case, so no case sees the pixels or pen
// of the one before.
class DrawLanguageTest : public ScreenTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawLanguageTest, DrawsExactlyThePixelsAndLeavesThePen) {
  const DrawCase& c = GetParam();
  // Draw has to run before the two checks below, which read the screen and pen it leaves.
  EXPECT_EQ(Draw(c.text), c.ok);
  EXPECT_EQ(LitPixels(), c.lit);
  EXPECT_EQ(Point(g_screen.pen_x, g_screen.pen_y), c.pen);
}

// Moves light both ends, so R3 from x = 100 gives the four pixels 100 to 103. The S number counts
// quarters: S8 R2 covers 2 * 8 / 4 = 4 pixels, and S2 R4 covers 2. A sign before the x of M makes
// the move relative, and turns apply to it too: under A2, M+2,1 becomes -2,-1 and ends at 98,99.
// Three nested X commands are accepted and nine are refused.
INSTANTIATE_TEST_SUITE_P(
    Screen, DrawLanguageTest,
    ::testing::Values(
        DrawCase{"BM100,100 R3", true, Span(100, 100, 103, 100), {103, 100}},
        DrawCase{"BM100,100 U2", true, Span(100, 98, 100, 100), {100, 98}},
        DrawCase{"BM100,100 L2", true, Span(98, 100, 100, 100), {98, 100}},
        DrawCase{"BM100,100 D2", true, Span(100, 100, 100, 102), {100, 102}},
        DrawCase{"bm100,100 e2", true, {{100, 100}, {101, 99}, {102, 98}}, {102, 98}},
        DrawCase{"BM10,10;F2;G2",
                 true,
                 {{10, 10}, {11, 11}, {12, 12}, {11, 13}, {10, 14}},
                 {10, 14}},
        DrawCase{"BM10,10 H2", true, {{10, 10}, {9, 9}, {8, 8}}, {8, 8}},
        DrawCase{"BM5,5 R", true, Span(5, 5, 6, 5), {6, 5}},  // default 1
        DrawCase{"BM0,0 M3,3", true, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {3, 3}},
        DrawCase{"BM50,50 M+2,-2", true, {{50, 50}, {51, 49}, {52, 48}}, {52, 48}},
        DrawCase{"BM50,50 M-3,0", true, Span(47, 50, 50, 50), {47, 50}},
        DrawCase{"BM50,50 M 4 , 50", true, Span(4, 50, 50, 50), {4, 50}},
        DrawCase{"BM20,20 BR5 R1", true, Span(25, 20, 26, 20), {26, 20}},
        DrawCase{"BM20,20 NR3 D2", true,
                 [] {
                   // N returns the pen to 20,20 after the R3, so both strokes share that corner. A
                   // set keeps it once, which leaves 4 + 3 - 1 = 6 points.
                   auto s = Span(20, 20, 23, 20);
                   s.merge(Span(20, 20, 20, 22));
                   return s;
                 }(),
                 {20, 22}},
        DrawCase{"BM20,20 NBR3 R1", true, Span(20, 20, 21, 20), {21, 20}},
        // Quarter turns counter-clockwise: right becomes up, left, down.
        DrawCase{"BM100,100 A1 R3", true, Span(100, 97, 100, 100), {100, 97}},
        DrawCase{"BM100,100 A2 R3", true, Span(97, 100, 100, 100), {97, 100}},
        DrawCase{"BM100,100 A3 R3", true, Span(100, 100, 100, 103), {100, 103}},
        DrawCase{"BM100,100 A1 U2", true, Span(98, 100, 100, 100), {98, 100}},
        DrawCase{"BM100,100 A2 M+2,1", true, {{100, 100}, {99, 100}, {98, 99}}, {98, 99}},
        DrawCase{"BM100,100 A1 R2 A0 R2", true,
                 [] {
                   // A turn lasts until the next one: under A1 the first R2 goes up to 100,98,
                   // then A0 restores the direction and the second goes right to 102,98.
                   auto s = Span(100, 98, 100, 100);
                   s.merge(Span(100, 98, 102, 98));
                   return s;
                 }(),
                 {102, 98}},
        DrawCase{"BM10,10 TA90 R2", true, Span(10, 8, 10, 10), {10, 8}},
        DrawCase{"BM10,10 TA-90 R2", true, Span(10, 10, 10, 12), {10, 12}},
        DrawCase{"BM10,10 S8 R2", true, Span(10, 10, 14, 10), {14, 10}},
        DrawCase{"BM10,10 S2 R4", true, Span(10, 10, 12, 10), {12, 10}},
        DrawCase{"BM10,10 X\"R2D2\" R1", true,
                 [] {
                   // The pen carries over from the quoted sub-text to the text after it: 12,10
                   // after R2, 12,12 after D2, then R1 ends at 13,12.
                   auto s = Span(10, 10, 12, 10);
                   s.merge(Span(12, 10, 12, 12));
                   s.merge(Span(12, 12, 13, 12));
                   return s;
                 }(),
                 {13, 12}},
        DrawCase{"BM10,10 XR2;D1", true,
                 [] {
                   // An X without quotes also works: R2 reaches 12,10 and D1 continues down from
                   // there to 12,11.
                   auto s = Span(10, 10, 12, 10);
                   s.merge(Span(12, 10, 12, 11));
                   return s;
                 }(),
                 {12, 11}},
        DrawCase{"BM10,10 XXXR1", true, Span(10, 10, 11, 10), {11, 10}},
        DrawCase{"BM10,10 XXXXXXXXXR1", false, {}, {10, 10}},  // sub-texts nested too deep
        // Malformed and oversized commands stop where they are.
        DrawCase{"BM10,10 R2 Q R2", false, Span(10, 10, 12, 10), {12, 10}},
        DrawCase{"BM10,10 R2 M5 R2", false, Span(10, 10, 12, 10), {12, 10}},
        DrawCase{"BM10,10 M+,3", false, {}, {10, 10}},
        DrawCase{"BM10,10 R20000", false, {}, {10, 10}},
        DrawCase{"BM10,10 R99999999999999999999", false, {}, {10, 10}},
        DrawCase{"BM10,10 C16 R1", false, {}, {10, 10}},
        DrawCase{"BM10,10 A4 R1", false, {}, {10, 10}},
        DrawCase{"BM10,10 TX R1", false, {}, {10, 10}},
        DrawCase{"BM10,10 X\"R1", false, {}, {10, 10}},
        DrawCase{"BM10,10 P3", false, {}, {10, 10}},
        DrawCase{"", true, {}, {0, 0}}));

// A prepared drawing does what its text does: the same pixels, pen, result.
TEST_P(DrawLanguageTest, PreparedDrawingDoesWhatItsTextDoes) {
  // Runs over the same case table as the test above. The prepared form is held to the table's
  // fixed answers, so an error common to both forms can't pass as agreement.
  const DrawCase& c = GetParam();
  const Drawing drawing = PrepareDrawing(c.text);
  EXPECT_EQ(Draw(drawing), c.ok);
  EXPECT_EQ(LitPixels(), c.lit);
  EXPECT_EQ(Point(g_screen.pen_x, g_screen.pen_y), c.pen);
}

// What a text leaves behind: every pixel and the whole drawing state.
struct DrawOutcome {
  // Row by row from the top left, kScreenWidth values to a row.
  std::vector<uint8_t> pixels;
  ScreenState state;
  bool ok = false;
};

// Takes any callable that returns the drawing's result, so the text and the prepared form go
// through identical steps. The background and the state are both set before the call and copied
// out after it, which makes two outcomes comparable whatever ran earlier.
template <typename Drawer>
DrawOutcome DrawFrom(const ScreenState& start, Drawer draw) {
  // The seed must stay the same for all calls: painting depends on the pixels already there, so
  // different backgrounds would give different pictures for the same drawing.
  FillRandom(7);
  // Replaces the whole state, including the clip, the turns and the pen colour.
  g_screen = start;
  DrawOutcome outcome;
  outcome.ok = draw();
  // The rows lie one after another in memory, so a single range from the first pixel covers the
  // screen.
  outcome.pixels.assign(&Display().pixels[0][0],
                        &Display().pixels[0][0] + kScreenWidth * kScreenHeight);
  outcome.state = g_screen;
  return outcome;
}

// Guards against a prepared drawing that fixes the pen, turn, scale, colour or clip at the time it
// is prepared. Each text is prepared once and then drawn from three different states, so those
// values have to be looked up when it is drawn. Drawing it several times also shows that use
// doesn't wear it out.
TEST_F(ScreenTest, PreparedDrawingsMatchTheirTextsFromAnyStartingState) {
  // The list mixes turns, scales, painting, sub-texts, moves far off the screen and texts that
  // fail part way. The failing ones check that both forms stop at the same command with the same
  // pen and pixels.
  const char* const texts[] = {
      "r5 d5 l5 u5",
      "B C5 R3 D2",          // B holds across a colour change to the next move
      "N C2 E4 F4 NBL2 G1",  // so does N
      "TA45 R10 TA-135 R7 A0 R2",
      "S0 R4 S12 D3 S255 L1 S4",
      "C3 R8 D8 L8 U8 BF2 P9,3",
      "X\"R2 C7 D2\" XR1;D1 M+3,-4 M200,100",
      "A3 M-5,+5 A1 M+5,5",
      "r1 g2 Q r5",  // stops at Q
      "c4 r2 x\"r1 q\" r9",
      "bm-50,-50 m700,500 bm639,0 g600",
  };
  // Members not set below keep their defaults. The first state changes just the pen. The second
  // adds a quarter turn, a turn in degrees, a scale and a colour, close to the left edge and the
  // bottom. The third combines a 30 degree turn with a small clip around the pen, so that longer
  // strokes get cut.
  ScreenState starts[3];
  starts[0].pen_x = 300, starts[0].pen_y = 200;
  starts[1].pen_x = 5, starts[1].pen_y = 470, starts[1].turn_quarters = 1,
  starts[1].turn_degrees = 90, starts[1].scale_quarters = 7, starts[1].pen_colour = 11;
  starts[2].pen_x = 320, starts[2].pen_y = 240, starts[2].turn_degrees = 30,
  starts[2].clip_x1 = 300, starts[2].clip_y1 = 220, starts[2].clip_x2 = 340,
  starts[2].clip_y2 = 250;
  for (const char* text : texts) {
    // Prepared once, copied and moved before use: it owns what it needs.
    Drawing prepared = PrepareDrawing(std::string(text));
    // The temporary string used for preparing is already destroyed here, so a drawing that kept a
    // pointer into the text would now read freed memory.
    const Drawing copy = prepared;
    const Drawing moved = std::move(prepared);
    for (const ScreenState& start : starts) {
      SCOPED_TRACE(std::string(text) + " from " + std::to_string(start.pen_x) + "," +
                   std::to_string(start.pen_y));
      // Drawn again for each starting state, because the expected picture depends on it.
      const DrawOutcome from_text = DrawFrom(start, [&] { return Draw(text); });
      for (const Drawing* drawing : {&copy, &moved}) {
        const DrawOutcome from_drawing = DrawFrom(start, [&] { return Draw(*drawing); });
        EXPECT_EQ(from_drawing.ok, from_text.ok);
        EXPECT_TRUE(from_drawing.pixels == from_text.pixels);
        EXPECT_EQ(from_drawing.state.pen_x, from_text.state.pen_x);
        EXPECT_EQ(from_drawing.state.pen_y, from_text.state.pen_y);
        EXPECT_EQ(from_drawing.state.pen_colour, from_text.state.pen_colour);
        EXPECT_EQ(from_drawing.state.turn_quarters, from_text.state.turn_quarters);
        EXPECT_EQ(from_drawing.state.turn_degrees, from_text.state.turn_degrees);
        EXPECT_EQ(from_drawing.state.scale_quarters, from_text.state.scale_quarters);
      }
    }
  }
}

// Draws each row twice from the same background and pen: first with one SetPixel for each colour,
// which gives the expected result, then with a single SetPixelRow. Pixels, pen position and pen
// colour must all agree.
TEST_F(ScreenTest, PixelRowsSetWhatSetPixelSetsOneByOne) {
  struct RowCase {
    int x, y;
    // A negative entry leaves its pixel alone and doesn't move the pen, which is why the element
    // type is signed.
    std::vector<int8_t> colours;
    // Inclusive corners, passed to SetClip as they are.
    int clip_x1, clip_y1, clip_x2, clip_y2;
  } cases[] = {
      {10, 20, {1, 2, -1, 3, 15}, 0, 0, 639, 479},
      {10, 20, {4, -1, -1}, 0, 0, 639, 479},  // the pen ends on the last pixel set
      {10, 20, {-1, -1}, 0, 0, 639, 479},     // nothing set: the pen stays
      {630, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0, 0, 639, 479},
      {-4, 5, {1, 2, 3, 4, 5, 6}, 0, 0, 639, 479},
      {95, 100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 98, 90, 101, 110},
      {95, 89, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 98, 90, 101, 110},
      {10, 480, {7, 7}, 0, 0, 639, 479},
      {10, -1, {7, 7}, 0, 0, 639, 479},
      {INT_MAX - 2, 7, {1, 2, 3, 4, 5}, 0, 0, 639, 479},  // pixels past INT_MAX are left out
      {INT_MIN, INT_MIN, {3}, 0, 0, 639, 479},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    SetClip(c.clip_x1, c.clip_y1, c.clip_x2, c.clip_y2);
    FillRandom(3);
    // Values that no case would produce by drawing, so a row that sets nothing can be seen to
    // leave the pen at 1,2 with colour 9.
    g_screen.pen_x = 1, g_screen.pen_y = 2, g_screen.pen_colour = 9;
    for (size_t i = 0; i < c.colours.size(); ++i) {
      // Added in 64 bits because the int sum would overflow for the start INT_MAX - 2. There,
      // entries 0 to 2 reach up to INT_MAX, and entries 3 and 4 are skipped by the test below.
      const int64_t px = int64_t(c.x) + int64_t(i);
      // SetPixel is called even for pixels outside the clip, since the pen moves there all the
      // same. With x = 95, ten colours and a clip from 98 to 101, four pixels change but the pen
      // ends at 104.
      if (c.colours[i] >= 0 && px <= INT_MAX) SetPixel(int(px), c.y, c.colours[i]);
    }
    const std::vector<uint8_t> expected(&Display().pixels[0][0],
                                        &Display().pixels[0][0] + kScreenWidth * kScreenHeight);
    // Copied now because the second run overwrites g_screen.
    const ScreenState expected_state = g_screen;
    FillRandom(3);
    g_screen.pen_x = 1, g_screen.pen_y = 2, g_screen.pen_colour = 9;
    SetPixelRow(c.x, c.y, c.colours);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), &Display().pixels[0][0]));
    EXPECT_EQ(g_screen.pen_x, expected_state.pen_x);
    EXPECT_EQ(g_screen.pen_y, expected_state.pen_y);
    EXPECT_EQ(g_screen.pen_colour, expected_state.pen_colour);
    ResetClip();
  }
}

TEST_F(ScreenTest, DrawColourCommandSetsThePenColour) {
  // The second stroke starts on 12,10 and recolours it, so the check for colour 4 reads 11,10,
  // which only the first stroke touches.
  EXPECT_TRUE(Draw("BM10,10 C4 R2 c9 d1"));
  EXPECT_EQ(ReadPixel(11, 10), 4);
  EXPECT_EQ(ReadPixel(12, 11), 9);
  EXPECT_EQ(g_screen.pen_colour, 9);
}

TEST_F(ScreenTest, DrawStartsFromThePenThatSetPixelLeft) {
  SetPixel(30, 40, 0);  // moves the pen without changing the screen
  EXPECT_TRUE(LitPixels().empty());
  EXPECT_TRUE(Draw("C2 R1"));
  EXPECT_EQ(LitPixels(), Span(30, 40, 31, 40));
}

TEST_F(ScreenTest, DrawFarOffTheScreenIsCutNotWrapped) {
  // The first two moves run far to the right of column 639, so just their starting pixel shows.
  // The relative move then takes the pen to x = -5, and R10 brings it back to x = 5, lighting
  // columns 0 to 5.
  EXPECT_TRUE(Draw("BM639,0 R10000 R10000 BM0,479 BM-5,+0 R10"));
  EXPECT_EQ(LitPixels(), [] {
    auto s = Span(639, 0, 639, 0);
    s.merge(Span(0, 479, 5, 479));
    return s;
  }());
}

TEST_F(ScreenTest, PaintFillsUpToTheBorderColour) {
  // The outline from 10 to 20 has 4 * 10 = 40 pixels and encloses columns and rows 11 to 19, which
  // is 9 * 9 = 81 pixels to fill.
  DrawBox(10, 10, 20, 20, 4);
  // Painting starts at the pen. Setting a pixel that is already 0 moves the pen inside the box
  // without changing the picture.
  SetPixel(15, 15, 0);
  EXPECT_TRUE(Draw("P2,4"));
  EXPECT_EQ(CountColour(2), 9 * 9);
  EXPECT_EQ(ReadPixel(11, 11), 2);
  EXPECT_EQ(ReadPixel(19, 19), 2);
  EXPECT_EQ(ReadPixel(10, 15), 4);
  EXPECT_EQ(ReadPixel(21, 15), 0);
  EXPECT_EQ(CountColour(4), 40);
}

TEST_F(ScreenTest, PaintPassesThroughPixelsOfOtherColoursInside) {
  DrawBox(10, 10, 20, 20, 4);
  FillBox(12, 12, 14, 14, 2);  // already the fill colour
  // Neither block has the border colour 4, so neither may stop the fill. The 9 pixels already in
  // colour 2 and the 4 in colour 7 all belong to the 81 counted at the end.
  FillBox(16, 16, 17, 17, 7);
  SetPixel(11, 11, 0);
  EXPECT_TRUE(Draw("P2,4"));
  EXPECT_EQ(CountColour(2), 81);
}

TEST_F(ScreenTest, PaintStopsAtTheClipAndOnTheBorder) {
  // No pixel has the border colour 15 here, so the clip alone holds the fill to its 10 by 5
  // pixels.
  SetClip(100, 100, 109, 104);
  SetPixel(105, 102, 0);
  EXPECT_TRUE(Draw("P3,15"));
  ResetClip();
  EXPECT_EQ(LitPixels(), Span(100, 100, 109, 104));

  FillBox(0, 0, 639, 479, 0);
  FillBox(50, 50, 60, 60, 5);
  // Rewrites a pixel with its own colour, just to put the pen on the border colour.
  SetPixel(55, 55, 5);
  EXPECT_TRUE(Draw("P1,5"));  // starting on the border fills nothing
  EXPECT_EQ(CountColour(1), 0);
}

// ---- lines ----

TEST_F(ScreenTest, LineStyleBitsFromTheTopSayWhichPixelsAreDrawn) {
  // Lines of 32 pixels run through the 16 style bits twice, so the checks also cover the return to
  // the top bit. The dotted style draws steps 0 and 1 of every four; 0xF000 draws the first four
  // of every sixteen.
  DrawLine(0, 0, 31, 0, 15, kDottedLine);
  DrawLine(0, 10, 0, 41, 15, 0xF000);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(ReadPixel(i, 0), i % 4 < 2 ? 15 : 0) << i;
    EXPECT_EQ(ReadPixel(0, 10 + i), i % 16 < 4 ? 15 : 0) << i;
  }
}

TEST_F(ScreenTest, LineStyleCountsFromTheFirstPointEvenWhenCut) {
  // Only the top bit is set, so steps 0 and 16 are drawn: x = 31 and x = 31 - 16 = 15.
  DrawLine(31, 5, 0, 5, 15, 0x8000);  // drawn right to left
  EXPECT_EQ(LitPixels(), (std::set<Point>{{31, 5}, {15, 5}}));
  FillBox(0, 0, 639, 479, 0);
  // If counting began at the screen's edge, x = 0 and 16 would light up instead.
  DrawLine(-10, 7, 20, 7, 15, 0x8000);  // steps 0 and 16 at x = -10 and 6
  EXPECT_EQ(LitPixels(), (std::set<Point>{{6, 7}}));
}

TEST_F(ScreenTest, LinesWithHugeEndPointsAreCutNotWrapped) {
  DrawLine(-1000000, 240, 1000000, 240, 5);
  EXPECT_EQ(LitPixels(), Span(0, 240, 639, 240));
  FillBox(0, 0, 639, 479, 0);
  // The difference between these end points is 2^32 - 1, which doesn't fit in an int. The line
  // runs along x = y, so it crosses the screen from 0,0 to 479,479.
  DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 5);
  std::set<Point> diagonal;
  for (int i = 0; i < kScreenHeight; ++i)
    diagonal.insert({i, i});
  EXPECT_EQ(LitPixels(), diagonal);
}

TEST_F(ScreenTest, SlopedLineHitsBothEnds) {
  DrawLine(0, 0, 9, 3, 6);
  EXPECT_EQ(ReadPixel(0, 0), 6);
  EXPECT_EQ(ReadPixel(9, 3), 6);
  EXPECT_EQ(LitPixels().size(), 10u);  // one pixel for each column
}

// The line every fast path must reproduce, pixel for pixel: step i along the
// longer axis (x when both are equally long) lands on the nearest pixel of
// the other axis, round(i * minor / steps) with halves up, and is kept when
// it lies inside the clip rectangle and style bit 15 - (i mod 16) is set.
// Written the slow way on purpose: a division and a clip test per step.
using Surface = std::vector<uint8_t>;

// Draws on the given surface, not on the display, but takes the clip from g_screen, so it has to
// be called while the clip under test is still set. The surface must hold kScreenWidth *
// kScreenHeight pixels. Coordinates are 64 bits wide so that the difference of any two int values
// is exact.
void ReferenceLine(Surface& surface, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour,
                   uint16_t style) {
  // Twice the product of two int differences can reach about 2^65, which is too big for 64 bits.
  // The 128-bit type is a compiler extension, and __extension__ keeps pedantic warnings quiet.
  __extension__ typedef __int128 Wide;
  // The clip may reach past the screen or lie wholly outside it, so it is first cut to the screen;
  // otherwise the write below could land outside the surface.
  const int64_t cx1 = std::max(g_screen.clip_x1, 0), cy1 = std::max(g_screen.clip_y1, 0);
  const int64_t cx2 = std::min(g_screen.clip_x2, kScreenWidth - 1);
  const int64_t cy2 = std::min(g_screen.clip_y2, kScreenHeight - 1);
  // Nothing is left to draw on when the clip misses the screen: a clip starting at column 700
  // gives cx1 = 700 against cx2 = 639.
  if (cx1 > cx2 || cy1 > cy2) return;
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t major_start = x_major ? x1 : y1, minor_start = x_major ? y1 : x1;
  const int64_t major_delta = x_major ? dx : dy, minor_delta = x_major ? dy : dx;
  const int64_t steps = std::llabs(major_delta), sign = major_delta < 0 ? -1 : 1;
  const int64_t lo = x_major ? cx1 : cy1, hi = x_major ? cx2 : cy2;
  // Limits the loop to steps whose longer-axis position lies in the clip; otherwise a line across
  // the int range would take some four billion steps. For x from 700 down to -50 on the full
  // screen, first is 700 - 639 = 61 and last is min(700, 750) = 700. A line that misses the range
  // gets first > last, and the loop doesn't run.
  const int64_t first = std::max<int64_t>(sign > 0 ? lo - major_start : major_start - hi, 0);
  const int64_t last = std::min(sign > 0 ? hi - major_start : major_start - lo, steps);
  for (int64_t i = first; i <= last; ++i) {
    // Uses i, which counts from the line's own start and not from first, so cutting a line doesn't
    // shift its pattern.
    if (((style >> (15 - (i & 15))) & 1) == 0) continue;
    int64_t minor = minor_start;
    // A line of one point has no steps, and the division below would be by zero.
    if (steps != 0) {
      // Computes floor((2 * i * minor + steps) / (2 * steps)), which is rounding with halves up.
      // From 0,0 to 2,1 at step 1, a = 2 + 2 = 4 and b = 4, so y = 1. From 2,1 back to 0,0, a = -2
      // + 2 = 0, so y stays 1, and both directions pass through 1,1.
      const Wide a = Wide(2) * i * minor_delta + steps, b = Wide(2) * steps;
      Wide q = a / b;
      // Integer division cuts towards zero, but a floor is needed for negative values. With i = 3,
      // a minor delta of -3 and 4 steps, a = -14 and b = 8: the quotient -1 has to become -2, the
      // nearest whole number to -2.25.
      if (a % b != 0 && a < 0) --q;
      minor += int64_t(q);
    }
    const int64_t x = x_major ? major_start + sign * i : minor;
    const int64_t y = x_major ? minor : major_start + sign * i;
    // The longer axis is already within range through first and last; this test does its work on
    // the other axis.
    if (x < cx1 || x > cx2 || y < cy1 || y > cy2) continue;
    surface[size_t(y * kScreenWidth + x)] = uint8_t(colour & 15);
  }
}

// Since four zeros mean the whole screen, a clip of just the pixel 0,0 can't be expressed here.
// The random test steers around that value.
struct LineCase {
  int x1, y1, x2, y2;
  uint16_t style;
  int clip_x1, clip_y1, clip_x2, clip_y2;  // screen-wide when all are 0
};

// Draws the case on a patterned screen and reports where DrawLine and the
// reference first differ; empty when they agree on every pixel.
std::string CompareWithReference(const LineCase& c, int colour) {
  if (c.clip_x1 == 0 && c.clip_y1 == 0 && c.clip_x2 == 0 && c.clip_y2 == 0) {
    ResetClip();
  } else {
    SetClip(c.clip_x1, c.clip_y1, c.clip_x2, c.clip_y2);
  }
  uint8_t* pixels = &Display().pixels[0][0];
  const size_t size = size_t(kScreenWidth) * kScreenHeight;
  // Built on the first call and shared by all later ones, since thousands of cases use it. Values
  // run through 0, 1 and 2 along each row, so a stray write changes the background in most places
  // whatever its colour.
  static const Surface pattern = [size] {
    Surface p(size);
    for (size_t i = 0; i < size; ++i)
      p[i] = uint8_t((i * 7 + i / kScreenWidth) % 3);
    return p;
  }();
  std::memcpy(pixels, pattern.data(), size);
  Surface expected = pattern;
  // Both routines have to run between setting the clip and resetting it, because both depend on
  // it.
  ReferenceLine(expected, c.x1, c.y1, c.x2, c.y2, colour, c.style);
  DrawLine(c.x1, c.y1, c.x2, c.y2, colour, c.style);
  ResetClip();
  // The whole screen is compared in one go, and the slower search below runs just to name the
  // first differing pixel.
  if (std::memcmp(expected.data(), pixels, size) == 0) return {};
  for (size_t i = 0; i < size; ++i) {
    if (expected[i] != pixels[i]) {
      return "pixel " + std::to_string(i % kScreenWidth) + "," + std::to_string(i / kScreenWidth) +
             " is " + std::to_string(pixels[i]) + ", the reference has " +
             std::to_string(expected[i]);
    }
  }
  return {};
}

std::string Describe(const LineCase& c) {
  // The style is printed in decimal, so 0x8001 shows up as 32769.
  return "line " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " +
         std::to_string(c.x2) + "," + std::to_string(c.y2) + " style " + std::to_string(c.style) +
         " clip " + std::to_string(c.clip_x1) + "," + std::to_string(c.clip_y1) + "-" +
         std::to_string(c.clip_x2) + "," + std::to_string(c.clip_y2);
}

TEST_F(ScreenTest, LinesMatchThePerPixelReferenceInEdgeCases) {
  // Each row holds the end points, the style and the clip. As an example of the halves, 0,0 to 2,1
  // under a clip of row 0 reaches y = 0.5 at step 1, which rounds to row 1, so 0,0 is the only
  // pixel drawn. Going the other way under a clip of row 1, steps 0 and 1 both stay, at 2,1 and
  // 1,1.
  const LineCase cases[] = {
      // Horizontal, vertical and single points, both ways, solid and styled.
      {10, 20, 300, 20, kSolidLine, 0, 0, 0, 0},
      {300, 20, 10, 20, kSolidLine, 0, 0, 0, 0},
      {300, 20, 10, 20, kDottedLine, 0, 0, 0, 0},
      {40, 5, 40, 470, kSolidLine, 0, 0, 0, 0},
      {40, 470, 40, 5, 0x8001, 0, 0, 0, 0},
      {7, 9, 7, 9, kSolidLine, 0, 0, 0, 0},
      {7, 9, 7, 9, 0x7FFF, 0, 0, 0, 0},  // step 0 reads the top bit
      {639, 479, 639, 479, kSolidLine, 0, 0, 0, 0},
      {640, 479, 640, 479, kSolidLine, 0, 0, 0, 0},
      // Past the screen's edges, and wholly off it.
      {-50, 100, 700, 100, kSolidLine, 0, 0, 0, 0},
      {700, 100, -50, 100, 0x1234, 0, 0, 0, 0},
      {-50, -1, 700, -1, kSolidLine, 0, 0, 0, 0},
      {100, -30, 100, 500, kDottedLine, 0, 0, 0, 0},
      {-10, -10, -1, -1, kSolidLine, 0, 0, 0, 0},
      {640, 0, 900, 479, kSolidLine, 0, 0, 0, 0},
      {INT_MIN, 240, INT_MAX, 240, kSolidLine, 0, 0, 0, 0},
      {320, INT_MIN, 320, INT_MAX, 0xF0F0, 0, 0, 0, 0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, kSolidLine, 0, 0, 0, 0},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, kSolidLine, 0, 0, 0, 0},
      {INT_MIN, 0, INT_MAX, 1, kSolidLine, 0, 0, 0, 0},
      {INT_MIN, 100, INT_MAX, 379, 0xAAAA, 0, 0, 0, 0},
      {0, INT_MIN, 1, INT_MAX, kSolidLine, 0, 0, 0, 0},
      {-1000000, -999999, 1000000, 1000001, kSolidLine, 0, 0, 0, 0},
      // Diagonals and odd slopes, every direction; halves of a step.
      {0, 0, 479, 479, kSolidLine, 0, 0, 0, 0},
      {479, 0, 0, 479, kSolidLine, 0, 0, 0, 0},
      {0, 0, 9, 3, kSolidLine, 0, 0, 0, 0},
      {9, 3, 0, 0, kSolidLine, 0, 0, 0, 0},
      {0, 0, 2, 1, kSolidLine, 0, 0, 0, 0},
      {2, 1, 0, 0, kSolidLine, 0, 0, 0, 0},
      {0, 0, 1, 2, kSolidLine, 0, 0, 0, 0},
      {1, 2, 0, 0, kSolidLine, 0, 0, 0, 0},
      {100, 100, 103, 107, kSolidLine, 0, 0, 0, 0},
      {103, 107, 100, 100, kSolidLine, 0, 0, 0, 0},
      {5, 400, 634, 3, 0xCCCC, 0, 0, 0, 0},
      {634, 3, 5, 400, kSolidLine, 0, 0, 0, 0},
      {0, 0, 639, 1, kSolidLine, 0, 0, 0, 0},
      {0, 1, 639, 0, kSolidLine, 0, 0, 0, 0},
      // Clip rectangles: cut at each side, one row, one column, one pixel,
      // and a line that passes beside the clip without entering it.
      {0, 125, 639, 125, kSolidLine, 100, 100, 200, 150},
      {150, 0, 150, 479, kSolidLine, 100, 100, 200, 150},
      {0, 0, 639, 479, kSolidLine, 100, 100, 200, 150},
      {639, 0, 0, 479, 0x5555, 100, 100, 200, 150},
      {90, 90, 210, 160, kSolidLine, 100, 100, 200, 150},
      {0, 50, 639, 50, kSolidLine, 0, 50, 639, 50},
      {300, 0, 300, 479, kSolidLine, 0, 50, 639, 50},
      {0, 0, 639, 100, kSolidLine, 0, 50, 639, 50},
      {0, 0, 100, 479, kSolidLine, 60, 0, 60, 479},
      {0, 0, 200, 200, kSolidLine, 120, 120, 120, 120},
      {0, 0, 200, 201, kSolidLine, 120, 120, 120, 120},
      {0, 10, 300, 200, kSolidLine, 0, 100, 50, 150},
      {10, 0, 200, 300, kSolidLine, 100, 0, 150, 50},
      // The last step before the line leaves the clip's row or column lands
      // exactly on a half: slopes 1/2 and 3/2 against one-row clips.
      {0, 0, 2, 1, kSolidLine, 0, 0, 639, 0},
      {2, 1, 0, 0, kSolidLine, 0, 1, 639, 1},
      {0, 1, 2, 0, kSolidLine, 0, 1, 639, 1},
      {10, 20, 14, 22, kSolidLine, 0, 20, 639, 20},
      {10, 22, 14, 20, kSolidLine, 0, 22, 639, 22},
      {20, 10, 22, 14, kSolidLine, 20, 0, 20, 479},
      {22, 10, 20, 14, kSolidLine, 22, 0, 22, 479},
      {50, 50, 56, 53, kSolidLine, 0, 51, 639, 51},
      {56, 53, 50, 50, kSolidLine, 0, 51, 639, 51},
      {0, 0, 639, 479, kSolidLine, 700, 10, 800, 20},  // clip wholly off the screen
      {-20, -20, 660, 500, kSolidLine, -100, -100, 1000, 1000},
  };
  for (const LineCase& c : cases) {
    // Colour 12 isn't in the background pattern, so every pixel drawn or missed by mistake shows.
    EXPECT_EQ(CompareWithReference(c, 12), "") << Describe(c);
  }
}

TEST_F(ScreenTest, LinesMatchThePerPixelReferenceForRandomLinesAndClips) {
  // A fixed seed makes a failure come back in the next run of the same build.
  std::mt19937 random(20261224);
  // End points near the screen, a little past it, far past it, and at the
  // ends of the int range.
  const auto coordinate = [&](int span) {
    // Five values in eight fall to the default, from 40 before the screen to 39 past its last
    // pixel, so most lines touch the screen while the others exercise the cut.
    switch (random() % 8) {
      case 0:
        return int(random() % 2000) - 1000;
      case 1:
        return int(random() % 200000) - 100000;
      case 2:
        // The offset is at most 999 and points inwards, so neither sum overflows.
        return random() % 2 == 0 ? INT_MIN + int(random() % 1000) : INT_MAX - int(random() % 1000);
      default:
        return int(random() % uint32_t(span + 80)) - 40;
    }
  };
  const auto style = [&] {
    switch (random() % 4) {
      case 0:
        return kSolidLine;
      case 1:
        return kDottedLine;
      default:
        // Keeps the low 16 of the 32 random bits. The cast is needed too because a lambda with a
        // deduced result type must return the same type everywhere.
        return uint16_t(random());
    }
  };
  int failures = 0;
  // Stops after five failures, since one error in the line code tends to break many cases.
  for (int n = 0; n < 6000 && failures < 5; ++n) {
    // The clip starts as four zeros, so the cases that skip the clip block below use the whole
    // screen.
    LineCase c{};
    c.x1 = coordinate(kScreenWidth);
    c.y1 = coordinate(kScreenHeight);
    switch (random() % 4) {  // horizontal, vertical, short, or any
      case 0:
        c.x2 = coordinate(kScreenWidth);
        c.y2 = c.y1;
        break;
      case 1:
        c.x2 = c.x1;
        c.y2 = coordinate(kScreenHeight);
        break;
      // Each coordinate moves by -4 to 4, so the line has at most four steps.
      case 2:  // short lines, often a point, whose few steps meet the clip's sides
        // Widened and clamped: a start near the int range must not overflow.
        c.x2 =
            int(std::clamp<int64_t>(int64_t(c.x1) + int64_t(random() % 9) - 4, INT_MIN, INT_MAX));
        c.y2 =
            int(std::clamp<int64_t>(int64_t(c.y1) + int64_t(random() % 9) - 4, INT_MIN, INT_MAX));
        break;
      default: {
        c.x2 = coordinate(kScreenWidth);
        c.y2 = coordinate(kScreenHeight);
      }
    }
    c.style = style();
    // Two cases in three get a clip. Its corner may lie up to 30 pixels before the screen or some
    // way past its far edges.
    if (random() % 3 != 0) {
      c.clip_x1 = int(random() % 700) - 30;
      c.clip_y1 = int(random() % 540) - 30;
      // About half of the starts near the screen get a clip corner within three pixels of them,
      // which makes the line cross a clip side in its first steps. The bounds also keep starts
      // near the ends of the int range out of these additions.
      if (random() % 2 == 0 && c.x1 > -10 && c.x1 < 650 && c.y1 > -10 && c.y1 < 490) {
        c.clip_x1 = c.x1 + int(random() % 7) - 3;
        c.clip_y1 = c.y1 + int(random() % 7) - 3;
      }
      // The clip is either up to 300 columns wide or just 1 to 4, because narrow clips are where
      // rounding at the sides matters most. The end is never before the start.
      c.clip_x2 = c.clip_x1 + int(random() % (random() % 2 == 0 ? 300 : 4));
      c.clip_y2 = c.clip_y1 + int(random() % (random() % 2 == 0 ? 200 : 4));
      // Four zeros would be taken for the whole screen, so this one clip is widened to two
      // columns.
      if (c.clip_x1 == 0 && c.clip_y1 == 0 && c.clip_x2 == 0 && c.clip_y2 == 0) c.clip_x2 = 1;
    }
    // Colours 16 to 31 check that DrawLine keeps the low four bits of the colour, as the reference
    // does.
    const std::string difference = CompareWithReference(c, int(random() % 16) + 16);
    if (!difference.empty()) {
      ++failures;
      ADD_FAILURE() << Describe(c) << ": " << difference;
    }
  }
}

// Lines of the drawing language pass through the same cut: a figure that
// reaches past the clip draws what the reference does.
TEST_F(ScreenTest, DrawnFiguresMatchThePerPixelReferenceUnderAClip) {
  SetClip(95, 95, 160, 130);
  FillBox(0, 0, 639, 479, 0);
  // The reference lines are added to a copy taken before Draw runs, so both pictures grow from the
  // same start.
  Surface expected(&Display().pixels[0][0], &Display().pixels[0][0] + kScreenWidth * kScreenHeight);
  Draw("bm100,100 c5 r50 f20 d13 g7 l31 h9 m+3,-40 e11 u8 bm140,140 m95,60 m-900,2000");
  // The end points are the text's moves worked out by hand, each line starting where the one
  // before it ended: r50 from 100,100 ends at 150,100, then f20 at 170,120 and d13 at 170,133.
  ReferenceLine(expected, 100, 100, 150, 100, 5, kSolidLine);
  ReferenceLine(expected, 150, 100, 170, 120, 5, kSolidLine);
  ReferenceLine(expected, 170, 120, 170, 133, 5, kSolidLine);
  ReferenceLine(expected, 170, 133, 163, 140, 5, kSolidLine);
  ReferenceLine(expected, 163, 140, 132, 140, 5, kSolidLine);
  ReferenceLine(expected, 132, 140, 123, 131, 5, kSolidLine);
  ReferenceLine(expected, 123, 131, 126, 91, 5, kSolidLine);
  ReferenceLine(expected, 126, 91, 137, 80, 5, kSolidLine);
  ReferenceLine(expected, 137, 80, 137, 72, 5, kSolidLine);
  ReferenceLine(expected, 140, 140, 95, 60, 5, kSolidLine);
  ReferenceLine(expected, 95, 60, -900, 2000, 5, kSolidLine);
  // Comes after the last reference line, which still reads the clip from g_screen.
  ResetClip();
  EXPECT_EQ(std::memcmp(expected.data(), &Display().pixels[0][0], expected.size()), 0);
  // Two blank pictures would also match, so this makes sure that a good part of the figure lies
  // inside the clip.
  EXPECT_GT(CountColour(5), 100);
}

// ---- boxes, pixels, clipping ----

TEST_F(ScreenTest, BoxesHaveInclusiveCornersInAnyOrder) {
  // The first corner is the lower right one, so the box has to sort its corners before drawing.
  DrawBox(20, 15, 10, 10, 3);
  auto outline = Span(10, 10, 20, 10);
  outline.merge(Span(10, 15, 20, 15));
  outline.merge(Span(10, 10, 10, 15));
  outline.merge(Span(20, 10, 20, 15));
  EXPECT_EQ(LitPixels(), outline);
  FillBox(0, 0, 639, 479, 0);
  FillBox(5, 6, 3, 2, 17);  // colour taken modulo 16
  EXPECT_EQ(LitPixels(), Span(3, 2, 5, 6));
  EXPECT_EQ(ReadPixel(4, 4), 1);
}

TEST_F(ScreenTest, ClipCutsEveryEdge) {
  SetClip(100, 100, 200, 150);
  FillBox(0, 0, 639, 479, 9);
  DrawLine(0, 125, 639, 125, 4);
  DrawLine(150, 0, 150, 479, 4);
  SetPixel(99, 99, 12);
  ResetClip();
  // The clip covers columns 100 to 200 and rows 100 to 150, 101 by 51 pixels. The two lines
  // recolour part of the fill, so the two counts have to be added.
  EXPECT_EQ(CountColour(9) + CountColour(4), 101 * 51);
  const Point inside[] = {{100, 100}, {200, 100}, {100, 150}, {200, 150}, {100, 125}, {150, 100}};
  const Point outside[] = {{99, 120}, {201, 120}, {150, 99}, {150, 151}, {99, 125}, {99, 99}};
  for (Point p : inside)
    EXPECT_NE(ReadPixel(p.first, p.second), 0) << p.first << "," << p.second;
  for (Point p : outside)
    EXPECT_EQ(ReadPixel(p.first, p.second), 0) << p.first << "," << p.second;
  EXPECT_EQ(Point(g_screen.pen_x, g_screen.pen_y), Point(99, 99));  // the pen moves anyway
}

TEST_F(ScreenTest, OneRowClipStillDrawsThatRow) {
  SetClip(0, 50, 639, 50);
  FillBox(0, 0, 639, 479, 2);
  DrawLine(300, 0, 300, 479, 3);
  SetTextPosition(4, 1);
  PrintText("\xDB");  // the cell covers rows 48-63
  ResetClip();
  // The box, the line and the glyph each reach above and below row 50, so any pixel outside this
  // row means that one of them ignored the clip.
  auto row = Span(0, 50, 639, 50);
  EXPECT_EQ(LitPixels(), row);
  // Column 300 is far from the text cell, which covers columns 0 to 7, so the line's colour is
  // still there.
  EXPECT_EQ(ReadPixel(300, 50), 3);
  EXPECT_EQ(ReadPixel(3, 50), 7);
}

TEST_F(ScreenTest, ShapesPastTheEdgeAreCutNotWrapped) {
  FillBox(630, 0, 650, 1, 2);
  DrawBox(-5, 470, 10, 490, 3);
  EXPECT_EQ(LitPixels(), [] {
    auto s = Span(630, 0, 639, 1);
    s.merge(Span(10, 470, 10, 479));  // only the right edge lies on the screen
    // The top edge starts at x = -5 and shows from column 0 on. The left edge at -5 and the bottom
    // edge at 490 are off the screen.
    s.merge(Span(0, 470, 10, 470));
    return s;
  }());
  DrawBox(-5, -5, 644, 484, 4);  // every edge off the screen
  EXPECT_EQ(CountColour(4), 0);
}

TEST_F(ScreenTest, ClipWhollyOffTheScreenDrawsNothing) {
  // Columns 700 to 800 share nothing with the screen, so both the fill and the clear have an empty
  // area to work on.
  SetClip(700, 10, 800, 20);
  FillBox(0, 0, 639, 479, 5);
  ClearScreen();
  ResetClip();
  EXPECT_TRUE(LitPixels().empty());
}

TEST_F(ScreenTest, ReadPixelOffTheScreenIsZero) {
  FillBox(0, 0, 639, 479, 7);
  // Tests the first position outside on three sides; the last check shows that 639,479 still
  // counts as inside.
  EXPECT_EQ(ReadPixel(-1, 0), 0);
  EXPECT_EQ(ReadPixel(640, 0), 0);
  EXPECT_EQ(ReadPixel(0, 480), 0);
  EXPECT_EQ(ReadPixel(639, 479), 7);
}

TEST_F(ScreenTest, ClearScreenClearsOnlyTheClipWhenOneIsSet) {
  FillBox(0, 0, 639, 479, 6);
  SetClip(8, 16, 23, 47);
  ClearScreen();
  ResetClip();
  // Columns 8 to 23 and rows 16 to 47 are 16 by 32 pixels.
  EXPECT_EQ(CountColour(0), 16 * 32);
  EXPECT_EQ(ReadPixel(8, 16), 0);
  EXPECT_EQ(ReadPixel(7, 16), 6);
  // With the clip reset, the same call clears the whole screen.
  ClearScreen();
  EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight);
}

TEST_F(ScreenTest, DrawingBumpsTheChangeCount) {
  uint32_t before = Display().change_count.load();
  SetPixel(1, 1, 1);
  uint32_t after_pixel = Display().change_count.load();
  EXPECT_GT(after_pixel, before);
  // Commands of the drawing language must count as changes too, not just direct calls.
  Draw("R5");
  EXPECT_GT(Display().change_count.load(), after_pixel);
}

// ---- modes ----

TEST_F(ScreenTest, GraphicsModeClearsOnlyWhenComingFromTextMode) {
  // SetUp has already entered graphics mode, so the next call asks for the mode that is in force.
  FillBox(0, 0, 9, 9, 4);
  EXPECT_TRUE(SetGraphicsMode());
  EXPECT_EQ(ReadPixel(5, 5), 4);  // already in graphics mode: picture kept
  EXPECT_TRUE(InGraphicsMode());
  EXPECT_EQ(TextRows(), 30);

  SetTextMode();
  EXPECT_FALSE(InGraphicsMode());
  EXPECT_EQ(Display().mode, DisplayMode::kText);
  EXPECT_EQ(TextRows(), 25);
  // Filled after the switch to text mode, so a clear done by SetTextMode can't account for the 0
  // read at the end.
  FillBox(0, 0, 9, 9, 4);
  EXPECT_TRUE(SetGraphicsMode());
  EXPECT_EQ(Display().mode, DisplayMode::kGraphics);
  EXPECT_EQ(ReadPixel(5, 5), 0);
}

// ---- image blocks ----

TEST_F(ScreenTest, CapturedBlockHasThePlanarFileLayout) {
  // Column x gets colour x, so the first row shows a different mix of plane bits in each column.
  for (int x = 0; x < 10; ++x)
    SetPixel(x, 0, x);
  SetPixel(0, 1, 15);
  SetPixel(9, 1, 8);
  ImageBlock block = CaptureBlock(0, 0, 9, 1);
  // Sizes are stored low byte first. Each row holds four planes of two bytes, with the leftmost
  // pixel in the top bit. Plane 0 has a bit for each odd colour: columns 1, 3, 5 and 7 give 0x55,
  // and column 9 gives 0x40 in the second byte. In row 1, colour 15 sets the top bit in all four
  // planes, and colour 8 at column 9 adds 0x40 to plane 3 alone.
  const ImageBlock expected = {
      0x0A, 0x00, 0x02, 0x00,                          // width 10, height 2
      0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0,  // row 0: planes 0, 1, 2, 3
      0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x40,  // row 1
  };
  EXPECT_EQ(block, expected);
  // 4 header bytes + 2 rows * 4 planes * 2 bytes = 20. In the next check, 4 + 161 * 4 * 80 =
  // 51524.
  EXPECT_EQ(ImageBlockSize(10, 2), expected.size());
  EXPECT_EQ(ImageBlockSize(640, 161), 51524u);

  FillBox(0, 0, 639, 479, 0);
  EXPECT_TRUE(PutBlock(100, 200, expected));
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(ReadPixel(100 + x, 200), x);
  EXPECT_EQ(ReadPixel(100, 201), 15);
  EXPECT_EQ(ReadPixel(109, 201), 8);
  // Column 0 of the first row has colour 0, so that row lights nine pixels; the second lights two.
  EXPECT_EQ(LitPixels().size(), 9u + 2u);
}

TEST_F(ScreenTest, BandRoundTripsAndExclusiveOrTwiceRestores) {
  FillRandom(7);
  // Rows 100 to 260 make 161 full rows.
  ImageBlock band = CaptureBlock(0, 100, 639, 260);
  ASSERT_EQ(band.size(), 51524u);
  ImageBlock before = CaptureBlock(0, 0, 639, 479);

  EXPECT_TRUE(PutBlock(0, 300, band, PutMode::kExclusiveOr));
  // Without this check, a PutBlock that did nothing would pass the restore test below.
  EXPECT_NE(CaptureBlock(0, 0, 639, 479), before);
  EXPECT_TRUE(PutBlock(0, 300, band, PutMode::kExclusiveOr));
  EXPECT_EQ(CaptureBlock(0, 0, 639, 479), before);

  EXPECT_TRUE(PutBlock(0, 0, band));
  EXPECT_EQ(CaptureBlock(0, 0, 639, 160), band);
  EXPECT_TRUE(PutBlock(0, 0, band, PutMode::kExclusiveOr));  // a block on itself gives 0
  ImageBlock cleared = CaptureBlock(0, 0, 639, 160);
  // Starts after the four header bytes, which hold the size and aren't zero.
  for (size_t i = 4; i < cleared.size(); ++i)
    ASSERT_EQ(cleared[i], 0) << i;
}

// Every bit of a captured block matches the pixel it came from, and putting
// it elsewhere gives the same pixels, for starts and widths on and off the
// eight-pixel grid.
TEST_F(ScreenTest, BlocksMatchThePixelsAtAnyAlignment) {
  struct Case {
    int x, y, width, height, to_x, to_y;
  };
  // The cases cover starts inside a byte, widths that leave spare bits, captures past the left,
  // bottom and right edges, and targets cut by the screen. A 13 pixel block put at x = 629, for
  // example, would reach column 641 and loses its last two columns.
  const Case cases[] = {{0, 0, 1, 1, 3, 3},      {5, 2, 7, 3, 0, 100},    {3, 9, 8, 2, 13, 50},
                        {11, 4, 13, 5, 629, 40}, {11, 4, 13, 5, 633, 40}, {-3, 470, 100, 20, -5, 7},
                        {600, 7, 45, 4, 1, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    FillRandom(uint32_t(c.x * 31 + c.width));
    ImageBlock block = CaptureBlock(c.x, c.y, c.x + c.width - 1, c.y + c.height - 1);
    ASSERT_EQ(block.size(), ImageBlockSize(c.width, c.height));
    // Rounds up to whole bytes: a width of 13 takes 2 bytes for each plane and row.
    size_t row_bytes = size_t(c.width + 7) / 8;
    // Decodes the block independently of the code under test, by collecting one bit from each
    // plane. For width 13, pixel 10 of row 2 in plane 1 is in byte 4 + (2 * 4 + 1) * 2 + 1 = 23,
    // at bit 7 - 2 = 5.
    auto colour_in_block = [&](int i, int row) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        uint8_t byte = block[4 + (size_t(row) * 4 + size_t(plane)) * row_bytes + size_t(i / 8)];
        colour |= ((byte >> (7 - i % 8)) & 1) << plane;
      }
      return colour;
    };
    for (int row = 0; row < c.height; ++row) {
      for (int i = 0; i < c.width; ++i) {
        // Also holds for captures that begin off the screen, because both sides give 0 there.
        // ASSERT ends the test at the first mismatch, where EXPECT could report thousands.
        ASSERT_EQ(colour_in_block(i, row), ReadPixel(c.x + i, c.y + row)) << i << "," << row;
      }
      // The unused low bits of each row's last byte must be 0: positions 13 to 15 for a width of
      // 13.
      for (int i = c.width; i < int(row_bytes) * 8; ++i)
        ASSERT_EQ(colour_in_block(i, row), 0);
    }
    FillBox(0, 0, 639, 479, 0);
    ASSERT_TRUE(PutBlock(c.to_x, c.to_y, block));
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Maps each screen pixel back into the block. Walking the whole screen and not just the
        // block also catches pixels written outside it.
        int i = x - c.to_x, row = y - c.to_y;
        bool inside = i >= 0 && i < c.width && row >= 0 && row < c.height;
        ASSERT_EQ(ReadPixel(x, y), inside ? colour_in_block(i, row) : 0) << x << "," << y;
      }
    }
  }
}

TEST_F(ScreenTest, CaptureOffTheScreenReadsZero) {
  FillBox(0, 0, 639, 479, 15);
  ImageBlock block = CaptureBlock(-4, -2, 3, 1);  // 8 x 4, the last two rows half on screen
  ASSERT_EQ(block.size(), ImageBlockSize(8, 4));
  // These are the low bytes of the width and the height.
  EXPECT_EQ(block[0], 8);
  EXPECT_EQ(block[2], 4);
  for (size_t i = 4; i < 4 + 8; ++i)
    EXPECT_EQ(block[i], 0x00) << i;  // rows 0 and 1
  // The left four columns lie off the screen and read as 0; the right four have colour 15, which
  // sets their bits in all four planes.
  for (size_t i = 4 + 8; i < block.size(); ++i)
    EXPECT_EQ(block[i], 0x0F) << i;

  // Here the first four columns and rows are on the screen, so the set bits move to the high half
  // of the byte.
  ImageBlock corner = CaptureBlock(636, 476, 643, 483);
  for (int row = 0; row < 8; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(corner[size_t(4 + row * 4 + plane)], row < 4 ? 0xF0 : 0x00) << row;
    }
  }
}

TEST_F(ScreenTest, PutBlockIsCutAtTheEdgeAndTheClip) {
  FillBox(0, 0, 7, 3, 12);
  ImageBlock block = CaptureBlock(0, 0, 7, 3);
  FillBox(0, 0, 639, 479, 0);
  // The block is 8 by 4 pixels; from 636,478 only four columns and two rows fit.
  EXPECT_TRUE(PutBlock(636, 478, block));
  EXPECT_EQ(LitPixels(), Span(636, 478, 639, 479));
  FillBox(0, 0, 639, 479, 0);
  // Six columns and two rows fall off, so the block's last two columns and rows land at 0,0. The
  // source position has to move along with the cut.
  EXPECT_TRUE(PutBlock(-6, -2, block));
  EXPECT_EQ(LitPixels(), Span(0, 0, 1, 1));
  FillBox(0, 0, 639, 479, 0);
  // The clip removes the block's first two columns and leaves 102 to 107.
  SetClip(102, 0, 639, 479);
  EXPECT_TRUE(PutBlock(100, 10, block));
  ResetClip();
  EXPECT_EQ(LitPixels(), Span(102, 10, 107, 13));
}

TEST_F(ScreenTest, PutBlockRefusesABlockShorterThanItsHeader) {
  ImageBlock block = CaptureBlock(0, 0, 9, 1);
  // The header asks for 10 by 2 pixels, 20 bytes in all, and now 19 are left.
  block.pop_back();
  // A uniform background shows whether any part of a block was drawn before it was refused.
  FillBox(0, 0, 639, 479, 3);
  EXPECT_FALSE(PutBlock(0, 0, block));
  EXPECT_FALSE(PutBlock(0, 0, ImageBlock{0x0A, 0x00}));
  EXPECT_FALSE(PutBlock(0, 0, ImageBlock{}));
  EXPECT_EQ(CountColour(3), kScreenWidth * kScreenHeight);
  // Spare bytes after the planes (as in an item record's icon) are fine.
  ImageBlock spare = CaptureBlock(0, 0, 9, 1);
  // The filler is 0xFF so that spare bytes taken for pixels would show up.
  spare.resize(spare.size() + 2, 0xFF);
  FillBox(0, 0, 639, 479, 0);
  EXPECT_TRUE(PutBlock(0, 0, spare));
  EXPECT_EQ(ReadPixel(0, 0), 3);
  EXPECT_EQ(ReadPixel(10, 0), 0);
}

// ---- text cells ----

TEST_F(ScreenTest, PrintDrawsGlyphsInTheTextColourOnBlack) {
  // Colour 1 tells the black background of a printed cell from pixels that weren't touched.
  FillBox(0, 0, 639, 479, 1);
  SetTextColour(14);
  // Rows and columns count from 1 and cells are 8 by 16 pixels, so row 2, column 3 starts at x =
  // 16, y = 16.
  SetTextPosition(2, 3);
  PrintText("\xDB \xB3");
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 24; ++x)
      EXPECT_EQ(ReadPixel(x, y), 14) << x << "," << y;  // full block
    for (int x = 24; x < 32; ++x)
      EXPECT_EQ(ReadPixel(x, y), 0) << x << "," << y;  // blank
  }
  // The vertical line: the same pixels lit in every one of its 16 rows.
  int first_row = 0;
  // Packs the cell's top row into eight bits, leftmost pixel highest. The exact shape isn't fixed,
  // only that it is neither empty nor full and repeats in each row.
  for (int x = 32; x < 40; ++x)
    first_row = first_row << 1 | (ReadPixel(x, 16) == 14);
  EXPECT_NE(first_row, 0);
  EXPECT_NE(first_row, 0xFF);
  for (int y = 17; y < 32; ++y) {
    int bits = 0;
    for (int x = 32; x < 40; ++x)
      bits = bits << 1 | (ReadPixel(x, y) == 14);
    EXPECT_EQ(bits, first_row) << y;
  }
  EXPECT_EQ(ReadPixel(15, 20), 1);  // neighbours untouched
  EXPECT_EQ(ReadPixel(40, 20), 1);
  EXPECT_EQ(ReadCell(2, 3), 0xDB);
  EXPECT_EQ(ReadCell(2, 4), ' ');
  EXPECT_EQ(ReadCell(2, 5), 0xB3);
  EXPECT_EQ(g_screen.text_column, 6);
}

TEST_F(ScreenTest, LettersHaveDistinctGlyphs) {
  SetTextColour(15);
  SetTextPosition(1, 1);
  PrintText("AB");
  ImageBlock a = CaptureBlock(0, 0, 7, 15);
  ImageBlock b = CaptureBlock(8, 0, 15, 15);
  EXPECT_NE(a, b);
  // Two different pictures could still include an empty one or a few dots, so a minimum of lit
  // pixels is asked for as well.
  EXPECT_GT(LitPixels().size(), 20u);
}

TEST_F(ScreenTest, PrintIsCutAtTheClipAndStillKeepsTheCodes) {
  SetClip(3, 0, 12, 479);
  PrintText("\xDB\xDB\xDB");
  ResetClip();
  // The three full blocks would cover columns 0 to 23; the clip leaves 3 to 12. The third cell
  // starts at column 16 and shows nothing, yet its code is still stored.
  EXPECT_EQ(LitPixels(), Span(3, 0, 12, 15));
  EXPECT_EQ(ReadCell(1, 3), 0xDB);
}

TEST_F(ScreenTest, PrintWrapsAtColumn80AndReadCellReturnsCodes) {
  SetTextPosition(1, 79);
  PrintText("ABC");
  EXPECT_EQ(ReadCell(1, 79), 'A');
  EXPECT_EQ(ReadCell(1, 80), 'B');
  EXPECT_EQ(ReadCell(2, 1), 'C');
  // Point holds row and column here, not x and y. C went to row 2, column 1, so the cursor stands
  // at column 2.
  EXPECT_EQ(Point(g_screen.text_row, g_screen.text_column), Point(2, 2));
  PrintLine("D");
  EXPECT_EQ(Point(g_screen.text_row, g_screen.text_column), Point(3, 1));
  EXPECT_EQ(ReadCell(3, 1), ' ');
  // Positions outside the grid give 0, which differs from the space of an empty cell.
  EXPECT_EQ(ReadCell(0, 1), 0);
  EXPECT_EQ(ReadCell(31, 1), 0);
  EXPECT_EQ(ReadCell(1, 81), 0);
}

TEST_F(ScreenTest, GraphicsModeStaysOnTheLastRowWithoutScrolling) {
  // The line end after Z has no row to move to, so the cursor goes back to column 1 of row 30 and
  // Y replaces Z. Had the screen scrolled, Z would be in row 29.
  SetTextPosition(30, 1);
  PrintLine("Z");
  PrintText("Y");
  EXPECT_EQ(ReadCell(30, 1), 'Y');
  EXPECT_EQ(ReadCell(29, 1), ' ');
  EXPECT_EQ(g_screen.text_row, 30);
}

TEST_F(ScreenTest, TextModeScrollsAtTheBottomAndWritesStandardOutput) {
  SetTextMode();
  SetTextPosition(24, 1);
  // The capture must be open before the first print and is closed by GetCapturedStdout below.
  testing::internal::CaptureStdout();
  PrintLine("first");
  PrintLine("second");
  PrintText("x\r\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "first\nsecond\nx\n");
  // Printing starts in row 24 of 25. The line ends after "second" and "x" each scroll by one row,
  // so "first" moves from 24 to 22, "second" from 25 to 23 and "x" from 25 to 24.
  EXPECT_EQ(ReadCell(22, 1), 'f');
  EXPECT_EQ(ReadCell(23, 1), 's');
  EXPECT_EQ(ReadCell(24, 1), 'x');
  EXPECT_EQ(ReadCell(25, 1), ' ');
  EXPECT_EQ(Point(g_screen.text_row, g_screen.text_column), Point(25, 1));
  // The pixels moved with the codes: "first" now lies in row 22 (y 336-351)
  // and nothing is left in row 25 (y 384-399).
  std::set<Point> lit = LitPixels();
  ASSERT_FALSE(lit.empty());
  EXPECT_GE(lit.begin()->second, 21 * 16);
  EXPECT_LT(lit.rbegin()->second, 24 * 16);
  // Prints the same word at the top to get a fresh copy of its pixels. Five letters are 40 pixels
  // wide, and the scrolled copy must match them exactly.
  SetTextPosition(1, 1);
  PrintText("first");
  EXPECT_EQ(CaptureBlock(0, 0, 39, 15), CaptureBlock(0, 21 * 16, 39, 21 * 16 + 15));
}

TEST_F(ScreenTest, GraphicsModePrintDoesNotWriteStandardOutput) {
  testing::internal::CaptureStdout();
  PrintLine("quiet");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- scrolling cells ----

struct ScrollCase {
  // True moves the contents towards the top and frees rows at the bottom; false does the reverse.
  bool up;
  // May be more than the height of the scrolled area, which then ends up completely freed.
  int rows;
};

class ScrollCellsTest : public ScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollCellsTest, MovesPixelsAndCodesAndFillsTheFreedRows) {
  const ScrollCase& c = GetParam();
  FillRandom(11);
  for (int row = 1; row <= 30; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Letters change by 1 from column to column and by 7 from row to row, so a code that moved
      // by the wrong distance doesn't match.
      Display().cells[row - 1][column - 1] = uint8_t('A' + (row * 7 + column) % 26);
    }
  }
  // Rows 3-6, columns 2-4: pixels x 8-31, y 32-95.
  DisplaySegment before;
  // The scroll works in place, so both arrays are saved first to work out where each value should
  // have come from.
  std::memcpy(before.pixels, Display().pixels, sizeof before.pixels);
  std::memcpy(before.cells, Display().cells, sizeof before.cells);
  // The area is given as top row, left column, bottom row and right column; the last argument is
  // the colour for the freed pixels.
  ScrollCells(3, 2, 6, 4, c.rows, c.up, 9);
  // A scroll of 9 rows in an area of 4 counts as 4, which is 64 pixels: the whole area.
  int shift = std::min(c.rows, 4) * 16;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int expected = before.pixels[y][x];
      if (x >= 8 && x <= 31 && y >= 32 && y <= 95) {
        // Looks back to where the pixel came from. Scrolling up by one row, y = 32 takes its value
        // from y = 48, while y = 80 would take it from 96, outside the area, and so gets the fill
        // colour.
        int from = c.up ? y + shift : y - shift;
        expected = (from >= 32 && from <= 95) ? before.pixels[from][x] : 9;
      }
      ASSERT_EQ(Display().pixels[y][x], expected) << x << "," << y;
    }
  }
  int cell_shift = std::min(c.rows, 4);
  for (int row = 1; row <= 30; ++row) {
    for (int column = 1; column <= 80; ++column) {
      int expected = before.cells[row - 1][column - 1];
      if (column >= 2 && column <= 4 && row >= 3 && row <= 6) {
        // The same rule in whole cells; freed cells hold spaces, not the fill colour.
        int from = c.up ? row + cell_shift : row - cell_shift;
        expected = (from >= 3 && from <= 6) ? before.cells[from - 1][column - 1] : ' ';
      }
      ASSERT_EQ(ReadCell(row, column), expected) << row << "," << column;
    }
  }
}

// The counts run from one row to the full height of 4 and beyond it, with both directions used for
// partial scrolls.
INSTANTIATE_TEST_SUITE_P(Screen, ScrollCellsTest,
                         ::testing::Values(ScrollCase{true, 1}, ScrollCase{false, 1},
                                           ScrollCase{true, 3}, ScrollCase{false, 2},
                                           ScrollCase{true, 4}, ScrollCase{false, 9}));

TEST_F(ScreenTest, ScrollByNoRowsChangesNothing) {
  FillRandom(3);
  ImageBlock before = CaptureBlock(0, 0, 639, 479);
  ScrollCells(1, 1, 30, 80, 0, true, 5);
  // A negative count must not act as a scroll in the other direction.
  ScrollCells(1, 1, 30, 80, -2, false, 5);
  EXPECT_EQ(CaptureBlock(0, 0, 639, 479), before);
}

}  // namespace
