/*
 * Keeps a table of saved screen rectangles and draws the parts of a window that take no input.
 * Saving captures the pixels into a region file and notes the rectangle in g_frames.saved;
 * restoring checks that file against the noted rectangle before any block is put back. Drawing
 * goes through DrawRegion, which sets the clip and the font, hands the region to a helper here or
 * to a drawer registered in g_frames, then removes the clip and settles the redraw flag. Hooks and
 * drawers therefore have to be registered before the first call that needs them.
 */
#include "toolkit/frames.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/settings.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"
#include "toolkit/regions.h"

FramesState g_frames;

void ResetFramesState() {
  g_frames = FramesState{};
}

void SetRegionDrawer(int kind, RegionDrawer drawer) {
  if (kind >= 0 && kind < kDrawnKindCount) g_frames.drawers[size_t(kind)] = drawer;
}

void SetHidePointerHook(HidePointerHook hook) {
  g_frames.hide_pointer = hook;
}
void SetFatalErrorHook(FatalErrorHook hook) {
  g_frames.fatal = hook;
}

// If the hook returns after all, the message is printed and the program still ends here, which
// keeps the promise of [[noreturn]] that callers such as ScreenImage build on.
void EndWithToolkitError(std::string_view message) {
  std::string text(message);
  if (g_frames.fatal != nullptr) g_frames.fatal(text);
  PrintLine(text);
  ExitProgram(kToolkitFatalExitCode);
}

int RoundHalfEven(double value) {
  // NaN and infinities become 0, and the clamp comes before the cast because converting an
  // out-of-range double to int is undefined. In the default rounding mode 2.5 gives 2 and 3.5
  // gives 4.
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = std::numeric_limits<int>::max();
  double rounded = std::nearbyint(std::clamp(value, -kLimit, kLimit));
  return int(rounded);
}

// ---- Screen-region store -----------------------------------------------------

namespace {

struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Sorts the corners so that (x1, y1) is the upper left one; the size calculations rely on this.
Rect Ordered(int x1, int y1, int x2, int y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Folds only a-z, so letters outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// An empty name is refused first because free entries have empty names and would otherwise match
// it.
int FindSaved(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kSavedRegionCount; ++i) {
    if (SameName(g_frames.saved[size_t(i)].name, name)) return i;
  }
  return -1;
}

// Plain concatenation: the work directory has to end in its own separator.
std::string WorkFile(std::string_view name) {
  return g_settings.work_directory + std::string(name);
}

// Low byte first; bits above 16 are dropped, which the length word of large areas depends on.
void PutWord(std::string& bytes, size_t value) {
  bytes.push_back(char(value & 0xFF));
  bytes.push_back(char((value >> 8) & 0xFF));
}

int Word(const std::string& bytes, size_t at) {
  return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
}

// Reads a region file for the rectangle and puts its block at (x, y). Every
// number of the file must agree with the rectangle before anything is drawn.
DosError RestoreFromFile(const std::string& path, Rect rect, int x, int y) {
  // The rectangle has to be ordered already, since width and height below are taken as x2 - x1 + 1
  // and y2 - y1 + 1.
  size_t data_length = RegionDataLength(rect.x1, rect.y1, rect.x2, rect.y2);
  size_t expected = kRegionFileHeaderBytes + data_length;
  Result<std::string> file = ReadWholeFile(path, expected + 1);
  if (!file.ok()) return file.error;
  const std::string& bytes = file.value;
  // The size is tested first: even a one-pixel rectangle expects 17 bytes, so the later reads up
  // to byte 10 stay inside the string. The length word is compared by its low 16 bits, as it was
  // written.
  if (bytes.size() != expected || uint8_t(bytes[0]) != kRegionFileMark ||
      size_t(Word(bytes, 5)) != (data_length & 0xFFFF)) {
    return DosError::kPathFileAccess;
  }
  int width = rect.x2 - rect.x1 + 1, height = rect.y2 - rect.y1 + 1;
  if (Word(bytes, 7) != width || Word(bytes, 9) != height) return DosError::kPathFileAccess;
  size_t block_size = ImageBlockSize(width, height);
  // Takes only the image block, leaving out the 7 header bytes and the spare bytes at the end.
  ImageBlock block(bytes.begin() + kRegionFileHeaderBytes,
                   bytes.begin() + long(kRegionFileHeaderBytes + block_size));
  return PutBlock(x, y, block) ? DosError::kNone : DosError::kPathFileAccess;
}

DosError SaveToFile(const std::string& path, Rect rect) {
  // A difference of 0xFFFF means 0x10000 pixels, which no longer fits the 16-bit width and height
  // that a restore compares.
  if (rect.x2 - rect.x1 >= 0xFFFF || rect.y2 - rect.y1 >= 0xFFFF) return DosError::kBadFileName;
  return CreatePrivateFile(path, RegionFileBytes(rect.x1, rect.y1, rect.x2, rect.y2));
}

}  // namespace

