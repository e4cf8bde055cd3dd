// The drawing surface: every picture is drawn here into the display segment's
// pixels (one colour index a byte) and text cells.
//
// [SECTION] helpers and clipping
// [SECTION] modes
// [SECTION] lines, boxes, pixels
// [SECTION] drawing language
// [SECTION] clip, clear, image blocks
// [SECTION] text cells
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cp437_font.h"
#include "platform/display.h"

// Draws lines, boxes, command texts, image blocks and characters straight into the pixel and cell
// arrays of the display segment. g_screen carries what one call leaves for the next: the clip
// rectangle, the pen with its colour, scale and turn, and the text position and colour. Shapes go
// through FillClipped or LineClipped, which cut to ClipRect before they write. Command texts are
// parsed by ReadStep into steps that RunStep carries out, either at once or later from a prepared
// Drawing. Of the functions here only SetGraphicsMode opens the display; the others go straight to
// Display(). Calls that change the picture end in Touch, which counts the change.
ScreenState g_screen;

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr uint8_t kBlankCell = ' ';
constexpr int64_t kMaxNumber = 10000;   // largest number the drawing language takes
constexpr int kMaxSubTextDepth = 8;     // X inside X inside ...
// Pen coordinates are ints that relative moves keep adding to; the limit keeps any sequence of
// moves from overflowing them.
constexpr int64_t kPenLimit = 1 << 20;  // the pen stays within this distance of the origin
// The side of an image block is stored in two bytes, so 65535 is the largest that fits.
constexpr int kMaxBlockSide = 65535;

// kSpread[b]: the eight bits of b as eight bytes of 0 or 1, the top bit in the
// first byte (the leftmost pixel). Lets a plane byte become eight pixels at once.
constexpr std::array<uint64_t, 256> MakeSpread() {
  // Pixel j goes to bits 8j and up, which is byte j in memory on a little-endian machine; Load8
  // and Store8 rely on that order. For b = 0x81 the bytes are 1, 0, 0, 0, 0, 0, 0, 1.
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j)
      v |= uint64_t((b >> (7 - j)) & 1) << (8 * j);
    table[size_t(b)] = v;
  }
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

