#include "shell/startmenu.h"

#include <cctype>
#include <cmath>

#include "common/settings.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/dos_work.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/launch.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

// [SECTION] State
// [SECTION] Menu names and files
// [SECTION] The Start-menu window

namespace {

// Menu files are small; anything larger is not a menu file.
constexpr size_t kMaxMenuFileBytes = 4u << 20;

StartMenuHooks DefaultStartMenuHooks();

}  // namespace

StartMenuState g_start_menu;
StartMenuHooks g_start_menu_hooks = DefaultStartMenuHooks();

void ResetStartMenu() {
  g_start_menu = StartMenuState{};
  g_start_menu_hooks = DefaultStartMenuHooks();
}

// ---------------------------------------------------------------------------
// [SECTION] Menu names and files
// ---------------------------------------------------------------------------

bool IsMenuName(std::string_view name) {
  if (name == kRootMenuName) return true;
  if (name.empty() || name.size() > kMaxGroupLevels) return false;
  for (char c : name) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper < 'A' || upper > 'A' + kMenuSlotCount - 1) return false;
  }
  return true;
}

std::string MenuFileName(std::string_view name) {
  return g_settings.work_directory + std::string(name) + std::string(kMenuFileExtension);
}

std::string MenuChildName(std::string_view name, int position) {
  if (position < 0 || position >= kMenuSlotCount || !IsMenuName(name)) return {};
  std::string child = name == kRootMenuName ? std::string() : std::string(name);
  if (child.size() >= static_cast<size_t>(kMaxGroupLevels)) return {};
  for (char& c : child)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  child.push_back(static_cast<char>('A' + position));
  return child;
}

MenuItem ParseMenuLine(std::string_view line) {
  std::vector<std::string> items = SplitItems(line);
  items.resize(kMenuFieldCount);
  MenuItem item;
  item.title = items[0];
  for (int i = 0; i < kMenuCommandCount; ++i)
    item.commands[static_cast<size_t>(i)] = items[static_cast<size_t>(1 + i)];
  item.icon = items[4];
  for (int i = 0; i < kMenuPromptCount; ++i)
    item.prompts[static_cast<size_t>(i)] = items[static_cast<size_t>(5 + i)];
  item.kind = RealFromText(items[9]);
  if (!std::isfinite(item.kind)) item.kind = 0;
  item.password = items[10];
  return item;
}

std::string MenuLineText(const MenuItem& item) {
  TextWriter writer;
  std::string title = ItemText(item.title);
  // A bare title beginning with "[" would stand as a section tag once the
  // menu is written back into "orvane.ini"; the reader skips the blank.
  if (!title.empty() && title.front() == '[') title.insert(title.begin(), ' ');
  writer.text += title;
  writer.text += ',';
  for (const std::string& command : item.commands)
    WriteItem(writer, command);
  WriteItem(writer, item.icon);
  for (const std::string& prompt : item.prompts)
    WriteItem(writer, prompt);
  writer.text += RealText(item.kind);
  writer.text += ',';
  writer.text += ItemText(item.password);
  return writer.text;
}

std::string MenuItemProblem(const MenuItem& item) {
  struct Field {
    const char* name;
    const std::string* value;
  };
  const Field fields[] = {
      {"title", &item.title},
      {"command line 1", &item.commands[0]},
      {"command line 2", &item.commands[1]},
      {"command line 3", &item.commands[2]},
      {"icon", &item.icon},
      {"prompt 1", &item.prompts[0]},
      {"prompt 2", &item.prompts[1]},
      {"prompt 3", &item.prompts[2]},
      {"prompt 4", &item.prompts[3]},
      {"password", &item.password},
  };
  for (const Field& field : fields) {
    if (!CanStoreAsItem(*field.value)) {
      return std::string("The ") + field.name +
             " cannot be stored: it may not hold a line break, begin with a double quote, "
             "or hold both a comma and a double quote.";
    }
  }
  if (!std::isfinite(item.kind)) return "The kind of the entry is not a number.";
  return {};
}

