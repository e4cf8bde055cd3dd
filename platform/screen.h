#pragma once
// The drawing operations of the 640 x 480, 16-colour surface: lines, boxes,
// pixels with the pen, the drawing language, clipping, image blocks, and the
// text cells (80 x 30 in graphics mode, 80 x 25 in text mode, drawn with the
// code page 437 8 x 16 character set). No other code draws.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An image block: 16-bit width and height (little-endian), then for each row
// the four colour planes (bit 0 first), ceil(width/8) bytes each, leftmost
// pixel in the most significant bit. This byte layout is the one files hold.
using ImageBlock = std::vector<uint8_t>;

inline constexpr uint16_t kSolidLine = 0xFFFF;
inline constexpr uint16_t kDottedLine = 0xCCCC;

enum class PutMode { kReplace, kExclusiveOr };

// The pen, the clip rectangle, the drawing language's turn and scale, and the
// text position. Written only by the operations below.
struct ScreenState {
  int pen_x = 0, pen_y = 0;
  int pen_colour = 15;
  // Clip rectangle in screen coordinates, inside the screen; empty when
  // clip_x1 > clip_x2 (a rectangle wholly off the screen).
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = 639, clip_y2 = 479;
  int turn_quarters = 0;   // drawing language A (0-3)
  int turn_degrees = 0;    // the turn actually applied: A n sets 90 n, TA n sets n
  int scale_quarters = 4;  // drawing language S
  int text_colour = 7;
  int text_row = 1, text_column = 1;
};
extern ScreenState g_screen;
void ResetScreenState();

// Modes. SetGraphicsMode clears the screen only when it was in text mode.
// Returns false when no display can show the graphics mode.
bool SetGraphicsMode();
void SetTextMode();
bool InGraphicsMode();

// Lines, boxes and blocks are cut at the clip rectangle and the screen edge;
// coordinates never wrap. Colours are taken modulo 16. Lines and boxes leave
// the pen where it was.
void DrawLine(int x1, int y1, int x2, int y2, int colour, uint16_t style = kSolidLine);
void DrawBox(int x1, int y1, int x2, int y2, int colour);
void FillBox(int x1, int y1, int x2, int y2, int colour);
void SetPixel(int x, int y, int colour);  // also moves the pen and sets its colour
// SetPixel for (x, y), (x + 1, y), ... with the colours in turn, leaving out
// the pixels whose colour is negative (transparent) and those past the
// largest int: the pen ends on the last pixel set, in its colour.
void SetPixelRow(int x, int y, std::span<const int8_t> colours);
int ReadPixel(int x, int y);  // 0 outside the screen

// Draws a drawing-language text from the pen: U D L R E F G H n, M x,y (relative
// when x has a sign), the prefixes B (move only) and N (return afterwards),
// C n, A n, TA n, S n, P fill,border and X followed by a sub-text in double
// quotes or up to the next ';'. Numbers are at most 10000 in size. Returns
// false when it stopped at a malformed or oversized command (what was drawn
// before it stays).
bool Draw(std::string_view commands);

// A drawing-language text read once, to be drawn many times (the glyphs of a
// font): drawing it does exactly what Draw does with the text, without
// reading the text again. The steps stop before the first malformed command.
enum class DrawStepKind : uint8_t {
  kEnd,
  kBad,
  kMove,       // U D L R E F G H: by (a, b) before the turn and scale
  kMoveTo,     // M: to (a, b), or by it when relative
  kColour,     // C a
  kTurn,       // A a
  kTurnAngle,  // TA a
  kScale,      // S a
  kPaint,      // P a,b
  kSubText,    // X: the text's characters sub_at .. sub_at + sub_length
};
struct DrawStep {
  DrawStepKind kind = DrawStepKind::kEnd;
  bool move_only = false;  // B before the move
  bool come_back = false;  // N before the move
  bool relative = false;   // M with a signed x
  int32_t a = 0, b = 0;
  uint32_t sub_at = 0, sub_length = 0;
};
struct Drawing {
  std::vector<DrawStep> steps;
  bool complete = true;  // false when a malformed command ends the steps
  std::string text;      // kept only when a step reads a sub-text from it
};
Drawing PrepareDrawing(std::string_view commands);
// Returns false when the drawing stopped at a malformed or oversized command.
bool Draw(const Drawing& drawing);

void SetClip(int x1, int y1, int x2, int y2);
void ResetClip();

// Pixels of the rectangle that lie off the screen read as colour 0. Returns an
// empty block when a side is longer than 65535 pixels.
ImageBlock CaptureBlock(int x1, int y1, int x2, int y2);
// Puts a block with its top-left corner at (x, y). Returns false, drawing
// nothing, when the block is shorter than its width and height say.
bool PutBlock(int x, int y, const ImageBlock& block, PutMode mode = PutMode::kReplace);
size_t ImageBlockSize(int width, int height);

// Clears the whole screen, or the clip rectangle when one is set, to colour 0.
void ClearScreen();

// Text cells; rows and columns count from 1.
void SetTextColour(int colour);
void SetTextPosition(int row, int column);  // kept inside the text screen
// Prints at the text position and moves it on: each character is its glyph
// in the text colour on colour 0, cut at the clip rectangle; the cell keeps
// its code. "\n" starts the next line, "\r" returns to column 1, and column 80
// wraps. Past the bottom row the text screen scrolls up in text mode; in
// graphics mode the position stays on the last row. In text mode the text
// also goes to standard output.
void PrintText(std::string_view text);
void PrintLine(std::string_view text);  // PrintText(text) and a new line
int ReadCell(int row, int column);      // 32 for a cleared cell, 0 outside the screen
// One cell with colours of its own, as a terminal shows it: the glyph of
// `code` in `foreground` on `background`, cut at the clip rectangle; the cell
// keeps the code. The bottom `bar_rows` pixel rows (0-16) are all foreground:
// 1 underlines, 2 is the cursor. The text position does not move.
void DrawTextCell(int row, int column, uint8_t code, int foreground, int background,
                  int bar_rows = 0);
// Moves the pixels (and codes) of the cell rectangle by `rows` cell rows; the
// rows left free are filled with fill_colour and their codes become blanks.
void ScrollCells(int top_row, int left_column, int bottom_row, int right_column, int rows, bool up,
                 int fill_colour);
int TextRows();  // 30 in graphics mode, 25 in text mode
