#pragma once
// The clipboard. Text fields cut, copy and paste through it. While a window
// shows the display, its owner shares the clipboard with the host's, passing
// the text through the display segment, so a program drawing on the shared
// display needs no window library of its own. Without a window the clipboard
// is the program's own.
//
// Texts are in the system's character set (code page 437 bytes).

#include <string>
#include <string_view>

// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
void SetClipboardText(std::string_view text);

// For tests: forgets the program's own clipboard.
void ResetClipboardForTest();