int ReadMenuFile(std::string_view name) {
  g_start_menu.items.fill(MenuItem{});
  g_start_menu.extra_lines.clear();
  g_start_menu.read_error = DosError::kNone;
  g_start_menu.name = std::string(name);
  if (!IsMenuName(name)) {
    g_start_menu.read_error = DosError::kBadFileName;
    return -1;
  }
  std::string file = MenuFileName(name);
  if (!FileExists(file)) {
    g_start_menu.read_error = DosError::kFileNotFound;
    return -1;
  }
  Result<TextReader> reader = OpenTextFile(file, kMaxMenuFileBytes);
  if (!reader.ok()) {
    g_start_menu.read_error = reader.error;
    return -1;
  }
  int last = -1;
  while (!AtEnd(reader.value)) {
    std::string line = ReadLine(reader.value);
    if (line.empty()) continue;
    if (last + 1 < kMenuSlotCount) {
      ++last;
      g_start_menu.items[static_cast<size_t>(last)] = ParseMenuLine(line);
    } else {
      g_start_menu.extra_lines.push_back(std::move(line));
    }
  }
  return last;
}

namespace {

// The menu files below the entry at the position: the group's own file and
// those of all groups under it.
std::vector<std::string> GroupMenuFiles(std::string_view name, int position) {
  std::vector<std::string> stems;
  const std::string child = MenuChildName(name, position);
  if (child.empty()) return stems;
  Result<std::vector<DirEntry>> listed =
      ListDirectory(g_settings.work_directory + child + "*" + std::string(kMenuFileExtension), 0);
  if (!listed.ok()) return stems;
  const size_t extension = kMenuFileExtension.size();
  for (const DirEntry& entry : listed.value) {
    if (entry.name.size() <= extension) continue;
    std::string stem = entry.name.substr(0, entry.name.size() - extension);
    if (!IsMenuName(stem) || stem.size() < child.size()) continue;
    stems.push_back(std::move(stem));
  }
  return stems;
}

// A menu file renamed while entries move, so that it can be put back.
struct MenuRename {
  std::string from, to;  // menu names
};

// Renames the files of the entry at `from` to position `to`, noting each one.
DosError MoveGroupMenuFiles(std::string_view name, int from, int to,
                            std::vector<MenuRename>& done) {
  const std::string old_child = MenuChildName(name, from);
  const std::string new_child = MenuChildName(name, to);
  if (old_child.empty() || new_child.empty()) return DosError::kBadFileName;
  for (const std::string& stem : GroupMenuFiles(name, from)) {
    MenuRename rename{stem, new_child + stem.substr(new_child.size())};
    DosError error = RenameFile(MenuFileName(rename.from), MenuFileName(rename.to));
    if (error != DosError::kNone) return error;
    done.push_back(std::move(rename));
  }
  return DosError::kNone;
}

// Undoes the renames, last first.
void PutBackMenuFiles(const std::vector<MenuRename>& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it)
    RenameFile(MenuFileName(it->to), MenuFileName(it->from));
}

}  // namespace

DosError RenameGroupMenuFiles(std::string_view name, int from, int to) {
  std::vector<MenuRename> done;
  DosError error = MoveGroupMenuFiles(name, from, to, done);
  if (error != DosError::kNone) PutBackMenuFiles(done);
  return error;
}

