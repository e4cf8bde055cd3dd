// The clipboard, kept in the display segment (clipboard.h).
//
// The text lives in the segment, so every program on one display shares it.
// While a window shows the display, the window's owner shares it with the
// host's clipboard: a program that sets the text asks the owner to hand it
// on; one that reads asks the owner for the host's text and waits briefly
// for the answer. The owner itself talks to the host directly.
#include "platform/clipboard.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/presenter.h"

namespace {

// How long a reader waits for the owner's answer before it takes the text
// the segment holds.
constexpr int64_t kAnswerWaitUs = 250000;

std::string SegmentText(const DisplaySegment& segment) {
  return std::string(segment.clipboard_text,
                     std::min<uint32_t>(segment.clipboard_length, kClipboardMax));
}

void StoreText(DisplaySegment& segment, std::string_view text) {
  const size_t length = std::min<size_t>(text.size(), kClipboardMax);
  std::memcpy(segment.clipboard_text, text.data(), length);
  segment.clipboard_length = static_cast<uint32_t>(length);
}

}  // namespace

std::string GetClipboardText() {
  DisplaySegment& segment = Display();
  if (WindowIsOpen()) {
    std::string text = HostClipboardText();
    LockDisplay();
    StoreText(segment, text);
    UnlockDisplay();
    return text;
  }
  if (segment.owner_has_window != 0 && !DisplayIsOwner()) {
    LockDisplay();
    const uint32_t request = ++segment.clipboard_request;
    const uint32_t seen = segment.clipboard_answer.load();
    UnlockDisplay();
    WakeOwner();
    if (seen != request) WaitForClipboardAnswer(seen, kAnswerWaitUs);
  }
  LockDisplay();
  std::string text = SegmentText(segment);
  UnlockDisplay();
  return text;
}

void SetClipboardText(std::string_view text) {
  DisplaySegment& segment = Display();
  LockDisplay();
  StoreText(segment, text);
  ++segment.clipboard_set;
  UnlockDisplay();
  if (WindowIsOpen()) {
    SetHostClipboardText(text.substr(0, kClipboardMax));
  } else {
    WakeOwner();
  }
}

void ResetClipboardForTest() {
  DisplaySegment& segment = Display();
  LockDisplay();
  segment.clipboard_length = 0;
  UnlockDisplay();
}
