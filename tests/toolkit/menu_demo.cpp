// Scripted demonstration of buttons, check boxes, message boxes, pop-up menus
// and menu bars. Run headless with an input script:
//   ORVANE_VIDEO=headless ORVANE_INPUT=script toolkit_menu_demo SCENE [DATA_DIR [WORK_DIR]]
// SCENE is controls, message, popup or pulldown; DATA_DIR the installation
// data (fonts, pointer shapes); WORK_DIR the work directory. Every answer is printed on standard
// output.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

namespace fs = std::filesystem;

namespace {

// Plays one scripted scene per run: main sets up the display, directories, flags and hooks, then
// calls the scene function picked by name. A scene fills the shared g_overlay table through
// SetRegion, and all but the message scene then loop on PollUntilCode, printing codes until a
// closing button or Esc ends them. The menu scenes also fill the text tables and print the choice
// that is returned or left in g_menus. DosDir gives a host path as a DOS directory ending in a
// backslash, or the root of C: if the conversion fails.
std::string DosDir(const fs::path& host) {
  Result<std::string> dos = DosPathOfHost(host.string());
  std::string text = dos.ok() ? dos.value : std::string("C:\\");
  if (text.back() != '\\') text += '\\';
  return text;
}

// Builds one overlay slot from scratch: assigning a fresh HitRegion drops any key, value or state
// an earlier use left there. A shortcut key is not a parameter, so it has to be set after this
// call or the reset would wipe it. Numbers are narrowed to 16 bits and must fit.
void SetRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action, int k,
               std::string label = "", int value = 0, int state = 0) {
  HitRegion& r = g_overlay.regions[size_t(n)];
  r = HitRegion{};
  r.x1 = int16_t(x1);
  r.y1 = int16_t(y1);
  r.x2 = int16_t(x2);
  r.y2 = int16_t(y2);
  r.button = int16_t(button);
  r.code = int16_t(code);
  r.action = int16_t(action);
  r.kind = int16_t(k);
  r.label = std::move(label);
  r.value = int16_t(value);
  r.state = int16_t(state);
  r.redraw = 1;
}

void Desktop() {
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
}

// A window with a title bar, a shadow and a background.
void Window(int first, int x1, int y1, int x2, int y2, const std::string& title) {
  // Takes three slots in a row, so first = 10 uses 10 to 12. The title bar is 19 rows high: with
  // y1 = 20 it covers 20 to 38 and the background starts at 39.
  SetRegion(first, x1, y1, x2, y1 + 18, 1, 0, 4, kind::kTitleBar, title, 1);
  SetRegion(first + 1, x1, y1 + 19, x2, y2, 1, 0, 4, kind::kWindowBackground);
  SetRegion(first + 2, x1 + 4, y1 + 5, x2 + 4, y2 + 4, 1, 0, 4, kind::kShadow);
}

// Polls until a nonzero code arrives. Esc is looked for in last_key only when the poll gave 0, so
// a code wins over it; its value -27 cannot clash with the positive codes the scenes give their
// regions.
int PollUntilCode() {
  for (;;) {
    const int code = PollEvent(0);
    if (code != 0) return code;
    if (!g_events.last_key.empty() && g_events.last_key == "\x1b") return -27;
  }
}

void Controls() {
  Desktop();
  ClearOverlay();
  SetRegion(0, 60, 300, 160, 320, 1, 1, 1, kind::kButton, "OK");
  g_overlay.regions[0].key = {'\r', ' '};
  SetRegion(1, 180, 300, 280, 320, 1, 2, 1, kind::kButton, "Cancel");
  std::string icon = "IDRAW016016";
  // Appends 256 characters row by row: G on the outer edge, E in the three cells inside it, C in
  // the 8 by 8 centre where x and y are both 4 to 11. At x = 2, y = 7 the edge test fails but x <
  // 4 holds, giving E.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      icon += x == 0 || y == 0 || x == 15 || y == 15 ? 'G'
              : (x < 4 || y < 4 || x > 11 || y > 11) ? 'E'
                                                     : 'C';
  SetRegion(2, 300, 290, 340, 330, 1, 3, 1, kind::kButton, icon, 0, 1);
  SetRegion(3, 60, 120, 0, 132, 1, 4, 1, kind::kCheckBox, "Show hidden files", 1);
  SetRegion(4, 60, 145, 0, 157, 1, 5, 1, kind::kCheckBox, "Confirm deletions", 0);
  SetRegion(5, 60, 170, 0, 182, 1, 6, 1, kind::kCheckBox, "Greyed and checked", 1, 1);
  // A scroll bar region with its two arrows (nothing draws the bar itself here).
  SetRegion(6, 420, 121, 435, 259, 1, 0, 0, kind::kDecoration, "4", 3);
  SetRegion(7, 420, 106, 435, 121, 1, 7, 4, kind::kArrowButton, "", 6);
  SetRegion(8, 420, 259, 435, 274, 1, 8, 4, kind::kArrowButton, "", 6);
  SetRegion(9, 40, 95, 460, 340, 1, 0, 4, kind::kWindowBackground);
  SetRegion(10, 40, 76, 460, 94, 1, 0, 4, kind::kTitleBar, "C o n t r o l s", 1);
  SetRegion(11, 44, 81, 464, 344, 1, 0, 4, kind::kShadow);
  for (;;) {
    const int code = PollUntilCode();
    std::printf("event %d", code);
    // The check boxes with codes 4 to 6 sit in slots 3 to 5, so code 5 reads slot 4. Renumbering
    // either side breaks this link.
    if (code >= 4 && code <= 6) std::printf(" value %d", g_overlay.regions[size_t(code - 1)].value);
    std::printf("\n");
    std::fflush(stdout);
    if (code == 1 || code == -27) return;
  }
}

