#pragma once
// The window that shows the display: the owner's, unless headless. Internal
// to platform/; the only place that uses the window library (loaded when the
// window opens, see sdl_library.h).
//
// The presenter sleeps in the window's event wait. It is woken by window
// events, by a drawing program through the owner's event descriptor (a
// changed picture, a tone, the clipboard) and, while the owner waits for a
// child, by the child's end. It shows the surface only when it changed, at
// most at the display's rate, scaled as FitPicture says, and maps the pointer
// onto the picture as drawn.

#include <cstdint>
#include <string>
#include <string_view>

struct PictureRect {
  int x = 0, y = 0;
  int width = 0, height = 0;
};

// Where the 640 x 480 picture goes in a window of the given size: at the
// largest whole scale that fits or, when even scale 1 does not fit, at the
// largest scale below 1 that fits; centred, the rest of the window black.
PictureRect FitPicture(int window_width, int window_height);
// The surface position under a window position, clamped to the surface.
void WindowToSurface(const PictureRect& picture, int window_x, int window_y, int& x, int& y);

// Opens the window at `scale` times the surface size; false (after saying
// why) when the library or the window cannot be had.
bool OpenWindow(int scale);
void CloseWindow();
bool WindowIsOpen();
// True while the window fills the screen (Alt+Enter switches).
bool WindowIsFullScreen();
// For tests: gives the open window a new size, as a user's resize would.
void SetWindowSizeForTest(int width, int height);

// Handles pending window events and the drawing programs' requests, and
// shows the surface when it changed and a frame is due.
void ServeWindow();
// Sleeps in the event wait until something happens or `timeout_us` passed,
// then serves as ServeWindow does.
void WaitInWindow(int64_t timeout_us);
// Waits for the child `pid` to end while serving the window; reaps it.
bool AwaitChildInWindow(int pid, int& status);

// A square-wave tone through the window library's audio (no sound when the
// device cannot be opened).
void PlayToneInWindow(int frequency_hz, int milliseconds);
// The host's clipboard, in code page 437 and at most kClipboardMax bytes.
std::string HostClipboardText();
void SetHostClipboardText(std::string_view cp437);
