// A small window run by the event loop, for scripted headless runs:
//
//   ORVANE_VIDEO=headless ORVANE_INPUT=script.txt events_demo [program-dir]
//
// The window has a title bar, a shadow, two buttons with shortcuts (Alt+O and
// Enter for "OK", Esc for "Close"), a check box, a resting region and a
// status bar with the task-bar clock. Every event is printed on standard
// output as "event CODE kind CLICK-KIND" and shown in the window's label.
// Esc or "Close" ends the program with exit code 0.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/regions.h"

namespace {

constexpr int kOkCode = 1, kCloseCode = 2, kCheckCode = 3, kRestCode = 4;

HitRegion Make(int x1, int y1, int x2, int y2, int kind_number, int code, int action,
               const char* label = "") {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind_number);
  r.code = static_cast<int16_t>(code);
  r.action = static_cast<int16_t>(action);
  r.label = label;
  r.redraw = 1;
  return r;
}

// Stand-ins for the button and check-box drawing of the message-box module.
void DrawButtonBody(int n, bool pressed) {
  const HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
  const int a = r.x1 + 1, b = r.y1 + 1, c = r.x2 - 1, d = r.y2 - 1;
  DrawBox(r.x1, r.y1, r.x2, r.y2, RoleColour(role::kObjectBorder));
  FillBox(a, b, c, d, RoleColour(role::kButtonBgrd));
  if (pressed) {
    DrawLine(a, b, c, b, 8);
    DrawLine(a, b, a, d, 8);
  } else {
    DrawLine(a, b, c, b, RoleColour(role::kButtonBgrd) + 8);
    DrawLine(a, b, a, d, RoleColour(role::kButtonBgrd) + 8);
    DrawLine(a, d, c, d, 8);
    DrawLine(c, b, c, d, 8);
  }
  const int p = pressed ? 1 : 0;
  SelectFontAssignment(kButtonFontSlot);
  const int x = r.x1 + (r.x2 - r.x1 - TextWidth(r.label)) / 2 + p;
  DrawText(r.label, x, r.y2 - (r.y2 - r.y1 - 10) / 2 + p, RoleColour(role::kButtonText));
}
void DrawButton(int n) {
  DrawButtonBody(n, false);
}
void DrawPressed(int n, int, bool pressed) {
  PollEvent(2);
  DrawButtonBody(n, pressed);
}
void DrawCheckBox(int n) {
  const HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
  const int side = r.y2 - r.y1;
  DrawBox(r.x1, r.y1, r.x1 + side, r.y2, RoleColour(role::kObjectBorder));
  FillBox(r.x1 + 1, r.y1 + 1, r.x1 + side - 1, r.y2 - 1, RoleColour(role::kTextInputBgrd));
  if (r.value == 1) {
    DrawLine(r.x1 + 1, r.y1 + 1, r.x1 + side - 1, r.y2 - 1, RoleColour(role::kTextInputForg));
    DrawLine(r.x1 + 1, r.y2 - 1, r.x1 + side - 1, r.y1 + 1, RoleColour(role::kTextInputForg));
  }
  DrawText(r.label, r.x1 + side + 5, r.y2, RoleColour(role::kWindowText));
}

void BuildWindow() {
  ClearOverlay();
  auto& regions = g_overlay.regions;
  regions[1] = Make(250, 260, 330, 282, kind::kButton, kOkCode, 1, "OK");
  regions[1].key = {'\r', ' '};
  regions[2] = Make(350, 260, 430, 282, kind::kButton, kCloseCode, 1, "Close");
  regions[2].key = {'\x1b', ' '};
  regions[3] = Make(250, 220, 340, 232, kind::kCheckBox, kCheckCode, 1, "Remember");
  regions[4] = Make(350, 215, 430, 240, kind::kDecoration, kRestCode, -1, "13");
  regions[4].value = 3;
  regions[5] = Make(220, 190, 500, 190, kind::kLabel, 0, 0, "No event yet");
  regions[6] = Make(200, 150, 520, 168, kind::kTitleBar, 0, 0, "E v e n t s");
  regions[7] = Make(204, 155, 524, 304, kind::kShadow, 0, 0);
  regions[8] = Make(200, 150, 520, 300, kind::kWindowBackground, 0, 0);
  regions[12] = Make(0, 0, 0, 0, kind::kPlain, 0, 0, "Quick Start");  // the clock stays visible
  regions[20] = Make(0, 452, 639, 479, kind::kStatusBar, 0, 0, "");
}

void ShowEvent(int code) {
  std::printf("event %d kind %d\n", code, g_events.click_kind);
  std::fflush(stdout);
  HitRegion& label = g_overlay.regions[5];
  label.label =
      "Event " + std::to_string(code) + ", click kind " + std::to_string(g_events.click_kind);
  // The label has no background of its own: repaint the window's middle.
  FillBox(205, 172, 515, 205, RoleColour(role::kWindowBgrd));
  label.redraw = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenDisplay() || !SetGraphicsMode()) {
    std::fprintf(stderr, "events_demo: no display\n");
    return 8;
  }
  std::string program_dir = argc > 1 ? argv[1] : ORVANE_BUILD_DATA;
  Result<std::string> dos = DosPathOfHost(program_dir);
  if (!dos.ok()) return 1;
  g_settings.program_directory = dos.value + (dos.value.back() == '\\' ? "" : "\\");
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "orvane_events_demo";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  g_settings.work_directory = DosPathOfHost(work.string()).value + "\\";
  SetFontDirectory(g_settings.program_directory);

  SetRegionDrawer(kind::kButton, &DrawButton);
  SetRegionDrawer(kind::kCheckBox, &DrawCheckBox);
  EventHooks hooks;
  hooks.draw_pressed = &DrawPressed;
  SetEventHooks(hooks);

  PollEvent(1);
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
  BuildWindow();
  g_events.clock_and_saver = true;
  bool resting_shown = false;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kRestCode && g_events.click_kind == kRestingClick) {
      if (!resting_shown) ShowEvent(code);  // once per visit
      resting_shown = true;
      continue;
    }
    resting_shown = false;
    if (code == 0) continue;
    ShowEvent(code);
    if (code == kCloseCode) break;
  }
  std::filesystem::remove_all(work);
  ExitProgram(0);
}