DosError WriteMenuFile(std::string_view name) {
  if (!IsMenuName(name)) return DosError::kBadFileName;
  TextWriter writer;
  // The position each entry takes in the file; -1 for an empty slot.
  std::array<int, kMenuSlotCount> moved;
  moved.fill(-1);
  int next = 0;
  int last_entry = -1;
  for (int p = 0; p < kMenuSlotCount; ++p) {
    const MenuItem& item = g_start_menu.items[static_cast<size_t>(p)];
    if (item.title.empty()) continue;
    if (!MenuItemProblem(item).empty()) return DosError::kBadFileName;
    WriteLine(writer, MenuLineText(item));
    moved[static_cast<size_t>(p)] = next++;
    last_entry = p;
  }
  for (const std::string& line : g_start_menu.extra_lines) {
    // Kept as they stand, except that none may turn into a section tag.
    WriteLine(writer, line.front() == '[' ? " " + line : line);
  }

  // Empty slots after the last entry are no gap. The menus under a gap's
  // letter are unreachable; they go first, so that no rename meets them.
  const bool closes_gap = next != last_entry + 1;
  std::vector<MenuRename> done;
  if (closes_gap) {
    for (int p = 0; p < last_entry; ++p) {
      if (moved[static_cast<size_t>(p)] >= 0) continue;
      for (const std::string& stem : GroupMenuFiles(name, p))
        DeleteFile(MenuFileName(stem));
    }
    for (int p = 0; p <= last_entry; ++p) {
      const int to = moved[static_cast<size_t>(p)];
      if (to < 0 || to == p) continue;
      DosError error = MoveGroupMenuFiles(name, p, to, done);
      if (error != DosError::kNone) {
        PutBackMenuFiles(done);
        return error;
      }
    }
  }
  // Menu files are temporaries of the run: "orvane.ini" keeps the menus.
  DosError error = WriteTemporaryFile(MenuFileName(name), writer.text);
  if (error != DosError::kNone) {
    PutBackMenuFiles(done);
    return error;
  }
  if (closes_gap) {
    std::array<MenuItem, kMenuSlotCount> closed{};
    for (int p = 0; p <= last_entry; ++p) {
      const int to = moved[static_cast<size_t>(p)];
      if (to >= 0)
        closed[static_cast<size_t>(to)] = std::move(g_start_menu.items[static_cast<size_t>(p)]);
    }
    g_start_menu.items = std::move(closed);
  }
  return DosError::kNone;
}

// ---------------------------------------------------------------------------
// [SECTION] The Start-menu window
// ---------------------------------------------------------------------------

MenuPlacement PlaceStartMenu(int x, int y, int last_position) {
  const int n = last_position;
  MenuPlacement at;
  at.left = x;
  at.right = x + kMenuWidth;
  if (y + kMenuRowHeight * n + 16 > 454) {
    at.bottom = y;
    at.top = y - kMenuRowHeight * n - 21;
    if (at.top < 0) {
      at.top = 3;
      at.bottom = kMenuRowHeight * n + 23;
    }
  } else {
    if (y < kMenuRowHeight) y = kMenuRowHeight;
    at.top = y - kMenuRowHeight;
    at.bottom = y + kMenuRowHeight * n + 3;
  }
  return at;
}

int MenuRowBaseline(const MenuPlacement& at, int last_position, int position) {
  return kMenuRowHeight * (last_position - position) + at.top + 22 - 7;
}

int MenuPositionAt(const MenuPlacement& at, int last_position, int y) {
  const double row = last_position - static_cast<double>(y - at.top) / kMenuRowHeight + 1;
  int position = static_cast<int>(std::floor(row));
  if (position < 0) position = 0;
  if (position > last_position) position = last_position;
  return position;
}

namespace {

constexpr double kRestOpenSeconds = 0.2;     // flag 4: a resting pointer opens a group
constexpr double kRevealStepSeconds = 0.01;  // flag 3: each step of the opening animation
constexpr int kRevealSteps = 4;              // the root grows upwards in quarters
constexpr int kRevealStepWidth = 47;         // a group grows to the right: 46, 93, 140
constexpr int kEntriesRight = 135;           // entry regions: x .. x + 135
constexpr int kArrowLeft = 125, kArrowRight = 150;
constexpr int kBarLeft = 22, kBarRight = 128;  // the selection bar
constexpr int kIconLeft = 2, kTitleLeft = 28, kArrowX = 133;
static_assert(kMenuTitleWidth == kBarRight - kTitleLeft - 1);
constexpr int kChildOffset = 124;

constexpr std::string_view kHelpTopic = "DOS Menu";
constexpr int kHelpX = 150, kHelpY = 150;

// Region numbers of a level.
constexpr int kArrowRegion = 0, kEntryRegion = 1, kEntryRightRegion = 2, kHelpRegion = 3,
              kOptionsRegion = 4, kStartRegion = 5, kMoveRegion = 6, kOutsideRegion = 7;

// Keys as read.
constexpr std::string_view kKeyUp = std::string_view("\0H", 2);
constexpr std::string_view kKeyDown = std::string_view("\0P", 2);
constexpr std::string_view kKeyRight = std::string_view("\0M", 2);
constexpr std::string_view kKeyLeft = std::string_view("\0K", 2);

int Flag(int n) {
  return g_settings.environment_flags[static_cast<size_t>(n)];
}

// One open level of the window.
struct Level {
  std::string name;
  int x = 0, y = 0;  // as the level was opened
  int last = 0;      // the last position n
  MenuPlacement at;
  int selected = 0;
  Level* parent = nullptr;
  int opener = -1;  // the parent's position that opened this level

