// Display segment: a private in-memory segment until the shared one and the
// window presenter are in place.
#include "platform/display.h"

#include <cstdlib>
#include <memory>

namespace {
struct DisplayModuleState {
  std::unique_ptr<DisplaySegment> segment;
  VideoKind kind = VideoKind::kHeadless;
  bool owner = false;
};
DisplayModuleState g_display;
}  // namespace

bool OpenDisplay() {
  if (g_display.segment) return true;
  const char* video = std::getenv("ORVANE_VIDEO");
  if (video == nullptr || std::string(video) != "headless") return false;
  OpenHeadlessDisplayForTest();
  return true;
}

bool DisplayIsOpen() { return g_display.segment != nullptr; }
bool DisplayIsOwner() { return g_display.owner; }
VideoKind DisplayVideoKind() { return g_display.kind; }

DisplaySegment& Display() {
  if (!g_display.segment) OpenHeadlessDisplayForTest();
  return *g_display.segment;
}

std::string DisplayHandoffName() { return {}; }
void PumpDisplay() {}

void OpenHeadlessDisplayForTest() {
  g_display.segment = std::make_unique<DisplaySegment>();
  g_display.kind = VideoKind::kHeadless;
  g_display.owner = true;
}

void CloseDisplay() { g_display.segment.reset(); }
