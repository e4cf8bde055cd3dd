// Two list boxes in a window, for scripted headless runs:
//
//   ORVANE_VIDEO=headless ORVANE_INPUT=script.txt toolkit_listbox_demo PROGRAM-DIR
//
// The left list (placed by pixels) holds six files with icons in three
// columns, the middle one right aligned, with draggable dividers and any
// number of selections. The right list (placed by text rows) holds 5,000
// numbered items with a single selection. The stores are written into
// PROGRAM-DIR, which must hold the start font and the pointer shapes. Every
// event is printed as "event CODE state STATE marked COUNT top OFFSET"; Esc
// ends the program with exit code 0.
//
// A script that selects two files and an item, steps and drags the right
// list's scroll bar, and drags the left list's second divider:
//   wait 0.2
//   click 100 92
//   click 100 124
//   click 450 110
//   click 610 312
//   move 610 230
//   down
//   up
//   wait 0.2
//   snap listbox_demo_1.png
//   move 140 150
//   move 141 150
//   wait 0.1
//   down
//   move 150 150
//   move 172 150
//   up
//   wait 0.2
//   snap listbox_demo_2.png
//   key Esc
#include <cstdio>
#include <string>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

namespace {

constexpr int kFiles = 10, kNumbers = 20;

HitRegion Make(int x1, int y1, int x2, int y2, int kind_number, int code, const char* label = "") {
  HitRegion r;
  r.x1 = int16_t(x1);
  r.y1 = int16_t(y1);
  r.x2 = int16_t(x2);
  r.y2 = int16_t(y2);
  r.kind = int16_t(kind_number);
  r.code = int16_t(code);
  r.action = 5;
  r.label = label;
  r.redraw = 1;
  return r;
}

// An 18 x 16 icon: a coloured page with a dark border and a folded corner.
std::array<uint8_t, kItemIconSize> PageIcon(int colour) {
  std::array<uint8_t, kItemIconSize> icon{};
  icon[0] = 18;
  icon[2] = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 18; ++x) {
      int c = 15;
      if (x >= 2 && x <= 14 && y <= 15) {
        const bool border = x == 2 || x == 14 || y == 0 || y == 15;
        c = border ? 0 : (y > 3 && y < 13 && x > 4 && x < 12 ? colour : 15);
        if (x > 10 && y < 4 && x - 10 > y) c = 15;
      }
      for (int plane = 0; plane < 4; ++plane)
        if ((c >> plane & 1) != 0)
          icon[size_t(4 + y * 12 + plane * 3 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return icon;
}

bool WriteStore(const std::string& name, long count, bool files) {
  const std::string path = g_settings.program_directory + name;
  DeleteFile(path);
  Result<int> h = OpenFile(path, OpenMode::kReadWrite);
  if (!h.ok()) return false;
  const char* names[] = {"README.TXT", "ORVANE.INI", "GRAPHICS.INI", "TOOLS", "GAMES", "EDIT.EXE"};
  const char* sizes[] = {"1,204", "3,877", "912", "<DIR>", "<DIR>", "71,340"};
  const char* notes[] = {"Read me first", "Main settings", "Colours and fonts",
                         "Folder",        "Folder",        "Program"};
  for (long n = 1; n <= count; ++n) {
    ItemRecord r;
    if (files) {
      SetRecordText(r, 0, names[n - 1]);
      SetRecordText(r, 1, sizes[n - 1]);
      SetRecordText(r, 2, notes[n - 1]);
      r.icon = PageIcon(int(1 + n * 2 % 14));
    } else {
      SetRecordText(r, 0, "Item number " + std::to_string(n));
    }
    r.key = int16_t(n);
    WriteItemRecord(h.value, n, r);
  }
  CloseFile(h.value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: toolkit_listbox_demo PROGRAM-DIR\n");
    return 2;
  }
  Result<std::string> dir = DosPathOfHost(argv[1]);
  if (!dir.ok()) return 2;
  g_settings.program_directory = dir.value + (dir.value.back() == '\\' ? "" : "\\");
  g_settings.work_directory = g_settings.program_directory;
  SetFontDirectory(g_settings.program_directory);
  SetIconDirectory(g_settings.program_directory);
  if (!WriteStore("demofile.lst", 6, true) || !WriteStore("demonum.lst", 5000, false)) return 3;

  if (!SetGraphicsMode()) return 8;
  PollEvent(1);
  RegisterMsgboxHooks();
  RegisterListBoxHooks();
  ClearOverlay();
  g_overlay.regions[50] = Make(0, 0, 639, 479, kind::kWindowBackground, 0);
  g_overlay.regions[49] = Make(0, 0, 639, 20, kind::kTitleBar, 0, "L i s t   B o x e s");
  g_overlay.regions[48] = Make(20, 40, 300, 56, kind::kLabel, 0, "Files: columns, icons, dividers");
  g_overlay.regions[47] = Make(340, 40, 620, 56, kind::kLabel, 0, "5,000 items by text rows");

  HitRegion files = Make(20, 70, 300, 0, kind::kListBox, kFiles, "demofile.lst");
  files.value = 0;
  g_overlay.regions[kFiles] = files;
  auto& a = g_overlay.lists[0];
  a[list_field::kTopRow] = -1;
  a[list_field::kSelectionMode] = 2;
  a[list_field::kScrollBarRegion] = -1;
  a[list_field::kVisibleRows] = 8;
  a[list_field::kColumnCount] = 3;
  a[list_field::kColumnPosition1] = 24;
  a[list_field::kColumnPosition2] = -120;
  a[list_field::kColumnPosition3] = 180;
  a[list_field::kIconOffset] = 1;
  a[list_field::kDividers] = 1;

  HitRegion numbers = Make(0, 0, 0, 0, kind::kListBox, kNumbers, "demonum.lst");
  numbers.value = 1;
  g_overlay.regions[kNumbers] = numbers;
  auto& b = g_overlay.lists[1];
  b[list_field::kTopRow] = 5;
  b[list_field::kLeftColumn] = 44;
  b[list_field::kBottomRow] = 20;
  b[list_field::kRightColumn] = 75;
  b[list_field::kSelectionMode] = 1;
  b[list_field::kScrollBarRegion] = -1;
  b[list_field::kColumnCount] = 1;

  for (;;) {
    const int code = PollEvent(0);
    if (g_events.last_key == "\x1b") break;
    if (code == 0) continue;
    const HitRegion& list = g_overlay.regions[size_t(code >= 17 ? kNumbers : kFiles)];
    const auto& e = g_overlay.lists[size_t(list.value)];
    std::printf("event %d state %d marked %ld top %ld\n", code, list.state,
                e[list_field::kMarkedCount], e[list_field::kTopOffset]);
    std::fflush(stdout);
  }
  CloseDisplay();
  return 0;
}