  // What the level covers. When the screen beneath could not be saved, the
  // window beneath is drawn anew instead when the level goes.
  bool on_screen = false;              // the level is drawn over the screen
  bool screen_saved = false;           // the screen beneath is in the level's region file
  bool overlay_saved = false;          // the regions beneath are saved under the level's name
  Overlay overlay_beneath;             // a copy, used when they could not be saved
  bool redraw = false;                 // a child could not put back what it covered
  bool beneath_lost = false;           // ... and so the screen beneath this level needs drawing too
  int pointer_x = -1, pointer_y = -1;  // where the pointer was last seen

  // The pointer resting on an entry (flag 4) or outside the level.
  int rest_position = -1;
  double rest_since_s = 0;
  bool rest_used = false;
  double outside_since_s = -1;

  // A press outside a child level closed the child and is still held: it
  // closes only the child, so until it is released this level does not
  // close on it (it may still act on one of this level's rows).
  bool child_press_held = false;
};

const MenuItem& Entry(int position) {
  return g_start_menu.items[static_cast<size_t>(position)];
}

bool EntryExists(int position) {
  return position >= 0 && position < kMenuSlotCount && !Entry(position).title.empty();
}

int RowTop(const Level& level, int position) {
  return level.at.top + kMenuRowHeight * (level.last - position);
}

// The selection bar of a row, with the title, on or off.
void DrawRowBar(const Level& level, int position, bool on) {
  const int x = level.at.left;
  const int top = RowTop(level, position) + 2;
  const int bottom = RowTop(level, position) + kMenuRowHeight;
  const int background = RoleColour(on ? role::kMenuHilight : role::kMenuBgrd);
  FillBox(x + kBarLeft, top, x + kBarRight, bottom, background);
  if (on && Flag(2) != 0) {
    DrawLine(x + kBarLeft, top, x + kBarRight, top, 8);
    DrawLine(x + kBarLeft, top, x + kBarLeft, bottom, 8);
    const int light = RoleColour(role::kMenuBgrd) + 8;
    DrawLine(x + kBarLeft + 1, bottom, x + kBarRight, bottom, light);
    DrawLine(x + kBarRight, top + 1, x + kBarRight, bottom, light);
  }
  const MenuItem& item = Entry(position);
  if (item.title.empty()) return;
  SelectFontAssignment(kMenuFontSlot);
  int width = kMenuTitleWidth;
  const std::string shown = FitText(item.title, width);
  DrawText(shown, x + kTitleLeft, MenuRowBaseline(level.at, level.last, position),
           RoleColour(on ? role::kMenuHilightText : role::kMenuTextForg));
}

// The whole level: frame, icons, group arrows, titles and the selection bar.
void DrawLevel(const Level& level) {
  const MenuPlacement& at = level.at;
  const int light = RoleColour(role::kMenuBgrd) + 8;
  FillBox(at.left + 2, at.top + 2, at.right - 2, at.bottom - 2, RoleColour(role::kMenuBgrd));
  DrawBox(at.left, at.top, at.right, at.bottom, RoleColour(role::kObjectBorder));
  DrawLine(at.left + 1, at.top + 1, at.right - 1, at.top + 1, light);
  DrawLine(at.left + 1, at.top + 1, at.left + 1, at.bottom - 1, light);
  DrawLine(at.right - 1, at.top + 2, at.right - 1, at.bottom - 1, 8);
  DrawLine(at.left + 2, at.bottom - 1, at.right - 1, at.bottom - 1, 8);
  const int text = RoleColour(role::kMenuTextForg);
  for (int p = 0; p <= level.last; ++p) {
    const MenuItem& item = Entry(p);
    if (item.title.empty()) continue;
    const int baseline = MenuRowBaseline(at, level.last, p);
    const std::string& icon = IsGroupItem(item) ? g_config.group_icon : item.icon;
    if (!icon.empty()) DrawIcon(icon, at.left + kIconLeft, baseline + 7 - 21, text);
    if (IsGroupItem(item)) {
      Draw("bm" + std::to_string(at.left + kArrowX) + "," + std::to_string(baseline) + "c" +
           std::to_string(text) + std::string(kGroupArrowDrawing));
    }
    DrawRowBar(level, p, p == level.selected);
  }
}

// Draws the level, revealed step by step under flag 3: the root from its
// bottom upwards in quarters, a group from its left edge to the right.
void ShowLevelDrawing(const Level& level) {
  PollEvent(2);
  const MenuPlacement& at = level.at;
  if (Flag(3) != 1) {
    DrawLevel(level);
    return;
  }
  if (level.name == kRootMenuName) {
    const int height = at.bottom - at.top;
    for (int step = 1; step <= kRevealSteps; ++step) {
      SetClip(at.left, at.bottom - height * step / kRevealSteps, at.right, at.bottom);
      DrawLevel(level);
      ResetClip();
      PauseSeconds(kRevealStepSeconds);
    }
  } else {
    for (int step = 1; step * kRevealStepWidth - 1 <= kMenuWidth; ++step) {
      SetClip(at.left, at.top, at.left + step * kRevealStepWidth - 1, at.bottom);
      DrawLevel(level);
      ResetClip();
      PauseSeconds(kRevealStepSeconds);
    }
  }
}

void SetMenuRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action) {
  DefineRegion(n, x1, y1, x2, y2, button, code, action, kind::kPlain);
}