// The inverse for one plane: bit k of each of eight pixel bytes, the first
// pixel in the top bit of the result.
uint8_t GatherPlane(uint64_t pixels, int k) {
  // The mask leaves pixel j as a single bit at position 8j. The multiplier has bits at 0, 9, 18
  // ... 63, and the one at 9(7 - j) carries pixel j to bit 63 - j, so the top byte holds the
  // pixels in order. All partial products land on different bits, so no carry disturbs them. If
  // only the first pixel has bit k, the result is 0x80.
  return uint8_t((((pixels >> k) & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

// Goes through memcpy because a run of eight pixels may start at any column, so the address need
// not be aligned for a uint64_t.
uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store8(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Both corners belong to the rectangle: x1 == x2 is one column wide, not empty. The 64-bit fields
// let sums of int coordinates, such as x + width - 1, be formed without overflow.
struct Rect {
  int64_t x1, y1, x2, y2;
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

// Meant to be called once after a whole operation has written its pixels, not once per pixel; the
// helpers that write pixels leave it to their callers.
void Touch() {
  Display().change_count.fetch_add(1, std::memory_order_relaxed);
}

uint8_t Colour(int colour) {
  // Keeps the low four bits, so 17 becomes 1 and -1 becomes 15; no colour number is refused.
  return uint8_t(colour & 15);
}

// The clip rectangle cut to the screen.
Rect ClipRect() {
  // Every clipped write relies on this cut to stay inside the pixel array, whatever g_screen
  // holds. An empty clip such as (1, 1, 0, 0) stays empty.
  return Rect{std::max<int64_t>(g_screen.clip_x1, 0), std::max<int64_t>(g_screen.clip_y1, 0),
              std::min<int64_t>(g_screen.clip_x2, kScreenWidth - 1),
              std::min<int64_t>(g_screen.clip_y2, kScreenHeight - 1)};
}

Rect Intersect(Rect a, Rect b) {
  // Rectangles that do not meet give x1 > x2 or y1 > y2, so callers must test Empty or use loops
  // that then run zero times.
  return Rect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
              std::min(a.y2, b.y2)};
}

Rect Normalised(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // FillClipped takes a rectangle with x1 > x2 as empty, so corners given by a caller are ordered
  // here first.
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool ClipIsWholeScreen() {
  return g_screen.clip_x1 <= 0 && g_screen.clip_y1 <= 0 && g_screen.clip_x2 >= kScreenWidth - 1 &&
         g_screen.clip_y2 >= kScreenHeight - 1;
}

// Fills a rectangle (any corners) cut at the clip rectangle.
void FillClipped(Rect rect, uint8_t colour) {
  Rect r = Intersect(rect, ClipRect());
  if (r.Empty()) return;
  DisplaySegment& display = Display();
  if (r.x1 == r.x2) {
    // A column (the sides of boxes, single pixels): no call per pixel.
    for (int64_t y = r.y1; y <= r.y2; ++y)
      display.pixels[y][r.x1] = colour;
    return;
  }
  if (r.x1 == 0 && r.x2 == kScreenWidth - 1) {
    // Whole rows lie one after another.
    std::memset(&display.pixels[r.y1][0], colour, size_t(r.y2 - r.y1 + 1) * kScreenWidth);
    return;
  }
  for (int64_t y = r.y1; y <= r.y2; ++y) {
    std::memset(&display.pixels[y][r.x1], colour, size_t(r.x2 - r.x1 + 1));
  }
}

// Wide enough for products of two coordinate differences.
__extension__ typedef __int128 Wide;

// C++ division rounds toward zero, while the line formula needs rounding down, also for negative
// offsets. -7 / 2 gives -3 with remainder -1; the signs differ, so q becomes -4.
Wide FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Wide CeilDiv(Wide a, Wide b) {
  return -FloorDiv(-a, b);
}

bool StyleDraws(uint16_t style, int64_t step) {
  // Step 0 tests bit 15, step 15 tests bit 0 and step 16 starts over. Steps count from the line's
  // true start, not from the clip edge, so clipping does not shift the dashes.
  return ((style >> (15 - (step & 15))) & 1) != 0;
}

// A line from (x1, y1) to (x2, y2), walked along its longer axis (x when
// both are equally long). Step i, from 0 to steps = |major delta|, lands on
// major_start + sign * i and, on the other axis, on the nearest pixel
// minor_start + floor((2 i minor_delta + steps) / (2 steps)), halves rounded
// up. It draws when bit 15 - (i mod 16) of the style is set.
//
// The line is cut to the clip rectangle once: the steps whose major
// coordinate lies inside, narrowed to those whose minor coordinate does (it
// moves one way only, so they are one run). The run is then walked with an
// exact remainder instead of a division per step, so far-away end points cost
// nothing and every pixel is the one the formula gives.
void LineClipped(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t colour, uint16_t style) {
  Rect clip = ClipRect();
  if (clip.Empty()) return;
  int64_t dx = x2 - x1, dy = y2 - y1;
  bool x_major = std::llabs(dx) >= std::llabs(dy);
  int64_t major_start = x_major ? x1 : y1;
  int64_t minor_start = x_major ? y1 : x1;
  int64_t major_delta = x_major ? dx : dy;
  int64_t minor_delta = x_major ? dy : dx;
  int64_t steps = std::llabs(major_delta);
  int64_t sign = major_delta < 0 ? -1 : 1;
  int64_t lo = x_major ? clip.x1 : clip.y1;
  int64_t hi = x_major ? clip.x2 : clip.y2;
  int64_t minor_lo = x_major ? clip.y1 : clip.x1;
  int64_t minor_hi = x_major ? clip.y2 : clip.x2;
  // Solves lo <= major_start + sign * i <= hi for i. A line from x = -10 to 20 with the clip
  // starting at 0 has first = 10. For a leftward or upward line the far edge of the clip gives the
  // first step, hence the swap of lo and hi.
  int64_t first = std::max<int64_t>(sign > 0 ? lo - major_start : major_start - hi, 0);
  int64_t last = std::min(sign > 0 ? hi - major_start : major_start - lo, steps);
  if (first > last) return;

  DisplaySegment& display = Display();
  uint8_t* origin = &display.pixels[0][0];
  const int64_t major_stride = x_major ? sign : sign * kScreenWidth;
  const int64_t minor_stride = x_major ? kScreenWidth : 1;

  if (minor_delta == 0) {
    // Horizontal and vertical lines, and single points.
    if (minor_start < minor_lo || minor_start > minor_hi) return;
    int64_t major = major_start + sign * first;
    // The pixels are treated as one array of rows, so a step along either axis is a fixed stride
    // added to one index.
    int64_t at = x_major ? minor_start * kScreenWidth + major : major * kScreenWidth + minor_start;
    if (x_major && style == kSolidLine) {
      // Walking left, step `last` is the lowest address, so the fill starts there.
      std::memset(origin + (sign > 0 ? at : at - (last - first)), colour, size_t(last - first + 1));
      return;
    }
    for (int64_t i = first; i <= last; ++i, at += major_stride) {
      if (StyleDraws(style, i)) origin[at] = colour;
    }
    return;
  }

  // The minor offset q and the remainder r of step i: 2 i md + s = q 2s + r,
  // 0 <= r < 2s. Each step adds 2 md (at most 2s in size) to the left side.
  int64_t q = 0, r = steps;  // step 0
  // With both end points inside, every pixel between them is inside too, and the wide divisions
  // below can be skipped. From here on steps is at least 1: minor_delta is not zero and the major
  // delta is no smaller, so no divisor is zero.
  const bool inside = std::min(x1, x2) >= clip.x1 && std::max(x1, x2) <= clip.x2 &&
                      std::min(y1, y2) >= clip.y1 && std::max(y1, y2) <= clip.y2;
  if (!inside) {
    // Narrow the run to the steps whose minor offset lies in [a, b].
    const Wide s = steps, md = minor_delta, twice_s = 2 * s;
    const Wide a = minor_lo - minor_start, b = minor_hi - minor_start;
    Wide from = first, to = last;
    // Turns a <= floor((2 i md + s) / 2s) <= b into bounds on i. For a line from (0, 0) to (8, 4)
    // and a clip starting at y = 2, s = 8, md = 4 and a = 2, so from = ceil((32 - 8) / 8) = 3;
    // step 3 is on row 2 and step 2 still on row 1. The upper bound uses b + 1 and - 1 because the
    // floor may reach b but not b + 1.
    if (minor_delta > 0) {
      from = std::max(from, CeilDiv(twice_s * a - s, 2 * md));
      to = std::min(to, FloorDiv(twice_s * (b + 1) - s - 1, 2 * md));
    } else {
      // With a falling minor axis the inequality is divided by a negative number, so the limit b
      // now gives the first step and a the last.
      from = std::max(from, CeilDiv(s - twice_s * (b + 1) + 1, -2 * md));
      to = std::min(to, FloorDiv(s - twice_s * a, -2 * md));
    }
    if (from > to) return;
    first = int64_t(from);
    last = int64_t(to);
    // Puts the walk in the state it would have after `first` steps, so a clipped line has exactly
    // the pixels of the unclipped one. Rounding down keeps r in [0, 2s) when start is negative.
    const Wide start = 2 * Wide(first) * md + s;
    q = int64_t(FloorDiv(start, twice_s));
    r = int64_t(start - Wide(q) * twice_s);
  }
  const int64_t denominator = 2 * steps, increment = 2 * minor_delta;
  int64_t major = major_start + sign * first, minor = minor_start + q;
  int64_t at = x_major ? minor * kScreenWidth + major : major * kScreenWidth + minor;
  for (int64_t i = first; i <= last; ++i, at += major_stride) {
    if (StyleDraws(style, i)) origin[at] = colour;
    // The increment is never larger in size than the denominator, so one correction per step
    // restores 0 <= r < denominator. From (0, 0) to (8, 4), r starts at 8 with increment 8 and
    // denominator 16: step 1 reaches 16, moves down a row and leaves 0; step 2 leaves 8 on the
    // same row.
    r += increment;
    if (r >= denominator) {
      r -= denominator;
      at += minor_stride;
    } else if (r < 0) {
      r += denominator;
      at -= minor_stride;
    }
  }
}

int64_t ClampPen(int64_t value) {
  return std::clamp(value, -kPenLimit, kPenLimit);
}

// Rows and columns count from 1 and both ends are cleared. Nothing is clamped here, so callers
// must pass positions inside the cell array. Pixels are not touched.
void ClearCells(int top_row, int bottom_row, int left_column, int right_column) {
  DisplaySegment& display = Display();
  for (int row = top_row; row <= bottom_row; ++row) {
    std::memset(&display.cells[row - 1][left_column - 1], kBlankCell,
                size_t(right_column - left_column + 1));
  }
}

// Ignores the clip rectangle and clears pixels and cells together, so ReadCell does not report
// characters whose picture is gone.
void ClearWholeScreen() {
  DisplaySegment& display = Display();
  std::memset(display.pixels, 0, sizeof display.pixels);
  std::memset(display.cells, kBlankCell, sizeof display.cells);
}

}  // namespace

void ResetScreenState() {
  g_screen = ScreenState{};
}

// [SECTION] modes

bool SetGraphicsMode() {
  // The display must be open before Display() is used below; failing to open it is the one way
  // this returns false.
  if (!DisplayIsOpen() && !OpenDisplay()) return false;
  DisplaySegment& display = Display();
  // Calling this again while already in graphics mode keeps the picture, the clip and the text
  // position; only a real switch clears them.
  if (display.mode != DisplayMode::kGraphics) {
    ClearWholeScreen();
    display.mode = DisplayMode::kGraphics;
    g_screen.clip_x1 = 0;
    g_screen.clip_y1 = 0;
    g_screen.clip_x2 = kScreenWidth - 1;
    g_screen.clip_y2 = kScreenHeight - 1;
    g_screen.text_row = 1;
    g_screen.text_column = 1;
    Touch();
  }
  return true;
}

// Unlike SetGraphicsMode this clears the screen even when the mode does not change, and it expects
// the display to be open.
void SetTextMode() {
  DisplaySegment& display = Display();
  display.mode = DisplayMode::kText;
  ClearWholeScreen();
  ResetClip();
  g_screen.text_row = 1;
  g_screen.text_column = 1;
  Touch();
}

bool InGraphicsMode() {
  return Display().mode == DisplayMode::kGraphics;
}

int TextRows() {
  return InGraphicsMode() ? kGraphicsTextRows : kTextModeRows;
}

// [SECTION] lines, boxes, pixels

void DrawLine(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  LineClipped(x1, y1, x2, y2, Colour(colour), style);
  Touch();
}

// Draws four edges, each one pixel thick and clipped separately, so a box partly outside shows
// just its visible sides. Corners are written twice with the same colour, and a box of one row or
// column collapses to a line.
void DrawBox(int x1, int y1, int x2, int y2, int colour) {
  Rect r = Normalised(x1, y1, x2, y2);
  uint8_t c = Colour(colour);
  FillClipped(Rect{r.x1, r.y1, r.x2, r.y1}, c);
  FillClipped(Rect{r.x1, r.y2, r.x2, r.y2}, c);
  FillClipped(Rect{r.x1, r.y1, r.x1, r.y2}, c);
  FillClipped(Rect{r.x2, r.y1, r.x2, r.y2}, c);
  Touch();
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
  FillClipped(Normalised(x1, y1, x2, y2), Colour(colour));
  Touch();
}

namespace {

// One pixel set as SetPixel sets it, without counting the change.
void PlacePixel(int x, int y, uint8_t colour) {
  // The pen moves and takes the colour even when the pixel falls outside the clip, so a following
  // Draw starts from the point that was asked for.
  g_screen.pen_x = int(ClampPen(x));
  g_screen.pen_y = int(ClampPen(y));
  g_screen.pen_colour = colour;
  Rect clip = ClipRect();
  if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) {
    Display().pixels[y][x] = colour;
  }
}

}  // namespace

void SetPixel(int x, int y, int colour) {
  PlacePixel(x, y, Colour(colour));
  Touch();
}

// A negative entry leaves its pixel as it is. The result matches SetPixel called for each other
// entry from left to right, but the clip is worked out once and the change counted once.
void SetPixelRow(int x, int y, std::span<const int8_t> colours) {
  const Rect clip = ClipRect();
  const bool row_inside = y >= clip.y1 && y <= clip.y2;
  uint8_t* row = row_inside ? Display().pixels[y] : nullptr;
  int64_t last_x = 0;
  // Only colours of 0 or more are stored here, so -1 after the loop means nothing was set and the
  // pen must stay where it was.
  int last_colour = -1;
  for (size_t i = 0; i < colours.size(); ++i) {
    const int64_t px = int64_t(x) + int64_t(i);
    // The column is computed in 64 bits; entries beyond the int range have no position that
    // SetPixel could be given.
    if (colours[i] < 0 || px > std::numeric_limits<int>::max()) continue;
    last_x = px;
    last_colour = colours[i];
    if (row != nullptr && px >= clip.x1 && px <= clip.x2) row[px] = Colour(colours[i]);
  }
  // The pen, as the last of the pixels set one by one leaves it.
  if (last_colour >= 0) {
    g_screen.pen_x = int(ClampPen(last_x));
    g_screen.pen_y = int(ClampPen(y));
    g_screen.pen_colour = Colour(last_colour);
  }
  Touch();
}

int ReadPixel(int x, int y) {
  // Checks the screen and not the clip, so pixels outside the clip rectangle can still be read.
  // Outside the screen the answer is 0, the same as for colour 0.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  return Display().pixels[y][x] & 15;
}

// [SECTION] drawing language

namespace {

// A text and a read position. The helpers below advance `at`, and callers check AtEnd before they
// look at a character.
struct DrawText {
  std::string_view text;
  size_t at = 0;
};

// kAbsent means neither sign nor digit was found, so a default may be used. kBad means a sign
// without digits or a number that is too large, and no default applies.
enum class Number { kAbsent, kOk, kBad };

bool AtEnd(const DrawText& d) {
  return d.at >= d.text.size();
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

void SkipSpaces(DrawText& d) {
  while (!AtEnd(d) && (d.text[d.at] == ' ' || d.text[d.at] == '\t'))
    ++d.at;
}

void SkipSeparators(DrawText& d) {
  while (!AtEnd(d)) {
    char c = d.text[d.at];
    if (c != ' ' && c != ';' && c != '\t' && c != '\r' && c != '\n') break;
    ++d.at;
  }
}

// An optionally signed whole number of at most kMaxNumber in size.
Number ReadNumber(DrawText& d, int64_t& value, bool* had_sign = nullptr) {
  SkipSpaces(d);
  size_t start = d.at;
  bool negative = false;
  bool sign = false;
  if (!AtEnd(d) && (d.text[d.at] == '+' || d.text[d.at] == '-')) {
    sign = true;
    negative = d.text[d.at] == '-';
    ++d.at;
    SkipSpaces(d);
  }
  if (had_sign != nullptr) *had_sign = sign;
  if (AtEnd(d) || d.text[d.at] < '0' || d.text[d.at] > '9') {
    if (!sign) {
      d.at = start;
      return Number::kAbsent;
    }
    return Number::kBad;
  }
  int64_t result = 0;
  while (!AtEnd(d) && d.text[d.at] >= '0' && d.text[d.at] <= '9') {
    result = result * 10 + (d.text[d.at] - '0');
    // Checked after every digit, so the result cannot overflow however many digits follow.
    if (result > kMaxNumber) return Number::kBad;
    ++d.at;
  }
  value = negative ? -result : result;
  return Number::kOk;
}

// A number that may be left out (then `fallback`) and must lie in [lo, hi].
bool ReadArgument(DrawText& d, int64_t fallback, int64_t lo, int64_t hi, int64_t& value) {
  Number n = ReadNumber(d, value);
  if (n == Number::kBad) return false;
  if (n == Number::kAbsent) value = fallback;
  // The range is checked for the fallback as well as for a number that was read.
  return value >= lo && value <= hi;
}

// Applies the scale and the turn to a move of (dx, dy) language units.
void Transform(int64_t& dx, int64_t& dy) {
  // A scale of 4 quarters is full size, so with no turn the move needs no arithmetic.
  if (g_screen.scale_quarters == 4 && g_screen.turn_degrees == 0) return;
  int scale = g_screen.scale_quarters;
  if (scale != 4) {
    // Halves round away from zero: a move of 3 at scale 2 is 1.5 and becomes 2. The scale is
    // applied and rounded before the turn.
    dx = std::llround(double(dx) * scale / 4.0);
    dy = std::llround(double(dy) * scale / 4.0);
  }
  // Brings negative angles into 0 to 359, so -90 takes the exact case 270. Quarter turns are done
  // by swapping and negating, which keeps them free of floating-point rounding.
  int degrees = ((g_screen.turn_degrees % 360) + 360) % 360;
  // A counter-clockwise turn on a screen whose y grows downwards.
  switch (degrees) {
    case 0:
      return;
    case 90: {
      // A move up, (0, -10), becomes (-10, 0), which points left.
      int64_t x = dy;
      dy = -dx;
      dx = x;
      return;
    }
    case 180:
      dx = -dx;
      dy = -dy;
      return;
    case 270: {
      int64_t x = -dy;
      dy = dx;
      dx = x;
      return;
    }
    default: {
      double radians = degrees * 3.14159265358979323846 / 180.0;
      double c = std::cos(radians), s = std::sin(radians);
      int64_t x = std::llround(double(dx) * c + double(dy) * s);
      int64_t y = std::llround(-double(dx) * s + double(dy) * c);
      dx = x;
      dy = y;
    }
  }
}

// The target is clamped before the line is drawn, so the line ends where the pen will stand. With
// come_back the line is drawn but the pen keeps its old position for the next move.
void MovePen(int64_t x, int64_t y, bool draw, bool come_back) {
  x = ClampPen(x);
  y = ClampPen(y);
  if (draw) {
    LineClipped(g_screen.pen_x, g_screen.pen_y, x, y, Colour(g_screen.pen_colour), kSolidLine);
  }
  if (!come_back) {
    g_screen.pen_x = int(x);
    g_screen.pen_y = int(y);
  }
}

// Flood fill from the pen through every pixel that is not the border colour,
// bounded by the clip rectangle.
void FloodFill(uint8_t fill, uint8_t border) {
  Rect clip = ClipRect();
  int64_t sx = g_screen.pen_x, sy = g_screen.pen_y;
  if (clip.Empty() || sx < clip.x1 || sx > clip.x2 || sy < clip.y1 || sy > clip.y2) return;
  DisplaySegment& display = Display();
  if ((display.pixels[sy][sx] & 15) == border) return;
  // Filled pixels have to be marked apart from their colour: a fill colour other than the border
  // would still count as open, and the loop would never end.
  std::vector<uint8_t> done(size_t(kScreenWidth) * kScreenHeight, 0);
  auto open = [&](int64_t x, int64_t y) {
    return done[size_t(y * kScreenWidth + x)] == 0 && (display.pixels[y][x] & 15) != border;
  };
  std::vector<std::pair<int, int>> seeds;
  seeds.emplace_back(int(sx), int(sy));
  while (!seeds.empty()) {
    auto [x, y] = seeds.back();
    seeds.pop_back();
    // Several seeds can lie in the same run; the first one popped fills it and the others are
    // dropped here.
    if (!open(x, y)) continue;
    int64_t left = x, right = x;
    while (left > clip.x1 && open(left - 1, y))
      --left;
    while (right < clip.x2 && open(right + 1, y))
      ++right;
    for (int64_t i = left; i <= right; ++i) {
      display.pixels[y][i] = fill;
      done[size_t(y * kScreenWidth + i)] = 1;
    }
    // Looks at the rows above and below the filled run and adds one seed where each open stretch
    // begins. If the pixels there are open, open, border, open, seeds go to the first and the
    // fourth.
    for (int64_t ny : {int64_t(y) - 1, int64_t(y) + 1}) {
      if (ny < clip.y1 || ny > clip.y2) continue;
      bool previous_open = false;
      for (int64_t i = left; i <= right; ++i) {
        bool now_open = open(i, ny);
        if (now_open && !previous_open) seeds.emplace_back(int(i), int(ny));
        previous_open = now_open;
      }
    }
  }
}

// Reads the next command of a text as a step. The prefixes B and N are
// remembered in move_only and come_back until the move they belong to.
// kEnd at the end of the text, kBad at a malformed or oversized command.
DrawStep ReadStep(DrawText& d, bool& move_only, bool& come_back) {
  DrawStep step;
  for (;;) {
    SkipSeparators(d);
    if (AtEnd(d)) return step;
    char command = Upper(d.text[d.at++]);
    int64_t n = 0;
    // Set before the arguments are read, so every early return below reports a malformed command
    // without setting it again.
    step.kind = DrawStepKind::kBad;
    switch (command) {
      // A prefix only sets a flag and reading goes on. The flag outlives commands that do not
      // move: in "BC4U5" the B still applies to U5.
      case 'B':
        move_only = true;
        continue;
      case 'N':
        come_back = true;
        continue;
      case 'U':
      case 'D':
      case 'L':
      case 'R':
      case 'E':
      case 'F':
      case 'G':
      case 'H': {
        // A missing count means 1, and a negative one reverses the direction: "U-5" goes down 5.
        if (!ReadArgument(d, 1, -kMaxNumber, kMaxNumber, n)) return step;
        int64_t dx = 0, dy = 0;
        switch (command) {
          case 'U':
            dy = -n;
            break;
          case 'D':
            dy = n;
            break;
          case 'L':
            dx = -n;
            break;
          case 'R':
            dx = n;
            break;
          case 'E':
            dx = n;
            dy = -n;
            break;
          case 'F':
            dx = n;
            dy = n;
            break;
          case 'G':
            dx = -n;
            dy = n;
            break;
          default:
            dx = -n;
            dy = -n;
            break;
        }
        step.kind = DrawStepKind::kMove;
        // The move is stored in language units, without scale or turn, so one prepared step can be
        // drawn later under whatever scale and turn then apply.
        step.a = int32_t(dx);
        step.b = int32_t(dy);
        step.move_only = move_only;
        step.come_back = come_back;
        move_only = come_back = false;
        return step;
      }
      case 'M': {
        int64_t x = 0, y = 0;
        bool relative = false;
        // A sign on x alone makes the target relative: "M+5,0" moves by 5 from the pen, while
        // "M5,+3" goes to the point (5, 3).
        if (ReadNumber(d, x, &relative) != Number::kOk) return step;
        SkipSpaces(d);
        if (AtEnd(d) || d.text[d.at] != ',') return step;
        ++d.at;
        if (ReadNumber(d, y) != Number::kOk) return step;
        step.kind = DrawStepKind::kMoveTo;
        step.a = int32_t(x);
        step.b = int32_t(y);
        step.relative = relative;
        step.move_only = move_only;
        step.come_back = come_back;
        move_only = come_back = false;
        return step;
      }
      case 'C':
        if (!ReadArgument(d, 1, 0, 15, n)) return step;
        step.kind = DrawStepKind::kColour;
        step.a = int32_t(n);
        return step;
      case 'A':
        if (!ReadArgument(d, 1, 0, 3, n)) return step;
        step.kind = DrawStepKind::kTurn;
        step.a = int32_t(n);
        return step;
      case 'T':
        // The A must follow the T directly; no spaces are skipped between them.
        if (AtEnd(d) || Upper(d.text[d.at]) != 'A') return step;
        ++d.at;
        if (!ReadArgument(d, 1, -360, 360, n)) return step;
        step.kind = DrawStepKind::kTurnAngle;
        step.a = int32_t(n);
        return step;
      case 'S':
        if (!ReadArgument(d, 4, 0, 255, n)) return step;
        step.kind = DrawStepKind::kScale;
        step.a = int32_t(n);
        return step;
      case 'P': {
        int64_t fill = 0, border = 0;
        // Both paint colours are required and must be 0 to 15; no default stands in for a missing
        // one.
        if (ReadNumber(d, fill) != Number::kOk || fill < 0 || fill > 15) return step;
        SkipSpaces(d);
        if (AtEnd(d) || d.text[d.at] != ',') return step;
        ++d.at;
        if (ReadNumber(d, border) != Number::kOk || border < 0 || border > 15) return step;
        step.kind = DrawStepKind::kPaint;
        step.a = int32_t(fill);
        step.b = int32_t(border);
        return step;
      }
      case 'X': {
        SkipSpaces(d);
        if (!AtEnd(d) && d.text[d.at] == '"') {
          // The sub-text is kept as an offset and a length, not as a view, so the step stays valid
          // when the text is copied into a Drawing. In X"U5"R3 the result is sub_at = 2 and
          // sub_length = 2, and reading goes on at the R.
          size_t close = d.text.find('"', d.at + 1);
          if (close == std::string_view::npos) return step;
          step.sub_at = uint32_t(d.at + 1);
          step.sub_length = uint32_t(close - d.at - 1);
          d.at = close + 1;
        } else {
          // Without quotes the sub-text runs to the next semicolon; when there is none, find
          // returns npos and the minimum picks the end of the text.
          size_t end = std::min(d.text.find(';', d.at), d.text.size());
          step.sub_at = uint32_t(d.at);
          step.sub_length = uint32_t(end - d.at);
          d.at = end;
        }
        step.kind = DrawStepKind::kSubText;
        return step;
      }
      default:
        return step;
    }
  }
}

bool RunDrawText(std::string_view text, int depth);

// Carries out one step read from text; false when the drawing must stop.
bool RunStep(const DrawStep& step, std::string_view text, int depth) {
  switch (step.kind) {
    case DrawStepKind::kMove: {
      int64_t dx = step.a, dy = step.b;
      Transform(dx, dy);
      MovePen(int64_t(g_screen.pen_x) + dx, int64_t(g_screen.pen_y) + dy, !step.move_only,
              step.come_back);
      return true;
    }
    case DrawStepKind::kMoveTo: {
      int64_t x = step.a, y = step.b;
      // Scale and turn apply to relative targets only; an absolute target is a surface position as
      // written.
      if (step.relative) {
        Transform(x, y);
        x += g_screen.pen_x;
        y += g_screen.pen_y;
      }
      MovePen(x, y, !step.move_only, step.come_back);
      return true;
    }
    case DrawStepKind::kColour:
      g_screen.pen_colour = step.a;
      return true;
    case DrawStepKind::kTurn:
      // Both fields are set so that they agree; Transform reads just the degrees.
      g_screen.turn_quarters = step.a;
      g_screen.turn_degrees = step.a * 90;
      return true;
    case DrawStepKind::kTurnAngle:
      g_screen.turn_degrees = step.a;
      // The quarter is rounded down: -90 becomes 270 and gives 3, and 100 gives 1.
      g_screen.turn_quarters = ((step.a % 360 + 360) % 360) / 90;
      return true;
    case DrawStepKind::kScale:
      g_screen.scale_quarters = step.a == 0 ? 4 : step.a;
      return true;
    case DrawStepKind::kPaint:
      FloodFill(uint8_t(step.a), uint8_t(step.b));
      return true;
    case DrawStepKind::kSubText:
      // The outermost text has depth 0, so sub-texts run at depths 1 to 8 and a ninth level stops
      // the whole drawing. The limit bounds the recursion between RunStep and RunDrawText.
      if (depth + 1 > kMaxSubTextDepth) return false;
      return RunDrawText(text.substr(step.sub_at, step.sub_length), depth + 1);
    case DrawStepKind::kEnd:
      return true;
    case DrawStepKind::kBad:
      return false;
  }
  return false;
}

bool RunDrawText(std::string_view text, int depth) {
  // The position and the two prefixes belong to this text alone, so a B before an X waits for the
  // outer text's next move. Pen, colour, scale and turn live in g_screen, so what a sub-text
  // changes there remains in force afterwards.
  DrawText d{text, 0};
  bool move_only = false;  // B
  bool come_back = false;  // N
  for (;;) {
    const DrawStep step = ReadStep(d, move_only, come_back);
    if (step.kind == DrawStepKind::kEnd) return true;
    if (!RunStep(step, text, depth)) return false;
  }
}

}  // namespace

// Steps are carried out as they are read: when a later command is malformed, what came before
// stays on the screen and the result is false.
bool Draw(std::string_view commands) {
  bool ok = RunDrawText(commands, 0);
  Touch();
  return ok;
}

// Only parses; neither g_screen nor the display is touched. Steps before a malformed command are
// kept, so drawing the result shows the same beginning as drawing the text and also returns false.
Drawing PrepareDrawing(std::string_view commands) {
  Drawing drawing;
  DrawText d{commands, 0};
  bool move_only = false, come_back = false;
  bool has_sub_text = false;
  for (;;) {
    const DrawStep step = ReadStep(d, move_only, come_back);
    if (step.kind == DrawStepKind::kEnd) break;
    if (step.kind == DrawStepKind::kBad) {
      drawing.complete = false;
      break;
    }
    has_sub_text = has_sub_text || step.kind == DrawStepKind::kSubText;
    drawing.steps.push_back(step);
  }
  // Sub-texts are read from the text when they are drawn.
  if (has_sub_text) drawing.text = std::string(commands);
  return drawing;
}

bool Draw(const Drawing& drawing) {
  // Starts from the parse result, so an incomplete drawing draws its steps and still reports
  // false.
  bool ok = drawing.complete;
  for (const DrawStep& step : drawing.steps) {
    // Most steps of glyphs and pictures: a move of an unturned, unscaled pen.
    if (step.kind == DrawStepKind::kMove && g_screen.turn_degrees == 0 &&
        g_screen.scale_quarters == 4) {
      // Gives the same result as RunStep, because Transform would leave the move as it is. The
      // test is repeated for each step, since a step of the drawing itself can change scale or
      // turn.
      MovePen(int64_t(g_screen.pen_x) + step.a, int64_t(g_screen.pen_y) + step.b, !step.move_only,
              step.come_back);
      continue;
    }
    if (!RunStep(step, drawing.text, 0)) {
      ok = false;
      break;
    }
  }
  Touch();
  return ok;
}

// [SECTION] clip, clear, image blocks

void SetClip(int x1, int y1, int x2, int y2) {
  Rect r = Intersect(Normalised(x1, y1, x2, y2), Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
  // A rectangle wholly off the screen, such as (700, 0) to (800, 50), must block all drawing. It
  // is stored as this one empty rectangle, which ClipRect passes on as empty. Ordering the corners
  // has to come before the intersection, or the empty result would be turned into a real
  // rectangle.
  if (r.Empty()) r = Rect{1, 1, 0, 0};
  g_screen.clip_x1 = int(r.x1);
  g_screen.clip_y1 = int(r.y1);
  g_screen.clip_x2 = int(r.x2);
  g_screen.clip_y2 = int(r.y2);
}

void ResetClip() {
  g_screen.clip_x1 = 0;
  g_screen.clip_y1 = 0;
  g_screen.clip_x2 = kScreenWidth - 1;
  g_screen.clip_y2 = kScreenHeight - 1;
}

// Clears to colour 0 within the clip; the clip, the pen and the text position are left as they
// are.
void ClearScreen() {
  if (ClipIsWholeScreen()) {
    ClearWholeScreen();
  } else {
    Rect clip = ClipRect();
    FillClipped(clip, 0);
    // Cells wholly inside the cleared rectangle become blanks.
    if (!clip.Empty()) {
      // The left edge rounds up and the right edge down to whole cells. A clip from x = 4 to 20
      // gives left = 11 / 8 + 1 = 2 and right = 21 / 8 = 2, so just column 2, pixels 8 to 15, is
      // blanked.
      int left = int((clip.x1 + kCellWidth - 1) / kCellWidth) + 1;
      int right = int((clip.x2 + 1) / kCellWidth);
      int top = int((clip.y1 + kCellHeight - 1) / kCellHeight) + 1;
      int bottom = std::min(int((clip.y2 + 1) / kCellHeight), kGraphicsTextRows);
      if (left <= right && top <= bottom) ClearCells(top, bottom, left, right);
    }
  }
  Touch();
}

size_t ImageBlockSize(int width, int height) {
  size_t w = size_t(std::max(width, 0));
  size_t h = size_t(std::max(height, 0));
  // Four header bytes, then for each row four planes of one bit a pixel, padded to whole bytes. A
  // 10 x 3 block takes 4 + 4 * 2 * 3 = 28 bytes. Negative sides count as 0.
  return 4 + 4 * ((w + 7) / 8) * h;
}

ImageBlock CaptureBlock(int x1, int y1, int x2, int y2) {
  Rect r = Normalised(x1, y1, x2, y2);
  int64_t width = r.x2 - r.x1 + 1, height = r.y2 - r.y1 + 1;
  // An empty block stands for failure; PutBlock refuses it because it is shorter than the header.
  if (width > kMaxBlockSide || height > kMaxBlockSide) return {};
  size_t row_bytes = size_t(width + 7) / 8;
  // The block starts as all zeros, so parts of the rectangle that lie off the screen read as
  // colour 0. The clip rectangle plays no part in capturing.
  ImageBlock block(ImageBlockSize(int(width), int(height)), 0);
  block[0] = uint8_t(width & 0xFF);
  block[1] = uint8_t(width >> 8);
  block[2] = uint8_t(height & 0xFF);
  block[3] = uint8_t(height >> 8);
  const DisplaySegment& display = Display();
  int64_t from_x = std::max<int64_t>(r.x1, 0);
  int64_t to_x = std::min<int64_t>(r.x2, kScreenWidth - 1);
  for (int64_t row = 0; row < height; ++row) {
    int64_t y = r.y1 + row;
    if (y < 0 || y >= kScreenHeight || from_x > to_x) continue;
    uint8_t* plane0 = &block[4 + size_t(row) * 4 * row_bytes];
    uint8_t* plane1 = plane0 + row_bytes;
    uint8_t* plane2 = plane1 + row_bytes;
    uint8_t* plane3 = plane2 + row_bytes;
    const uint8_t* source = display.pixels[y];
    // One pixel into its bit of the four planes (the ragged ends of a row).
    const auto gather_one = [&](int64_t px) {
      // The bit position counts from the block's left edge, not from the screen's, because plane
      // bytes start there.
      size_t i = size_t(px - r.x1);
      uint8_t p = source[px];
      uint8_t bit = uint8_t(0x80 >> (i & 7));
      size_t byte = i >> 3;
      if (p & 1) plane0[byte] |= bit;
      if (p & 2) plane1[byte] |= bit;
      if (p & 4) plane2[byte] |= bit;
      if (p & 8) plane3[byte] |= bit;
    };
    int64_t x = from_x;
    // Runs until the block column is a multiple of 8. With a left edge at -3 reading starts at x =
    // 0, which is block column 3, and x = 5 is the first pixel of a whole plane byte.
    for (; x <= to_x && (x - r.x1) % 8 != 0; ++x)
      gather_one(x);
    // Whole plane bytes: eight pixels at a time.
    for (; x + 7 <= to_x; x += 8) {
      uint64_t eight = Load8(source + x);
      size_t byte = size_t(x - r.x1) >> 3;
      plane0[byte] = GatherPlane(eight, 0);
      plane1[byte] = GatherPlane(eight, 1);
      plane2[byte] = GatherPlane(eight, 2);
      plane3[byte] = GatherPlane(eight, 3);
    }
    for (; x <= to_x; ++x)
      gather_one(x);
  }
  return block;
}

namespace {

// One pixel of a block row: i is the pixel's index in the row.
inline void PutPixel(uint8_t* target, int64_t sx, int64_t i, const uint8_t* plane0,
                     const uint8_t* plane1, const uint8_t* plane2, const uint8_t* plane3,
                     PutMode mode) {
  // The first pixel of a byte is its top bit, as CaptureBlock stores it. Colour 5 has its bit set
  // in planes 0 and 2.
  int shift = 7 - int(i & 7);
  size_t byte = size_t(i) >> 3;
  uint8_t value = uint8_t(((plane0[byte] >> shift) & 1) | ((plane1[byte] >> shift) & 1) << 1 |
                          ((plane2[byte] >> shift) & 1) << 2 | ((plane3[byte] >> shift) & 1) << 3);
  // With exclusive-or, putting the same block twice at the same place restores what was there.
  target[sx] = mode == PutMode::kExclusiveOr ? uint8_t((target[sx] ^ value) & 15) : value;
}

}  // namespace

bool PutBlock(int x, int y, const ImageBlock& block, PutMode mode) {
  if (block.size() < 4) return false;
  int width = block[0] | block[1] << 8;
  int height = block[2] | block[3] << 8;
  // The size named in the header must really be present; all plane reads below rely on this check.
  // Extra bytes at the end are ignored.
  if (block.size() < ImageBlockSize(width, height)) return false;
  size_t row_bytes = size_t(width + 7) / 8;
  // Clipping limits the rows and columns visited, while block positions are still taken from x and
  // y, so a partly hidden block is cut and not shifted. A wholly hidden one still returns true.
  Rect r = Intersect(Rect{x, y, int64_t(x) + width - 1, int64_t(y) + height - 1}, ClipRect());
  if (!r.Empty()) {
    DisplaySegment& display = Display();
    for (int64_t sy = r.y1; sy <= r.y2; ++sy) {
      const uint8_t* plane0 = &block[4 + size_t(sy - y) * 4 * row_bytes];
      const uint8_t* plane1 = plane0 + row_bytes;
      const uint8_t* plane2 = plane1 + row_bytes;
      const uint8_t* plane3 = plane2 + row_bytes;
      uint8_t* target = display.pixels[sy];
      int64_t sx = r.x1;
      for (; sx <= r.x2 && (sx - x) % 8 != 0; ++sx)
        PutPixel(target, sx, sx - x, plane0, plane1, plane2, plane3, mode);
      for (; sx + 7 <= r.x2; sx += 8) {
        size_t byte = size_t(sx - x) >> 3;
        // Each spread byte is 0 or 1, so shifts of up to 3 stay within their byte and the four
        // planes combine into eight colour values of 0 to 15.
        uint64_t eight = kSpread[plane0[byte]] | kSpread[plane1[byte]] << 1 |
                         kSpread[plane2[byte]] << 2 | kSpread[plane3[byte]] << 3;
        if (mode == PutMode::kExclusiveOr) eight ^= Load8(target + sx);
        Store8(target + sx, eight);
      }
      for (; sx <= r.x2; ++sx)
        PutPixel(target, sx, sx - x, plane0, plane1, plane2, plane3, mode);
    }
  }
  Touch();
  return true;
}

// [SECTION] text cells

namespace {

// Expects a row and column inside the text screen; PrintText ensures that by setting the position
// first.
void DrawCell(int row, int column, uint8_t code, uint8_t colour) {
  int64_t left = int64_t(column - 1) * kCellWidth;
  int64_t top = int64_t(row - 1) * kCellHeight;
  Rect r = Intersect(Rect{left, top, left + kCellWidth - 1, top + kCellHeight - 1}, ClipRect());
  DisplaySegment& display = Display();
  // The character is recorded before the clip test, so ReadCell finds it even when its picture is
  // cut away.
  display.cells[row - 1][column - 1] = code;
  if (r.Empty()) return;
  if (r.x1 == left && r.x2 == left + kCellWidth - 1) {
    for (int64_t y = r.y1; y <= r.y2; ++y) {
      // Multiplying bytes of 0 or 1 by a colour of at most 15 never carries into the next byte:
      // set bits take the colour and the others 0, so the old background is overwritten.
      Store8(&display.pixels[y][left], kSpread[kCp437Glyphs[code][y - top]] * colour);
    }
    return;
  }
  for (int64_t y = r.y1; y <= r.y2; ++y) {
    uint8_t bits = kCp437Glyphs[code][y - top];
    for (int64_t x = r.x1; x <= r.x2; ++x) {
      display.pixels[y][x] = ((bits >> (7 - (x - left))) & 1) ? colour : 0;
    }
  }
}

// Moves the text position to the next row, scrolling in text mode.
void NextTextRow() {
  g_screen.text_column = 1;
  int rows = TextRows();
  if (g_screen.text_row < rows) {
    ++g_screen.text_row;
    return;
  }
  // On the last row graphics mode stays there without scrolling, so further text is written over
  // that row; text mode moves everything up one row.
  g_screen.text_row = rows;
  if (!InGraphicsMode()) ScrollCells(1, 1, rows, kTextColumns, 1, true, 0);
}

}  // namespace

void SetTextColour(int colour) {
  g_screen.text_colour = Colour(colour);
}

void SetTextPosition(int row, int column) {
  // Out-of-range positions go to the nearest valid one. The row limit depends on the current mode.
  g_screen.text_row = std::clamp(row, 1, TextRows());
  g_screen.text_column = std::clamp(column, 1, kTextColumns);
}

void PrintText(std::string_view text) {
  // The position may have been left past the text screen by a mode change.
  SetTextPosition(g_screen.text_row, g_screen.text_column);
  uint8_t colour = Colour(g_screen.text_colour);
  for (char ch : text) {
    if (ch == '\n') {
      NextTextRow();
    } else if (ch == '\r') {
      g_screen.text_column = 1;
    } else {
      DrawCell(g_screen.text_row, g_screen.text_column, uint8_t(ch), colour);
      // The wrap happens as soon as the last column has been written, not when the next character
      // arrives, so text_column is always valid for DrawCell.
      if (++g_screen.text_column > kTextColumns) NextTextRow();
    }
  }
  // In text mode the same bytes also go to standard output, without carriage returns and without
  // any conversion of the character codes.
  if (!InGraphicsMode()) {
    for (char ch : text) {
      if (ch != '\r') std::fputc(ch, stdout);
    }
    std::fflush(stdout);
  }
  Touch();
}

void PrintLine(std::string_view text) {
  PrintText(text);
  PrintText("\n");
}

int ReadCell(int row, int column) {
  // 0 stands for a position outside the current mode's text screen; blank cells hold a space
  // instead.
  if (row < 1 || row > TextRows() || column < 1 || column > kTextColumns) return 0;
  return Display().cells[row - 1][column - 1];
}

// Writes one cell with its own colours and leaves the text position and text colour alone.
// Positions outside the text screen are ignored, not clamped.
void DrawTextCell(int row, int column, uint8_t code, int foreground, int background, int bar_rows) {
  if (row < 1 || row > TextRows() || column < 1 || column > kTextColumns) return;
  const uint8_t fg = Colour(foreground), bg = Colour(background);
  const int first_bar = kCellHeight - std::clamp(bar_rows, 0, kCellHeight);
  const int64_t left = int64_t(column - 1) * kCellWidth;
  const int64_t top = int64_t(row - 1) * kCellHeight;
  const Rect r =
      Intersect(Rect{left, top, left + kCellWidth - 1, top + kCellHeight - 1}, ClipRect());
  DisplaySegment& display = Display();
  display.cells[row - 1][column - 1] = code;
  for (int64_t y = r.y1; y <= r.y2; ++y) {
    const uint8_t bits = y - top >= first_bar ? 0xFF : kCp437Glyphs[code][y - top];
    if (r.x1 == left && r.x2 == left + kCellWidth - 1) {
      // A pixel is set in either bits or its complement, never in both, so the sum gives each byte
      // exactly one of the two colours. The cast is needed because ~ yields a negative int, which
      // cannot index the table.
      Store8(&display.pixels[y][left], kSpread[bits] * fg + kSpread[uint8_t(~bits)] * bg);
      continue;
    }
    for (int64_t x = r.x1; x <= r.x2; ++x)
      display.pixels[y][x] = ((bits >> (7 - (x - left))) & 1) ? fg : bg;
  }
  Touch();
}

void ScrollCells(int top_row, int left_column, int bottom_row, int right_column, int rows, bool up,
                 int fill_colour) {
  int last_row = TextRows();
  // Corners may come in any order and are clamped to the text screen. The clip rectangle is not
  // applied to scrolling.
  int top = std::clamp(std::min(top_row, bottom_row), 1, last_row);
  int bottom = std::clamp(std::max(top_row, bottom_row), 1, last_row);
  int left = std::clamp(std::min(left_column, right_column), 1, kTextColumns);
  int right = std::clamp(std::max(left_column, right_column), 1, kTextColumns);
  int height = bottom - top + 1;
  if (rows <= 0) return;
  // Scrolling by the full height or more moves nothing and clears the whole area, which keeps the
  // fill loops within it.
  int shift = std::min(rows, height);
  DisplaySegment& display = Display();
  uint8_t fill = Colour(fill_colour);
  size_t x0 = size_t(left - 1) * kCellWidth;
  size_t width_px = size_t(right - left + 1) * kCellWidth;
  int y_top = (top - 1) * kCellHeight;
  int y_bottom = bottom * kCellHeight - 1;
  int shift_px = shift * kCellHeight;
  size_t cell_count = size_t(right - left + 1);
  if (up) {
    for (int y = y_top; y + shift_px <= y_bottom; ++y) {
      std::memmove(&display.pixels[y][x0], &display.pixels[y + shift_px][x0], width_px);
    }
    for (int y = y_bottom - shift_px + 1; y <= y_bottom; ++y) {
      std::memset(&display.pixels[y][x0], fill, width_px);
    }
    // The cells move by the same number of rows as the pixels, which keeps ReadCell in step with
    // the picture.
    for (int row = top; row + shift <= bottom; ++row) {
      std::memmove(&display.cells[row - 1][left - 1], &display.cells[row - 1 + shift][left - 1],
                   cell_count);
    }
    ClearCells(bottom - shift + 1, bottom, left, right);
  } else {
    // Moving down has to start at the bottom; from the top, the first lines would be copied over
    // lines not yet read.
    for (int y = y_bottom; y - shift_px >= y_top; --y) {
      std::memmove(&display.pixels[y][x0], &display.pixels[y - shift_px][x0], width_px);
    }
    for (int y = y_top; y < y_top + shift_px; ++y) {
      std::memset(&display.pixels[y][x0], fill, width_px);
    }
    for (int row = bottom; row - shift >= top; --row) {
      std::memmove(&display.cells[row - 1][left - 1], &display.cells[row - 1 - shift][left - 1],
                   cell_count);
    }
    ClearCells(top, top + shift - 1, left, right);
  }
  Touch();
}
