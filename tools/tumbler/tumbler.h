#pragma once
// TUMBLER, the mirror-flip screen saver. It works on the picture on the
// screen: phase 1 turns it by half a turn row by row (each pixel of rows
// 0-239 swapped with its point reflection), phase 2 mirrors it left to
// right column by column (each column x of 0-319 swapped with 639 - x), over
// and over, until the mouse moves, a mouse button is pressed or a key is
// typed. One pass of both phases leaves the picture upside down; the next
// restores it.
//
// Input is looked at after every row of phase 1 and every column of phase
// 2, never within one. Reading input is what paces the saver: a check that
// finds nothing sleeps until input comes or the clock's next tick (the
// platform's rule for a loop that polls), so a row or column is turned each
// tick and the saver is asleep in between.
//
// Started by the shell, it draws on the shell's display, whose picture the
// shell saved and restores afterwards. Started alone it shows a display of
// its own, cleared; with no display at all it says "This program requires
// Orvane." and ends.

#include <cstdint>

inline constexpr int kTumblerRows = 240;     // rows of phase 1
inline constexpr int kTumblerColumns = 320;  // columns of phase 2

// The swap of two pixels: each takes the colour of the other.
void SwapPixels(int x1, int y1, int x2, int y2);
// Phase 1, row y (0-239): (x, y) with (639 - x, 479 - y) for x 0-639.
void TurnRow(int y);
// Phase 2, column x (0-319): (x, y) with (639 - x, y) for y 0-479.
void MirrorColumn(int x);

// Where the pointer was when the saver started.
struct TumblerStart {
  int x = 0, y = 0;
};
// True when input ends the saver: a mouse button is held, the pointer is
// away from the start position, or a key is waiting (it is taken).
bool InputEndsSaver(const TumblerStart& start);

// One pass of both phases, checking input through `ends` after every row and
// column; false as soon as the check says stop. The check is a plain
// function so that a benchmark can run the pixel work alone.
bool TumblerPass(bool (*ends)(const TumblerStart&), const TumblerStart& start);

// The whole program; returns its exit code (0).
int RunTumbler();