// The level's hit regions (the table was saved under the level's name).
//
//   region       area                           button  code  action
//   0 arrows     x + 125 .. x + 150, the level  left    3     release; also resting
//   1 entries    x .. x + 135, the level        left    1     release; also resting
//   2 entries    the same                       right   2     release
//   3 Help       (590, 0)-(639, 20), F1         left    72    release
//   4 Options    (570, 450)-(639, 479), Alt+O   left    24    release
//   5 Start      (0, 450)-(70, 479), Space      left    27    release
//   6 screen     (0, 0)-(640, 480)              both    28    resting only
//   7 screen     the same                       any     27    at the press
//
// Region 6 asks for both buttons so that a single press passes on to 7.
void BuildLevelRegions(const Level& level) {
  for (HitRegion& r : g_overlay.regions)
    r = HitRegion{};
  const MenuPlacement& at = level.at;
  SetMenuRegion(kArrowRegion, at.left + kArrowLeft, at.top, at.left + kArrowRight, at.bottom, 1,
                menu_code::kGroupArrow, -1);
  SetMenuRegion(kEntryRegion, at.left, at.top, at.left + kEntriesRight, at.bottom, 1,
                menu_code::kEntryClick, -1);
  SetMenuRegion(kEntryRightRegion, at.left, at.top, at.left + kEntriesRight, at.bottom, 2,
                menu_code::kEntryRightClick, 1);
  SetMenuRegion(kHelpRegion, 590, 0, 639, 20, 1, menu_code::kHelp, 1);
  g_overlay.regions[kHelpRegion].key = {'\0', ';'};
  SetMenuRegion(kOptionsRegion, 570, 450, 639, 479, 1, menu_code::kOptions, 1);
  g_overlay.regions[kOptionsRegion].key = {'\0', '\x18'};
  SetMenuRegion(kStartRegion, 0, 450, 70, 479, 1, menu_code::kClose, 1);
  g_overlay.regions[kStartRegion].key = {' ', '\0'};
  SetMenuRegion(kMoveRegion, 0, 0, 640, 480, 3, menu_code::kPointerMoved, 6);
  SetMenuRegion(kOutsideRegion, 0, 0, 640, 480, 0, menu_code::kClose, 0);
}