// A row takes its width rounded up to whole groups of 8 pixels. For 0 to 520 by 0 to 130, w is 528
// / 8 = 66 and h is 131, so the result is 2 * (1 + 34588 / 2) = 34590. The 64-bit differences keep
// extreme coordinates from overflowing.
size_t RegionDataLength(int x1, int y1, int x2, int y2) {
  Rect r = Ordered(x1, y1, x2, y2);
  size_t w = size_t((int64_t(r.x2) - r.x1 + 8) / 8);
  size_t h = size_t(int64_t(r.y2) - r.y1 + 1);
  return 2 * (1 + (4 + 4 * w * h) / 2);
}

std::string RegionFileBytes(int x1, int y1, int x2, int y2) {
  Rect r = Ordered(x1, y1, x2, y2);
  ImageBlock block = CaptureBlock(r.x1, r.y1, r.x2, r.y2);
  size_t length = RegionDataLength(r.x1, r.y1, r.x2, r.y2);
  std::string bytes;
  bytes.reserve(kRegionFileHeaderBytes + length);
  bytes.push_back(char(kRegionFileMark));
  PutWord(bytes, 0);  // memory position: no meaning here
  PutWord(bytes, 0);
  // Only the low 16 bits are stored: a full length of 71814 is written as 6278.
  PutWord(bytes, length);
  bytes.append(block.begin(), block.end());
  bytes.resize(kRegionFileHeaderBytes + length, '\0');  // the spare bytes
  return bytes;
}

DosError ScreenImage(std::string_view name, double mode_real, double x1_real, double y1_real,
                     double x2_real, double y2_real) {
  // The pointer goes first in every mode, so that it is neither captured with the pixels nor left
  // on top of a restored block.
  if (g_frames.hide_pointer != nullptr) g_frames.hide_pointer();
  int mode = RoundHalfEven(mode_real);
  int x1 = RoundHalfEven(x1_real), y1 = RoundHalfEven(y1_real);
  int x2 = RoundHalfEven(x2_real), y2 = RoundHalfEven(y2_real);
  Rect rect = Ordered(x1, y1, x2, y2);

  switch (mode) {
    case 1: {
      if (!IsBareName(name)) return DosError::kBadFileName;
      // Freeing the old entry before looking for a free one lets a name be saved again even when
      // the table is full.
      int old = FindSaved(name);
      if (old >= 0) g_frames.saved[size_t(old)] = SavedRegion{};
      int slot = -1;
      for (int i = 0; i < kSavedRegionCount && slot < 0; ++i) {
        if (g_frames.saved[size_t(i)].name.empty()) slot = i;
      }
      if (slot < 0) EndWithToolkitError("Error--more than 46 screen images.");
      // The entry is filled in only after the file has been written, so a failed save leaves no
      // entry for the name, not even the earlier one.
      DosError error = SaveToFile(WorkFile(name), rect);
      if (error != DosError::kNone) return error;
      g_frames.saved[size_t(slot)] = SavedRegion{
          std::string(name), rect.x1,
          rect.y1,           rect.x2,
          rect.y2,           long(RegionDataLength(rect.x1, rect.y1, rect.x2, rect.y2) / 2)};
      return DosError::kNone;
    }
    case 2: {
      int slot = FindSaved(name);
      if (slot < 0) {
        EndWithToolkitError("Error--could not restore screen image " + std::string(name));
      }
      // A copy is needed because the entry is cleared before its name and corners are used.
      SavedRegion entry = g_frames.saved[size_t(slot)];
      g_frames.saved[size_t(slot)] = SavedRegion{};
      Rect saved{entry.x1, entry.y1, entry.x2, entry.y2};
      // The pair (0, 0) stands for the recorded corner, so this mode cannot move a block to the
      // screen's own corner. A single zero counts as a real coordinate: (0, 50) is used as given.
      int at_x = x1 == 0 && y1 == 0 ? entry.x1 : x1;
      int at_y = x1 == 0 && y1 == 0 ? entry.y1 : y1;
      std::string path = WorkFile(entry.name);
      DosError error = RestoreFromFile(path, saved, at_x, at_y);
      // Deleted whether or not the restore worked, to match the entry that is already free.
      DeleteFile(path);
      return error;
    }
    case 3: {
      int slot = FindSaved(name);
      if (slot < 0) return DosError::kNone;
      DeleteFile(WorkFile(g_frames.saved[size_t(slot)].name));
      g_frames.saved[size_t(slot)] = SavedRegion{};
      return DosError::kNone;
    }
    case 4:
      for (SavedRegion& entry : g_frames.saved) {
        if (entry.name.empty()) continue;
        DeleteFile(WorkFile(entry.name));
        entry = SavedRegion{};
      }
      return DosError::kNone;
    case 5:
      // Here and in mode 6 the name is used as the path itself, without the work directory and
      // without the bare-name test of mode 1.
      return SaveToFile(std::string(name), rect);
    case 6:
      return RestoreFromFile(std::string(name), rect, x1, y1);
    default:
      return DosError::kInternal;
  }
}