void Message() {
  Desktop();
  ClearOverlay();
  const char* texts[] = {
      "The file has been copied.",
      "Drive A: is not ready.||Insert a disk and try again.",
      "Delete the file LETTER.TXT?",
      "Line one||line two with || a second split",
  };
  const int kinds[] = {kMessageKind, kMessageKind, kQuestionBox, kQuestionBox};
  for (int i = 0; i < 4; ++i) {
    const int result = MessageBox(texts[i], kinds[i]);
    std::printf("message %d result %d\n", i, result);
    std::fflush(stdout);
  }
  // The screen beneath is back; wait for a last key.
  while (PollEvent(0) == 0 && g_events.last_key.empty()) {
  }
}

void FillPopup(int count) {
  // Clearing first keeps the tail of a longer earlier list out of the menu, as when 4 items follow
  // 7. The count may be at most 7, the number of texts below.
  ClearPopupItems();
  const char* items[] = {"Open",      "Run...", "Copy...",   "Move...",
                         "Rename...", "Delete", "Properties"};
  for (int i = 0; i < count; ++i)
    g_menus.popup_items[size_t(i)] = items[i];
}

void Popup() {
  Desktop();
  ClearOverlay();
  SetRegion(0, 260, 220, 380, 242, 1, 1, 1, kind::kButton, "Right-click me");
  PollEvent(3);
  struct At {
    int x, y;
    const char* title;
    int items;
  } places[] = {{20, 20, "F i l e", 7},
                {630, 15, "", 4},
                {5, 470, "A c t i o n", 5},
                {635, 478, "", 7},
                {320, 240, "", 26}};
  for (const At& at : places) {
    // FillPopup has only seven texts, hence the cap; for 26 items its list is thrown away and
    // numbered entries are written instead.
    FillPopup(at.items < 7 ? at.items : 7);
    if (at.items == 26) {
      ClearPopupItems();
      for (int i = 0; i < 26; ++i)
        g_menus.popup_items[size_t(i)] = "Colour role " + std::to_string(i);
    }
    const int chosen = PopupMenuAt(at.title, at.x, at.y);
    std::printf("popup at %d,%d chose %d\n", at.x, at.y, chosen);
    std::fflush(stdout);
  }
  // The right-button context menu of a button.
  for (;;) {
    const int code = PollUntilCode();
    std::printf("event %d\n", code);
    std::fflush(stdout);
    if (code == -27 || code == 1) return;
  }
}

void Pulldown() {
  Desktop();
  ClearOverlay();
  Window(10, 20, 20, 619, 440, "F i l e   M a n a g e r");
  SetRegion(0, 21, 39, 618, 58, 1, 9, 1, kind::kMenuTitle);
  g_overlay.regions[0].key = {'\0', '!'};  // Alt+F
  const char* menus[][8] = {
      {"File", "Open", "Copy...", "Move...", "Delete", "Exit", nullptr},
      {"Disk", "Format...", "Copy Disk...", nullptr},
      {"View", "By Name", "By Extension", "By Size", "By Date", nullptr},
      {"Options", "Confirmation...", "Colours...", "Associations...", nullptr},
  };
  // Entry 0 of a row is the menu's title and the items follow from 1. The null pointer ends a row
  // early, and the test on e guards a row that uses all eight places.
  for (int m = 0; m < 4; ++m)
    for (int e = 0; e < 8 && menus[m][e] != nullptr; ++e)
      g_overlay.menu_texts[size_t(m)][size_t(e)] = menus[m][e];
  SetRegion(1, 540, 400, 610, 420, 1, 1, 1, kind::kButton, "Close");
  for (;;) {
    const int code = PollUntilCode();
    std::printf("event %d menu %d item %d\n", code, g_menus.chosen_menu, g_menus.chosen_item);
    std::fflush(stdout);
    if (code == 1 || code == -27) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr, "usage: toolkit_menu_demo controls|message|popup|pulldown [DATA_DIR [WORK_DIR]]\n");
    return 2;
  }
  const std::string scene = argv[1];
  // Exit status 8 means no display and 2 a missing scene; an unknown scene name matches none of
  // the tests below and ends with 0.
  if (!OpenDisplay() || !SetGraphicsMode()) return 8;
  std::error_code error;
  const fs::path work = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orvane-demo";
  fs::create_directories(work, error);
  g_settings.work_directory = DosDir(work);
  // An empty DATA_DIR counts as not given, so a caller can name a WORK_DIR and still use the
  // build's data.
  const fs::path data =
      argc > 2 && argv[2][0] != '\0' ? fs::path(argv[2]) : fs::path(ORVANE_BUILD_DATA);
  g_settings.program_directory = DosDir(fs::absolute(data));
  // DEMO_FLAG2 to DEMO_FLAG4 switch the toolkit's flags from outside; an unset or non-numeric
  // variable gives 0.
  for (int flag = 2; flag <= 4; ++flag) {
    const char* value = std::getenv(("DEMO_FLAG" + std::to_string(flag)).c_str());
    g_settings.environment_flags[size_t(flag)] = value != nullptr ? std::atoi(value) : 0;
  }
  SetFontDirectory(g_settings.program_directory);
  SetIconDirectory(g_settings.program_directory);
  PollEvent(1);
  SetPointerShape("pointer.dat", 0, 0);
  RegisterMsgboxHooks();
  RegisterMenuHooks();

  if (scene == "controls") Controls();
  if (scene == "message") Message();
  if (scene == "popup") Popup();
  if (scene == "pulldown") Pulldown();
  return 0;
}