std::string ScreenFileName(const Level& level) {
  return level.name + ".bin";
}

// Reads the level's menu and places it; false when it has no entry left.
bool LoadLevel(Level& level) {
  const int last = ReadMenuFile(level.name);
  if (last < 0) return false;
  level.last = last;
  level.at = PlaceStartMenu(level.x, level.y, last);
  if (level.selected > last || !EntryExists(level.selected)) level.selected = 0;
  return true;
}

// Saves what lies under the level and the current regions, builds the
// level's regions and draws it.
void SaveScreenUnder(Level& level) {
  const MenuPlacement& at = level.at;
  level.screen_saved = ScreenImage(ScreenFileName(level), 1, at.left, at.top - 2, at.right,
                                   at.bottom + 1) == DosError::kNone;
  level.on_screen = true;
}

// Puts back the screen the level covered; when that cannot be done, the
// parent level or the window beneath is drawn anew.
void RestoreScreenUnder(Level& level) {
  if (!level.on_screen) return;
  PollEvent(2);
  const bool restored =
      level.screen_saved && ScreenImage(ScreenFileName(level), 2) == DosError::kNone;
  level.on_screen = false;
  level.screen_saved = false;
  if (restored && !level.beneath_lost) return;
  level.beneath_lost = false;
  if (level.parent != nullptr) {
    level.parent->redraw = true;
    level.parent->beneath_lost = true;
  } else {
    g_events.redraw_all = true;
  }
}

void OpenLevel(Level& level) {
  PollEvent(2);
  SaveScreenUnder(level);
  level.pointer_x = g_events.previous_x;
  level.pointer_y = g_events.previous_y;
  level.overlay_beneath = g_overlay;
  level.overlay_saved = MouseOverlay(level.name, 1) == DosError::kNone;
  BuildLevelRegions(level);
  ShowLevelDrawing(level);
}

// Puts back the regions and the screen the level covered.
void CloseLevel(Level& level) {
  PollEvent(2);
  if (level.overlay_saved) {
    MouseOverlay(level.name, 2);
  } else {
    g_overlay = level.overlay_beneath;
  }
  RestoreScreenUnder(level);
}

// Redraws the level after its file changed: the screen under it comes back,
// the file is read again and the level drawn anew in the same place. False
// when the menu lost all its entries (the level is then closed).
bool ReopenLevel(Level& level) {
  RestoreScreenUnder(level);
  const int last = ReadMenuFile(level.name);
  if (last < 0) return false;
  level.last = last;
  level.at = PlaceStartMenu(level.x, level.y, last);
  if (level.selected > last || !EntryExists(level.selected)) level.selected = 0;
  SaveScreenUnder(level);
  BuildLevelRegions(level);
  ShowLevelDrawing(level);
  return true;
}

void Select(Level& level, int position) {
  if (position == level.selected) return;
  PollEvent(2);
  DrawRowBar(level, level.selected, false);
  level.selected = position;
  DrawRowBar(level, level.selected, true);
}

bool Holds(const MenuPlacement& at, int x, int y) {
  return at.left <= x && x <= at.right && at.top <= y && y <= at.bottom;
}

int ShowLevel(Level& level);

// What happened to a level after one of its actions.
enum class Outcome { kStay, kCloseAll, kCloseLevel };