void DiscardAllScreenImages() {
  ScreenImage("", 4);
}

// ---- Drawing the frame kinds ---------------------------------------------------

namespace {

// The colour a decoration takes from the kind its label names; -1 when the
// label names none of them.
int DecorationRole(int named_kind) {
  // Kinds 0, 5, 8 and 11 have no colour here; DrawDecoration then keeps the region's own colour or
  // handles 0 itself.
  switch (named_kind) {
    case 1:
      return role::kButtonBgrd;
    case 2:
      return role::kListBoxBgrd;
    case 3:
      return role::kTextInputBgrd;
    case 4:
      return role::kScrollbarBgrd;
    case 6:
      return role::kTitleBarBgrd;
    case 7:
      return role::kWindowShadow;
    case 9:
      return role::kWindowBgrd;
    case 10:
      return role::kObjectBorder;
    case 12:
      return role::kMenuBgrd;
    case 13:
      return role::kListBoxBgrd;
    case 14:
      return role::kStatusBarBgrd;
    default:
      return -1;
  }
}

// The fill starts one pixel inside, so the outline stays visible.
void FilledFrame(int x1, int y1, int x2, int y2, int fill_role) {
  DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
  FillBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, RoleColour(fill_role));
}

void DrawTitleBar(const HitRegion& r, int x1, int y1, int x2, int y2) {
  FilledFrame(x1, y1, x2, y2, role::kTitleBarBgrd);
  std::string text = r.label;
  int w = TextWidth(text);
  int inner = x2 - x1 - 2;
  // FitText takes w as the limit and gives back the width of the part it kept, so the centring
  // below uses the shortened text.
  if (w > inner) {
    w = inner;
    text = FitText(r.label, w);
  }
  // The position as a whole is rounded, halves to even.
  int x = RoundHalfEven(x1 + (x2 - x1 - w - 2) / 2.0);
  // A nonzero state is the baseline's distance above the bottom edge. Otherwise it follows from
  // the height: for a bar 18 pixels high, floor((18 - 12) / 2) puts it 3 pixels above y2.
  int y = r.state != 0 ? y2 - r.state : y2 - int(std::floor((y2 - y1 - 12) / 2.0));
  int colour = RoleColour(role::kTitleBarText);
  DrawText(text, x, y, colour);
  // value is a 1-based character position: the text from there on is drawn a second time one pixel
  // to the right, which makes it look bold. A position past the shortened text is ignored.
  if (r.value > 0 && size_t(r.value) <= text.size()) {
    size_t from = size_t(r.value) - 1;
    DrawText(std::string_view(text).substr(from),
             x + TextWidth(std::string_view(text).substr(0, from)) + 1, y, colour);
  }
}

void DrawShadow(int x1, int y1, int x2, int y2) {
  // Two strips 4 pixels thick along the bottom and right edges; the window drawn over the rest
  // hides nothing of them only if it is offset from this region.
  int colour = RoleColour(role::kWindowShadow);
  FillBox(x1, y2 - 3, x2, y2, colour);
  FillBox(x2 - 3, y1, x2, y2, colour);
}

void DrawLabel(const HitRegion& r) {
  // States -1 to -15 choose colours 1 to 15 and -17 chooses colour 0; any other state keeps the
  // window text colour.
  int colour = RoleColour(role::kWindowText);
  if (r.state == -17) {
    colour = 0;
  } else if (r.state <= -1 && r.state >= -15) {
    colour = -r.state;
  }
  DrawText(r.label, r.x1, r.y1, colour);
  if (r.value == 1) DrawText(r.label, r.x1 + 1, r.y1, colour);
}

