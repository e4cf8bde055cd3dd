#include "platform/clipboard.h"

namespace {

struct ClipboardState {
  std::string text;  // the program's own clipboard
};

ClipboardState g_clipboard;

}  // namespace

std::string GetClipboardText() {
  return g_clipboard.text;
}

void SetClipboardText(std::string_view text) {
  g_clipboard.text.assign(text);
}

void ResetClipboardForTest() {
  g_clipboard = ClipboardState{};
}
