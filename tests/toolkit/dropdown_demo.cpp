// A scripted headless run of a window with four drop-down lists: one in the
// middle (its list opens below), one near the bottom of the screen (above),
// one whose long list fits neither above nor below (placed by text cells from
// the top of the screen), and one near the right edge with icons. The script
// opens each, snaps it, and chooses with a click, with the held-button
// gesture or by keys, or closes with nothing chosen. Writes PNG snapshots into the
// output directory (default /tmp/orvane_dropdown_demo) and prints each
// field's current item at the end.
//
//   dropdown_demo [output-directory]

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

namespace {

namespace fs = std::filesystem;
// The event code of region 0, the small box in the bottom left corner. The script's last line,
// "click 5 475", lands in it and so ends the polling loop in main.
constexpr int kQuitCode = 77;

// Overwrites the whole slot, so nothing of an earlier region stays behind. The caller must keep n
// inside the table and the coordinates within 16 bits, as neither is checked here. The result
// refers to the table entry itself, which lets main read later changes through it.
HitRegion& Define(int n, int x1, int y1, int x2, int y2, int kind, const std::string& label) {
  HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
  r = HitRegion{};
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind);
  r.label = label;
  r.button = 1;
  r.action = 1;
  r.redraw = 1;
  return r;
}

// The number picks the entry of g_overlay.dropdowns, and current counts items from 1. The codes 21
// to 24 that fields 1 to 4 get stay clear of kQuitCode.
HitRegion& DropDown(int n, int x1, int y1, int x2, int number, const std::string& store,
                    int current) {
  HitRegion& r = Define(n, x1, y1, x2, y1 + 18, kind::kDropDown, store);
  r.value = static_cast<int16_t>(number);
  r.state = static_cast<int16_t>(current);
  r.code = static_cast<int16_t>(20 + n);
  r.action = 3;  // opens on the release, or when a held press leaves it
  return r;
}

// An 18 x 16 icon: a frame in one colour around a square of another.
std::array<uint8_t, 198> MakeIcon(int frame, int inside) {
  // The icon is painted on the screen and read back, so graphics mode must already be on. Both
  // corners count: 600 to 617 is 18 pixels, 0 to 15 is 16.
  FillBox(600, 0, 617, 15, frame);
  FillBox(603, 3, 614, 12, inside);
  const ImageBlock block = CaptureBlock(600, 0, 617, 15);
  std::array<uint8_t, 198> icon{};
  // Nothing bounds this copy, so the captured block must not be longer than the 198 bytes of the
  // icon.
  std::copy(block.begin(), block.end(), icon.begin());
  return icon;
}

// Writes the records back to back with no header, so an item's place in the list follows from its
// position in the file. Opening the stream empties an older store, which lets the demo run again
// in the same directory.
void WriteStore(const fs::path& path, const std::vector<std::string>& texts, bool icons) {
  std::ofstream out(path, std::ios::binary);
  int i = 0;
  for (const std::string& text : texts) {
    ItemRecord record;
    SetRecordText(record, 0, text);
    // The two cycles, of 6 and 7 colours, keep the icons distinct: item 1 gets frame 1 around 9,
    // and item 8 gets 9 again but inside frame 2.
    if (icons) record.icon = MakeIcon(1 + i % 6, 9 + (i * 3) % 7);
    const ItemRecordBytes bytes = EncodeItemRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ++i;
  }
}

// The coordinates are tied to the regions set up in main, so moving a field means changing its
// lines here. For example, (291, 131) lies on the arrow of the middle field, which ends at x 296
// and covers y 120 to 138.
const char* const kScript = R"(wait 0.2
snap 1-closed.png
# The middle field: click the arrow; the list opens below, the pointer on
# the current item; click the fourth row
click 291 131
snap 2-below-open.png
click 200 200
snap 3-below-chosen.png
# The bottom field: the list opens above. Press on the arrow, drag up into
# the list and release on the second row
move 291 441
down
move 291 300
move 250 300
snap 4-above-held.png
move 250 368
up
snap 5-above-chosen.png
# The long list placed from the top of the screen: open with a click, look,
# then click outside to close with nothing chosen
click 571 251
snap 6-cells-open.png
click 620 470
snap 7-cells-closed.png
# The icon field near the right edge: open, scroll with the down arrow, choose
click 631 91
snap 8-icons-open.png
click 631 158
click 631 158
snap 9-icons-scrolled.png
click 560 130
snap 10-icons-chosen.png
# The long list again, by keys: End, PgUp and Up move the highlight (28 rows
# a page), Enter chooses; then the drives list, closed by Esc
click 571 251
key End
key PgUp
key Up
snap 11-keys-open.png
key Enter
snap 12-keys-chosen.png
click 291 131
key Down
snap 13-keys-down.png
key Esc
snap 14-keys-closed.png
click 5 475
)";

}  // namespace