void DrawDecoration(HitRegion& r, int x1, int y1, int x2, int y2) {
  if (!r.label.empty()) {
    // A label holding a kind number replaces the colour in state, and the change stays in the
    // region. "9" gives the window background; "0" gives the border colour, but only for lines and
    // outlines (values 0 and 1).
    long named = NumberFromText(r.label);
    int from_kind = named >= 0 && named <= 14 ? DecorationRole(int(named)) : -1;
    if (from_kind >= 0) {
      r.state = int16_t(RoleColour(from_kind));
    } else if (named == 0 && (r.value == 0 || r.value == 1)) {
      r.state = int16_t(RoleColour(role::kObjectBorder));
    }
  }
  int colour = r.state & 15;
  switch (r.value) {
    case 0:
      DrawLine(x1, y1, x2, y2, colour);
      break;
    case 1:
      DrawBox(x1, y1, x2, y2, colour);
      break;
    case 2:
      FillBox(x1, y1, x2, y2, colour);
      break;
    case 3:
      DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
      FillBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, colour);
      break;
    default:
      break;
  }
}

void DrawStatusBar(const HitRegion& r, int x1, int y1, int x2, int y2) {
  int background = RoleColour(role::kStatusBarBgrd);
  int light = background + 8;
  DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
  DrawLine(x1 + 1, y1 + 1, x2 - 1, y1 + 1, light);
  FillBox(x1 + 1, y1 + 2, x2 - 1, y2 - 1, background);
  int w = TextWidth(r.label);
  // A value of -1 centres the text; any other value is its distance from the left edge, before the
  // 5 pixels added below.
  int offset = r.value == -1 ? RoundHalfEven((x2 - x1) / 2.0 - w / 2.0) : r.value;
  // Centres a 16-pixel text row. In a bar 20 pixels high, top is y1 + 3 and the baseline y1 + 16.
  int top = int(std::floor(y1 + (y2 - y1 - 16) / 2.0)) + 1;
  int x = x1 + offset + 5, baseline = top + 13;
  // State 1 puts the text in a sunken box, dark at top and left and light at bottom and right. The
  // narrower clip keeps long text off these edges until DrawRegion resets it.
  if (r.state == 1) {
    int px1 = x1 + r.value + 5, px2 = x2 - r.value - 5;
    int bottom = top + 17;
    DrawLine(px1, top, px2, top, 8);
    DrawLine(px1, top, px1, bottom, 8);
    DrawLine(px2, top + 1, px2, bottom, light);
    DrawLine(px1 + 1, bottom, px2 - 1, bottom, light);
    SetClip(px1 + 1, top + 1, px2 - 1, bottom - 1);
    x += 3;
    baseline += 1;
  }
  DrawText(r.label, x, baseline, RoleColour(role::kStatusBarText));
}

}  // namespace

void DrawRegion(int region_number) {
  if (region_number < 0 || region_number >= kRegionCount) return;
  HitRegion& r = g_overlay.regions[size_t(region_number)];
  int x1 = r.x1, y1 = r.y1;
  int x2 = std::min<int>(r.x2, 639), y2 = std::min<int>(r.y2, 479);
  int kind = r.kind;
  // An empty or reversed rectangle sets no clip, so its drawing is not cut to the region.
  if (kind != kind::kLabel && x1 < x2 && y1 < y2) SetClip(x1, y1, x2, y2);
  SelectFontAssignment(kind >= 0 && kind < kFontSlots ? kind : kDefaultFontSlot);

  switch (kind) {
    case kind::kPlain:
      break;
    case kind::kTitleBar:
      DrawTitleBar(r, x1, y1, x2, y2);
      break;
    case kind::kShadow:
      DrawShadow(x1, y1, x2, y2);
      break;
    case kind::kLabel:
      DrawLabel(r);
      break;
    case kind::kWindowBackground:
      FilledFrame(x1, y1, x2, y2, role::kWindowBgrd);
      break;
    case kind::kDecoration:
      DrawDecoration(r, x1, y1, x2, y2);
      break;
    case kind::kStatusBar:
      DrawStatusBar(r, x1, y1, x2, y2);
      break;
    default:
      // An interactive kind without a registered drawer draws nothing, yet its redraw flag is
      // still cleared below.
      if (kind >= 0 && kind < kDrawnKindCount && g_frames.drawers[size_t(kind)] != nullptr) {
        g_frames.drawers[size_t(kind)](region_number);
      }
      break;
  }

  ResetClip();
  // A drawer may have changed the table; the flag goes on the same region.
  HitRegion& drawn = g_overlay.regions[size_t(region_number)];
  drawn.redraw = kind == kind::kWindowBackground || kind == kind::kDecoration ? -1 : 0;
}