// Opens the group at the position as a child level. The loaded-menu table
// holds the child's menu meanwhile, so this level reads its own file again.
Outcome OpenGroup(Level& level, int position) {
  Level child;
  child.name = MenuChildName(level.name, position);
  child.x = level.at.left + kChildOffset;
  child.y = level.at.bottom - kMenuRowHeight * position - 3;
  child.parent = &level;
  child.opener = position;
  const int result = child.name.empty() ? kMenuCloseAll : ShowLevel(child);
  if (result == kMenuCloseAll) return Outcome::kCloseAll;
  level.child_press_held = ReadMouse().buttons != 0;
  const int before = level.last;
  if (!LoadLevel(level)) return Outcome::kCloseAll;
  if (level.last != before) return ReopenLevel(level) ? Outcome::kStay : Outcome::kCloseAll;
  if (level.redraw) {
    PollEvent(2);
    DrawLevel(level);
  }
  level.redraw = false;
  return Outcome::kStay;
}

// Carries out the entry at the position: a group opens, a program or a
// shortcut goes to the launcher.
Outcome Choose(Level& level, int position) {
  if (!EntryExists(position)) return Outcome::kStay;
  if (IsGroupItem(Entry(position))) return OpenGroup(level, position);
  if (g_start_menu_hooks.launch == nullptr) return Outcome::kStay;
  const int outcome = g_start_menu_hooks.launch(position);
  if (outcome == kLaunchCarriedOut) return Outcome::kCloseAll;
  // The launcher's dialogs restored what they covered; the table may hold
  // another menu now, and a menu the launcher wrote may have closed a gap.
  const int before = level.last;
  if (!LoadLevel(level)) return Outcome::kCloseAll;
  if (level.last != before) return ReopenLevel(level) ? Outcome::kStay : Outcome::kCloseAll;
  return Outcome::kStay;
}

Outcome EditEntry(Level& level) {
  if (g_start_menu_hooks.edit_entry == nullptr) return Outcome::kStay;
  const int changed = g_start_menu_hooks.edit_entry(level.name, level.selected);
  if (changed == 0) {
    LoadLevel(level);
    return Outcome::kStay;
  }
  if (changed == 2) return Outcome::kCloseAll;
  return ReopenLevel(level) ? Outcome::kStay : Outcome::kCloseAll;
}

// The pointer resting over the level's entries: it selects the row under it,
// and under flag 4 a group opens after kRestOpenSeconds on its row.
Outcome PointerOverEntries(Level& level, int x, int y) {
  const int position = MenuPositionAt(level.at, level.last, y);
  const double now = SecondsSinceMidnight();
  level.outside_since_s = -1;
  const bool moved = x != level.pointer_x || y != level.pointer_y;
  level.pointer_x = x;
  level.pointer_y = y;
  if (position != level.rest_position) {
    level.rest_position = position;
    level.rest_since_s = now;
    level.rest_used = false;
  }
  // The selection follows the pointer only when it moves, so that keys can
  // move it while the pointer stays over the level.
  if (moved && EntryExists(position)) Select(level, position);
  if (Flag(4) == 1 && !level.rest_used && EntryExists(position) && IsGroupItem(Entry(position)) &&
      now - level.rest_since_s >= kRestOpenSeconds) {
    level.rest_used = true;
    return OpenGroup(level, position);
  }
  return Outcome::kStay;
}

// The pointer resting outside the level. Under flag 4 a group level closes
// when the pointer has rested on another row of its parent for
// kRestOpenSeconds; it stays open anywhere else, and over the row that
// opened it.
Outcome PointerOutside(Level& level, int x, int y) {
  level.rest_position = -1;
  level.pointer_x = x;
  level.pointer_y = y;
  if (Flag(4) != 1 || level.parent == nullptr) return Outcome::kStay;
  const Level& parent = *level.parent;
  const bool over_other_row =
      Holds(parent.at, x, y) && MenuPositionAt(parent.at, parent.last, y) != level.opener;
  if (!over_other_row) {
    level.outside_since_s = -1;
    return Outcome::kStay;
  }
  const double now = SecondsSinceMidnight();
  if (level.outside_since_s < 0) level.outside_since_s = now;
  if (now - level.outside_since_s >= kRestOpenSeconds) return Outcome::kCloseLevel;
  return Outcome::kStay;
}