int main(int argc, char** argv) {
  const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/orvane_dropdown_demo");
  std::error_code error;
  fs::create_directories(out / "program", error);
  const fs::path script = out / "script.txt";
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before anything reads it.
  std::ofstream(script) << kScript;
  // Both variables are set before SetGraphicsMode is called, and the final 1 replaces values
  // inherited from the shell.
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", script.c_str(), 1);

  if (!SetGraphicsMode()) {
    std::fprintf(stderr, "dropdown_demo: no display\n");
    return 1;
  }
  Result<std::string> data = DosPathOfHost(ORVANE_BUILD_DATA);
  Result<std::string> program = DosPathOfHost((out / "program").string());
  if (!data.ok() || !program.ok()) {
    std::fprintf(stderr, "dropdown_demo: no drive for the data directories\n");
    return 1;
  }
  // Adds the closing backslash only where it is lacking. back() needs a non-empty string, so this
  // is used after both results have been checked.
  auto with_slash = [](std::string dir) { return dir.back() == '\\' ? dir : dir + '\\'; };
  g_settings.program_directory = with_slash(program.value);
  g_settings.work_directory = with_slash(program.value);
  SetFontDirectory(with_slash(data.value));
  for (const char* name : {"pointer.dat", "i-bar.dat", "dblarrow.dat", "clock.dat"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, out / "program" / name,
                  fs::copy_options::overwrite_existing, error);

  WriteStore(out / "program" / "drives.dat",
             {"A: floppy", "C: system", "D: data", "E: cd-rom", "F: network", "G: backup"}, false);
  WriteStore(out / "program" / "colors.dat",
             {"Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown", "Light Gray"}, false);
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back("Line " + std::to_string(i));
  WriteStore(out / "program" / "long.dat", many, false);
  // Building these icons draws in the top right corner of the screen, so this must come before the
  // background is painted.
  WriteStore(out / "program" / "icons.dat",
             {"Program", "Document", "Picture", "Sound", "Archive", "Folder", "Drive", "Printer"},
             true);

  RegisterMsgboxHooks();
  RegisterListBoxHooks();
  RegisterDropDownHooks();
  PollEvent(1);

  // Also wipes the last icon that MakeIcon left on the screen.
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
  ClearOverlay();
  Define(0, 0, 470, 10, 479, kind::kPlain, "").code = kQuitCode;
  // Each entry holds the icon flag, the number of rows and the mouse button that opens the list.
  g_overlay.dropdowns[0] = {0, 5, 0};
  g_overlay.dropdowns[1] = {0, 6, 1};
  g_overlay.dropdowns[2] = {0, 28, 0};
  g_overlay.dropdowns[3] = {1, 4, 0};
  HitRegion& middle = DropDown(1, 150, 120, 296, 0, "drives.dat", 2);
  // Below, the list would need 16 * 6 + 448 + 8 = 552 lines of the 480; above, 430 - 96 - 3 = 331
  // is not negative, so it opens there.
  HitRegion& bottom = DropDown(2, 150, 430, 296, 1, "colors.dat", 7);
  // With 28 rows neither side fits: 448 + 258 + 8 = 714 is over 480, and 240 - 448 - 3 is below 0.
  HitRegion& cells = DropDown(3, 450, 240, 576, 2, "long.dat", 12);
  HitRegion& icons = DropDown(4, 500, 80, 636, 3, "icons.dat", 1);
  Define(5, 40, 124, 140, 134, kind::kLabel, "Drive:");
  Define(6, 40, 434, 140, 444, kind::kLabel, "Colour:");
  Define(7, 340, 244, 440, 254, kind::kLabel, "Line:");
  Define(8, 420, 84, 495, 94, kind::kLabel, "Kind:");

  // Codes other than kQuitCode need no handling, because a choice is stored in the field's own
  // state. The loop has no other way out, so the script has to reach its last click.
  for (;;) {
    const int code = PollEvent(0);
    if (code == kQuitCode) break;
  }
  // The references still point into the region table, so these are the item numbers after the
  // script's choices, counted from 1.
  std::printf("middle %d, bottom %d, cells %d, icons %d\n", middle.state, bottom.state, cells.state,
              icons.state);
  return 0;
}