Outcome HandleKey(Level& level, const std::string& key) {
  const bool is_root = level.name == kRootMenuName;
  auto single = [&](char c) { return key.size() == 1 && key[0] == c; };
  if (key == kKeyUp || single('\x1e')) {
    Select(level, level.selected >= level.last ? 0 : level.selected + 1);
  } else if (key == kKeyDown || single('\x1f')) {
    Select(level, level.selected <= 0 ? level.last : level.selected - 1);
  } else if (key == kKeyRight || single('\x1c')) {
    if (EntryExists(level.selected) && IsGroupItem(Entry(level.selected)))
      return OpenGroup(level, level.selected);
  } else if (key == kKeyLeft || single('\x1d')) {
    if (!is_root) return Outcome::kCloseLevel;
  } else if (single('\r')) {
    return Choose(level, level.selected);
  } else if (single('\x1b')) {
    return Outcome::kCloseLevel;
  }
  return Outcome::kStay;
}

Outcome HandleEvent(Level& level, int code) {
  switch (code) {
    case menu_code::kEntryClick:
    case menu_code::kGroupArrow: {
      if (g_events.click_kind == kRestingClick)
        return PointerOverEntries(level, g_events.event_x, g_events.event_y);
      const int position = MenuPositionAt(level.at, level.last, g_events.event_y);
      if (!EntryExists(position)) return Outcome::kStay;
      Select(level, position);
      level.rest_position = position;
      level.rest_used = true;
      return Choose(level, position);
    }
    case menu_code::kEntryRightClick: {
      const int position = MenuPositionAt(level.at, level.last, g_events.event_y);
      if (!EntryExists(position)) return Outcome::kStay;
      Select(level, position);
      return EditEntry(level);
    }
    case menu_code::kHelp:
      if (g_start_menu_hooks.help != nullptr)
        g_start_menu_hooks.help(std::string(kHelpTopic), kHelpX, kHelpY);
      LoadLevel(level);
      return Outcome::kStay;
    case menu_code::kOptions:
      if (g_start_menu_hooks.options != nullptr) g_start_menu_hooks.options();
      LoadLevel(level);
      return Outcome::kStay;
    case menu_code::kClose:
      // The outside region acts at the press (click kind 0).
      if (level.child_press_held && g_events.click_kind == 0) return Outcome::kStay;
      return Outcome::kCloseLevel;
    case menu_code::kPointerMoved:
      return PointerOutside(level, g_events.event_x, g_events.event_y);
    default:
      return Outcome::kStay;
  }
}

// Runs one level until it closes.
int ShowLevel(Level& level) {
  if (!LoadLevel(level)) return kMenuCloseAll;
  level.selected = 0;
  ++g_start_menu.open_levels;
  OpenLevel(level);
  Outcome outcome = Outcome::kStay;
  while (outcome == Outcome::kStay) {
    // A poll can both report the resting pointer and leave a key.
    const int code = PollEvent(0);
    const std::string key = g_events.last_key;
    if (code != 0) outcome = HandleEvent(level, code);
    if (outcome == Outcome::kStay && !key.empty()) outcome = HandleKey(level, key);
    if (level.child_press_held && ReadMouse().buttons == 0) level.child_press_held = false;
  }
  CloseLevel(level);
  --g_start_menu.open_levels;
  return outcome == Outcome::kCloseAll ? kMenuCloseAll : kMenuCloseLevel;
}

void ShowHelpTopic(const std::string& topic, int x, int y) {
  ShowHelpAt(topic, x, y);
}

// The launcher and the help viewer. The entry editor and the Options dialog
// register their own hooks when they are part of the program.
StartMenuHooks DefaultStartMenuHooks() {
  StartMenuHooks hooks;
  hooks.launch = LaunchItem;
  hooks.help = ShowHelpTopic;
  return hooks;
}

}  // namespace

int ShowStartMenu(std::string_view name, int x, int y) {
  Level level;
  level.name = std::string(name);
  level.x = x;
  level.y = y;
  return ShowLevel(level);
}
