/*
 * Finds a topic in a help file, lays it out as display lines with clickable links and shows it in
 * a window that runs its own event loop until it is closed. File lines are first joined and
 * wrapped with the link markers still in them; the markers are then taken out and turned into
 * character and pixel positions, which drawing and hit testing use later. The viewer keeps its
 * state in g_help and in the current overlay, so one window can be open at a time. A load that
 * fails after a link, Back, Contents or a font change sets the closing flag, and the loop then
 * restores the screen.
 */
#include "toolkit/help.h"

#include <algorithm>
#include <cmath>

#include "common/search_path.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

HelpState g_help;

void ResetHelpState() {
  g_help = HelpState{};
}

// ---------------------------------------------------------------------------
// [SECTION] Help file and topic layout
// ---------------------------------------------------------------------------

namespace {

// 4 MiB, the limit handed to ReadWholeFile. An error from that call reaches the user as the same
// "Could not find" message as a missing file.
constexpr size_t kMaxHelpFileBytes = 4u << 20;

// Changes a to z only; other bytes, accented letters among them, stay as they are and must match
// exactly when topics are compared.
std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Removes blanks only, not tabs. The result is a view into the caller's text and must not outlive
// it.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimRight(text);
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

bool IsMarker(char c) {
  return c == kHelpLinkStart || c == kHelpLinkEnd;
}

// The longest leading part of text[from, to) no wider than width_px, at least
// one character, so that a forced break always makes progress.
size_t FittingLength(std::string_view text, size_t from, size_t to, int width_px) {
  size_t n = 0;
  int width = 0;
  while (from + n < to) {
    int w = CharWidth(static_cast<unsigned char>(text[from + n]));
    if (n > 0 && width + w > width_px) break;
    width += w;
    ++n;
  }
  // The lower bound of 1 also covers from equal to to. WrapHelpLine calls this only while the
  // piece is still too wide, so there is a character to take.
  return std::max<size_t>(n, 1);
}

}  // namespace

// The form in which topics are compared: HelpTopic::name holds it, so GoBack can test it against
// the key of a history entry.
std::string HelpTopicKey(std::string_view topic) {
  return Upper(Trim(topic));
}

// Only the line is put into capitals here, so topic_key must already come from HelpTopicKey. For
// the key PRINTING, "**Printing**" matches with 8 + 4 = 12 characters, while blanks between the
// stars and the name make the length differ.
bool IsHelpHeadingOf(std::string_view line, std::string_view topic_key) {
  std::string_view t = TrimRight(line);
  if (t.size() != topic_key.size() + 4) return false;
  return Upper(t) == "**" + std::string(topic_key) + "**";
}

bool EndsHelpTopic(std::string_view line) {
  std::string_view t = TrimRight(line);
  // The two pairs of stars may overlap, so a line of just "**" also ends a topic although it names
  // none.
  return t.size() >= 2 && t.substr(0, 2) == "**" && t.substr(t.size() - 2) == "**";
}

// Accepts lines ending in LF or CR LF. Empty lines inside the text are kept, but a line end at the
// very end of the file adds no extra line: "a", empty, "b" come out as three entries whether or
// not "b" is terminated.
std::vector<std::string> SplitHelpLines(std::string_view file_text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < file_text.size()) {
    size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Takes the first heading that matches and collects text up to the next heading or the end of the
// file. A false result means no heading matched and leaves text_lines empty; a heading with
// nothing below it gives true with no lines.
bool ReadHelpTopicText(std::string_view file_text, std::string_view topic,
                       std::vector<std::string>& text_lines) {
  text_lines.clear();
  const std::string key = HelpTopicKey(topic);
  const std::vector<std::string> lines = SplitHelpLines(file_text);
  size_t n = 0;
  while (n < lines.size() && !IsHelpHeadingOf(lines[n], key))
    ++n;
  if (n == lines.size()) return false;
  ++n;
  while (n < lines.size() && !EndsHelpTopic(lines[n])) {
    std::string text = lines[n++];
    while (!text.empty() && text.back() == kHelpContinuation && n < lines.size()) {
      text += lines[n++];
    }
    // The marks stay in the text during the join because the loop above tests the last character;
    // they go here in one pass, including marks in the middle of a line.
    text.erase(std::remove(text.begin(), text.end(), kHelpContinuation), text.end());
    text_lines.push_back(std::move(text));
  }
  return true;
}

std::vector<std::string> HelpTopicNames(std::string_view file_text) {
  std::vector<std::string> names;
  for (const std::string& line : SplitHelpLines(file_text)) {
    std::string_view t = TrimRight(line);
    // More than four characters means there is something between the stars, so bare "**" or "****"
    // lines, which do end a topic, are not listed as names.
    if (t.size() > 4 && EndsHelpTopic(t)) names.emplace_back(t.substr(2, t.size() - 4));
  }
  return names;
}

// Example with characters 8 pixels wide and an area of 56: "aaa bbb ccc" is too wide at the blank
// after ccc, so "aaa bbb" is cut at the blank remembered before it, that blank is dropped, and
// "ccc " remains as the last line. Text that fits is returned unchanged, so an empty line stays
// one empty display line.
std::vector<std::string> WrapHelpLine(std::string_view marked, int width_px) {
  std::vector<std::string> out;
  if (TextWidth(marked) <= width_px) {
    out.emplace_back(marked);
    return out;
  }
  // The walk of the wrap: the text gets a trailing blank so that its last
  // word also ends at a blank; blanks inside links never break.
  std::string text(marked);
  text += ' ';
  size_t start = 0;
  size_t previous_space = std::string::npos;
  bool in_link = false;
  auto emit = [&](size_t end) { out.push_back(text.substr(start, end - start)); };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kHelpLinkStart) in_link = true;
    if (c == kHelpLinkEnd) in_link = false;
    if (c != ' ' || in_link) continue;
    if (TextWidth(std::string_view(text).substr(start, i - start)) > width_px) {
      if (previous_space != std::string::npos && previous_space >= start) {
        emit(previous_space);
        start = previous_space + 1;
      }
      // A word wider than the text area on its own: break it by force.
      while (TextWidth(std::string_view(text).substr(start, i - start)) > width_px) {
        size_t n = FittingLength(text, start, i, width_px);
        emit(start + n);
        start += n;
      }
    }
    previous_space = i;
  }
  // The rest (its trailing blank included) is the last display line.
  if (start < text.size()) emit(text.size());
  return out;
}

// With < and > standing for the markers, "See <Print> now" has open 4 and close 10. It becomes
// "See Print now" with topic "Print", first 4 and last 8; the pixel range runs from the width of
// "See " to the width of "See Print", and the search goes on at index 9.
HelpLine MakeHelpLine(std::string marked) {
  HelpLine line;
  size_t search = 0;
  while (line.link_count < kHelpMaxLinks) {
    size_t open = marked.find(kHelpLinkStart, search);
    if (open == std::string::npos) break;
    size_t close = marked.find(kHelpLinkEnd, open + 1);
    if (close == std::string::npos) break;
    // Unpaired markers before the link (closing ones) or inside it (opening
    // ones) show as nothing: they go first, so that the positions and widths
    // describe the text that is shown.
    const auto drop_markers = [&](size_t from, size_t to) {
      const auto begin = marked.begin() + static_cast<std::ptrdiff_t>(from);
      const auto end = marked.begin() + static_cast<std::ptrdiff_t>(to);
      const auto kept = std::remove_if(begin, end, IsMarker);
      const size_t dropped = static_cast<size_t>(end - kept);
      marked.erase(kept, end);
      return dropped;
    };
    const size_t before = drop_markers(search, open);
    // Both positions move left by the markers dropped ahead of the link; those dropped inside it
    // move only close.
    open -= before;
    close -= before;
    close -= drop_markers(open + 1, close);
    HelpLink& link = line.links[line.link_count++];
    link.topic = marked.substr(open + 1, close - open - 1);
    // The closing marker goes first, since erasing the opening one would shift close by one.
    marked.erase(close, 1);
    marked.erase(open, 1);
    link.first = static_cast<int>(open);
    link.last = static_cast<int>(close) - 2;
    link.start_px = TextWidth(std::string_view(marked).substr(0, open));
    link.end_px = TextWidth(std::string_view(marked).substr(0, close - 1));
    search = std::max<size_t>(open, close - 1);
  }
  // Markers of links beyond the third (or unpaired ones) show as nothing.
  marked.erase(std::remove_if(marked.begin(), marked.end(), IsMarker), marked.end());
  line.text = std::move(marked);
  return line;
}

// Brackets become markers before the wrap, because WrapHelpLine recognises links by the markers
// when it decides where a blank may break.
HelpTopic LayoutHelpTopic(std::string_view name, const std::vector<std::string>& text_lines) {
  HelpTopic topic;
  topic.name = HelpTopicKey(name);
  for (const std::string& text : text_lines) {
    std::string marked = text;
    for (char& c : marked) {
      if (c == '[') c = kHelpLinkStart;
      if (c == ']') c = kHelpLinkEnd;
    }
    for (std::string& display : WrapHelpLine(marked, kHelpTextWidth)) {
      // Tested only when a further line is waiting, so a topic that fills the table exactly is not
      // flagged as cut.
      if (topic.line_count == kHelpMaxDisplayLines) {
        topic.cut = true;
        return topic;
      }
      topic.lines[topic.line_count++] = MakeHelpLine(std::move(display));
    }
  }
  return topic;
}

// On failure result is left untouched.
bool LoadHelpTopic(std::string_view file_text, std::string_view topic, HelpTopic& result) {
  std::vector<std::string> text_lines;
  if (!ReadHelpTopicText(file_text, topic, text_lines)) return false;
  result = LayoutHelpTopic(topic, text_lines);
  return true;
}

// Both edges are excluded: a link from 32 to 72 is hit from 33 to 71, and an empty link is never
// hit. The pointer leads into topic and is valid only until that topic is replaced.
const HelpLink* HelpLinkAt(const HelpTopic& topic, int line, int px) {
  if (line < 0 || line >= topic.line_count) return nullptr;
  const HelpLine& l = topic.lines[line];
  for (int k = 0; k < l.link_count; ++k) {
    if (px > l.links[k].start_px && px < l.links[k].end_px) return &l.links[k];
  }
  return nullptr;
}

int HelpScrollLimit(int line_count) {
  return line_count > 11 ? line_count - 10 : 3;
}

int HelpPageUpTop(int top_line) {
  return top_line <= kHelpPageLines ? 0 : top_line - kHelpPageLines;
}

int HelpPageDownTop(int top_line, int line_count) {
  // A page never moves past the last full page, and never moves up: a short
  // topic scrolled down with the arrow stays where it is.
  const int last_page = std::max(0, line_count - kHelpPageLines);
  // Supposing pages of 10 lines and a topic of 30, top 5 goes to 15, while top 12 has less than
  // two pages left and goes to the last page at 20. For 5 lines scrolled to top 3 the last page is
  // 0, and the final max keeps 3.
  int top = top_line < line_count - 2 * kHelpPageLines ? top_line + kHelpPageLines : last_page;
  top = std::min(top, last_page);
  return std::max(top, top_line);
}

void AlignHelpWindow(int& x, int& y) {
  // The lower limits keep the aligned window on the screen.
  x = std::clamp(x, 2, kHelpMaxX);
  y = std::clamp(y, 15, kHelpMaxY);
  // Makes x + 14 a multiple of 8 and y + 33 a multiple of 16, so that the text starts on a whole
  // character cell, which ScrollCells needs. For example x = 100 becomes 98 and y = 50 becomes 47,
  // giving text column 15 and row 6. The lower limits 2 and 15 are already aligned.
  x = (x + 14) / 8 * 8 - 14;
  y = (y + 33) / 16 * 16 - 33;
}

// ---------------------------------------------------------------------------
// [SECTION] Viewer
// ---------------------------------------------------------------------------

namespace {

// Regions of the window.
constexpr int kTitleRegion = 0, kTextRegion = 1, kOptionsRegion = 2, kBarRegion = 3, kUpRegion = 4,
              kDownRegion = 5, kCloseRegion = 6, kBackRegion = 7, kContentsRegion = 8,
              kBackgroundRegion = 49, kShadowRegion = 50;
// Event codes.
constexpr int kBarEvent = 1, kUpEvent = 2, kDownEvent = 3, kTextEvent = 4, kBackEvent = 8,
              kCloseEvent = 13, kContentsEvent = 59, kOptionsEvent = 60;

// The length is given explicitly because the first byte is zero; without it the view would end
// there and be empty.
constexpr std::string_view kPageUpKey{"\0I", 2};
constexpr std::string_view kPageDownKey{"\0Q", 2};

void SetRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action, int kind,
               std::string label, std::array<char, 2> key = {' ', ' '}) {
  HitRegion& r = DefineRegion(n, x1, y1, x2, y2, button, code, action, kind);
  r.label = std::move(label);
  r.key = key;
  r.redraw = 1;
}

void BuildHelpRegions() {
  const int x = g_help.x, y = g_help.y;
  // This empties the overlay the caller was using, so ShowHelp must have saved it with
  // MouseOverlay before.
  ClearOverlay();
  SetRegion(kTitleRegion, x, y, x + 515, y + 18, 0, 0, 0, kind::kTitleBar, "Help On ");
  // Moving over the text, or a left click on it (negative action: it also
  // reports while the pointer rests there).
  SetRegion(kTextRegion, x + 10, y + 28, x + 490, y + 226, 1, kTextEvent, -1, kind::kPlain, "");
  // Lies over the text region but answers button 2 instead of button 1, which lets one area serve
  // both links and the options menu.
  SetRegion(kOptionsRegion, x + 10, y + 28, x + 490, y + 227, 2, kOptionsEvent, 1, kind::kPlain,
            "");
  SetRegion(kBarRegion, x + 490, y + 43, x + 505, y + 212, 1, kBarEvent, 0, kind::kScrollBar, "");
  SetRegion(kUpRegion, x + 490, y + 28, x + 505, y + 43, 1, kUpEvent, 4, kind::kArrowButton, "",
            {'\0', 'H'});
  SetRegion(kDownRegion, x + 490, y + 212, x + 505, y + 227, 1, kDownEvent, 4, kind::kArrowButton,
            "", {'\0', 'P'});
  // Ties each arrow to the scroll bar it belongs to, by region number.
  g_overlay.regions[kUpRegion].value = kBarRegion;
  g_overlay.regions[kDownRegion].value = kBarRegion;
  SetRegion(kCloseRegion, x + 20, y + 231, x + 120, y + 261, 1, kCloseEvent, 1, kind::kButton,
            "Close", {'\x1b', ' '});
  SetRegion(kBackRegion, x + 207, y + 231, x + 307, y + 261, 1, kBackEvent, 1, kind::kButton,
            "Back", {'\b', ' '});
  SetRegion(kContentsRegion, x + 395, y + 231, x + 495, y + 261, 1, kContentsEvent, 1,
            kind::kButton, "Contents", {'\0', ';'});
  SetRegion(kBackgroundRegion, x, y + 18, x + 515, y + 267, 0, 0, 0, kind::kWindowBackground, "");
  SetRegion(kShadowRegion, x + 4, y + 4, x + 519, y + 271, 0, 0, 0, kind::kShadow, "");
  // A provisional range for the first drawing; ShowScrollBar replaces it once the topic's length
  // is known.
  g_overlay.regions[kBarRegion].value = 3;
}

// Text cells of the text area (1-based, as ScrollCells counts them).
int TextColumn() {
  return (g_help.x + 14) / 8 + 1;
}
int TextRow() {
  return (g_help.y + 33) / 16 + 1;
}

void FillTextArea() {
  const int x = g_help.x, y = g_help.y;
  FillBox(x + 10, y + 28, x + 489, y + 227, RoleColour(role::kHelpTextBgrd));
  DrawBox(x + 9, y + 27, x + 490, y + 228, RoleColour(role::kObjectBorder));
}

// Draws display line `line` into text row `row` (0-11).
void DrawHelpLine(int line, int row) {
  // Rows past the end of the topic draw nothing and keep the background that the fill or the
  // scroll has left there.
  if (line < 0 || line >= g_help.topic.line_count) return;
  const HelpLine& l = g_help.topic.lines[line];
  // The baseline lies 12 pixels below the top of its 16-pixel row: with y = 47, row 2 covers 112
  // to 127 and its baseline is 124.
  const int x = g_help.x + 14, baseline = g_help.y + 45 + 16 * row;
  SetClip(g_help.x + 14, g_help.y + 33, g_help.x + 14 + kHelpTextWidth - 1, g_help.y + 33 + 191);
  DrawText(l.text, x, baseline, RoleColour(role::kHelpTextForg));
  for (int k = 0; k < l.link_count; ++k) {
    const HelpLink& link = l.links[k];
    if (link.last < link.first) continue;
    // The link is drawn again over the finished line, at the offset MakeHelpLine measured. It
    // lands on the same letters only while the font used for the layout is still the selected one.
    DrawText(std::string_view(l.text).substr(link.first, link.last - link.first + 1),
             x + link.start_px, baseline, RoleColour(role::kHelpHyperText));
  }
  ResetClip();
}

// Shows the text from top line t: in full when t equals the shown top line or
// moved by more than a screen, else by moving the rows and drawing the new
// ones only.
void DrawHelpText(int t) {
  if (t < 0) return;
  SelectFontAssignment(kHelpFontSlot);
  const int o = g_help.drawn_top;
  const int d = std::abs(t - o);
  if (t == o || d >= kHelpVisibleLines) {
    FillTextArea();
    for (int r = 0; r < kHelpVisibleLines; ++r)
      DrawHelpLine(t + r, r);
  } else {
    const int row = TextRow(), column = TextColumn();
    ScrollCells(row, column, row + kHelpVisibleLines - 1, column + kHelpTextWidth / 8 - 1, d, t > o,
                RoleColour(role::kHelpTextBgrd));
    for (int k = 0; k < d; ++k) {
      const int r = t > o ? kHelpVisibleLines - d + k : k;
      DrawHelpLine(t + r, r);
    }
  }
  g_help.drawn_top = t;
  g_help.top_line = t;
}

// The scroll bar, drawn here when no module has registered a drawer for its
// kind: an outline, the bar in "Scrollbar Bgrd" and a raised thumb.
void DrawFallbackScrollBar() {
  const HitRegion& r = g_overlay.regions[kBarRegion];
  const int x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  const int maximum = std::max<int>(1, r.value);
  // The bar is 15 pixels wide, so the thumb is 1.3 * 13 = 16.9, rounded to 17, high. Of the bar's
  // 169 pixels 152 remain for travel; with a maximum of 3 a step is about 50.7, and state 3 puts
  // the centre at y1 + 160. The clamp keeps the whole thumb inside the bar.
  const int j = RoundHalfEven(1.3 * (x2 - x1 - 2));
  const double k = double(y2 - y1 - j) / maximum;
  int centre = RoundHalfEven(r.state * k + j / 2 + y1);
  centre = std::clamp(centre, y1 + j / 2, y2 - j / 2);
  const int t = centre - j / 2 + 2, u = centre + j / 2 - 2;
  DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
  FillBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, RoleColour(role::kScrollbarBgrd));
  FillBox(x1 + 2, t + 1, x2 - 2, u, RoleColour(role::kButtonBgrd));
  DrawBox(x1, t - 1, x2, u + 1, RoleColour(role::kObjectBorder));
  DrawLine(x1 + 1, u, x2 - 1, u, 8);
  DrawLine(x2 - 1, t, x2 - 1, u, 8);
  DrawLine(x1 + 1, t, x2 - 1, t, RoleColour(role::kButtonBgrd) + 8);
  DrawLine(x1 + 1, t + 1, x1 + 1, u, RoleColour(role::kButtonBgrd) + 8);
}

// Stores range and position in the bar's region before drawing, so that a registered drawer and
// the fallback both read them from there. It does not touch the text; callers draw that
// afterwards.
void ShowScrollBar(int position) {
  HitRegion& bar = g_overlay.regions[kBarRegion];
  bar.value = static_cast<int16_t>(std::max(1, g_help.scroll_limit));
  bar.state = static_cast<int16_t>(std::clamp(position, 0, g_help.scroll_limit));
  if (g_frames.drawers[kind::kScrollBar] != nullptr) {
    bar.redraw = 1;
    PollEvent(3);
  } else {
    DrawFallbackScrollBar();
  }
}

void SetShape(std::string_view file, int hot_x, int hot_y) {
  SetPointerShape(file, hot_x, hot_y);
}

// Loads a topic and shows it from the given top line (kept within the scroll
// bar's range), scroll bar and text drawn once, at that line; false (after
// the message) when the file or the topic cannot be found. A Back step and a
// reload do not remember the top line of the entry before.
bool LoadAndShow(std::string_view topic, bool remember_top, int top = 0) {
  // Must come before the layout, because wrapping and link positions are measured in this font;
  // DrawHelpText selects the same slot.
  SelectFontAssignment(kHelpFontSlot);
  SetShape("clock.dat", 7, 7);
  const std::string file =
      g_help.file_name.empty() ? std::string() : FindFileOnPath(g_help.file_name);
  if (file.empty()) {
    // The clock is replaced before the message box opens, here and in the failure case below, so
    // that it does not stay on after a failed load.
    SetShape("pointer.dat", 0, 0);
    MessageBox("Could not find " + g_help.file_name + ".", kMessageKind);
    return false;
  }
  Result<std::string> text = ReadWholeFile(file, kMaxHelpFileBytes);
  // Filled as a local so that a failed load leaves the shown topic as it was.
  HelpTopic loaded;
  if (!text.ok() || !LoadHelpTopic(text.value, topic, loaded)) {
    SetShape("pointer.dat", 0, 0);
    MessageBox(text.ok() ? "No help found on " + HelpTopicKey(topic)
                         : "Could not find " + g_help.file_name + ".",
               kMessageKind);
    return false;
  }

  // The caller has already raised depth. Past the last slot, the entries move down by one and the
  // oldest is lost: with three slots A B C and depth 3, B and C remain and the new topic takes
  // slot 2.
  if (g_help.depth > kHelpHistorySize - 1) {
    g_help.depth = kHelpHistorySize - 1;
    std::move(g_help.history.begin() + 1, g_help.history.end(), g_help.history.begin());
  }
  g_help.history[g_help.depth].topic = std::string(Trim(topic));
  // g_help.top_line still belongs to the topic being left, since DrawHelpText changes it only
  // further down. After a Back step that topic is not the one in slot depth - 1, whose own
  // position must survive.
  if (g_help.depth > 0 && remember_top) g_help.history[g_help.depth - 1].top_line = g_help.top_line;

  // The topic argument may be a view into g_help.topic, as when a link is followed or the topic is
  // reloaded after a font change. Every use of it must therefore come before this assignment.
  g_help.topic = std::move(loaded);
  g_overlay.regions[kTitleRegion].label = "Help On " + g_help.topic.name;
  g_overlay.regions[kTitleRegion].redraw = 1;
  PollEvent(3);
  g_help.scroll_limit = HelpScrollLimit(g_help.topic.line_count);
  top = std::clamp(top, 0, g_help.scroll_limit);
  ShowScrollBar(top);
  // Making drawn_top equal to the new top forces DrawHelpText into its full redraw; otherwise it
  // could scroll rows of the previous topic.
  g_help.drawn_top = top;
  DrawHelpText(top);
  SetShape("pointer.dat", 0, 0);
  return true;
}

void ScrollTo(int top) {
  // Only the lower bound is applied here, so callers must pass a top line that suits the topic.
  top = std::max(0, top);
  if (top == g_help.top_line) return;
  ShowScrollBar(top);
  DrawHelpText(top);
}

void FollowLink(const HelpLink& link) {
  // Raised first, because LoadAndShow records the topic in history[depth]. A failure need not
  // lower it again: the window closes, and ShowHelp starts from 0.
  ++g_help.depth;
  if (!LoadAndShow(Trim(link.topic), true)) g_help.closing = true;
}

void GoBack() {
  if (g_help.depth <= 0) return;
  // A copy, because once depth is lowered LoadAndShow writes to the very slot this entry comes
  // from.
  const HelpHistoryEntry entry = g_help.history[g_help.depth - 1];
  if (entry.topic.empty() || HelpTopicKey(entry.topic) == g_help.topic.name) return;
  --g_help.depth;
  if (!LoadAndShow(entry.topic, false, entry.top_line)) g_help.closing = true;
}

void TextAreaEvent() {
  const int px = g_events.event_x - g_help.x - 12;
  const int py = g_events.event_y - g_help.y - 33;
  const int line = std::max(0, g_help.top_line + static_cast<int>(std::floor(py / 16.0)));
  const HelpLink* link = HelpLinkAt(g_help.topic, line, px);
  if (g_events.click_kind != kRestingClick) {
    // Following the link replaces the topic that holds it, so link must not be used after this
    // call.
    if (link != nullptr) FollowLink(*link);
    return;
  }
  // The event loop puts the plain pointer back over every region it passes;
  // the finger is set again whenever it is missing over a link.
  if (link != nullptr) {
    if (g_events.pointer_shape != pointer::kOther) SetShape("finger.dat", 5, 0);
  } else if (g_events.pointer_shape != pointer::kArrow) {
    SetShape("pointer.dat", 0, 0);
  }
}

void OptionsMenu() {
  ClearPopupItems();
  g_menus.popup_items[0] = "Change Colors...";
  g_menus.popup_items[1] = "Change Font...";
  const int choice = PopupMenu("");
  if (choice == 0 && g_msgbox.colour_dialog != nullptr) {
    g_msgbox.colour_dialog(role::kHelpTextBgrd);
    PollEvent(3);
    ShowScrollBar(g_help.top_line);
    // Equal values select the full redraw, which repaints every row in the new colours.
    g_help.drawn_top = g_help.top_line;
    DrawHelpText(g_help.top_line);
  } else if (choice == 1 && g_event_hooks.change_font != nullptr) {
    const std::string font = g_event_hooks.change_font("Help Text", 1);
    PollEvent(3);
    if (!font.empty()) {
      SetFontAssignment(kHelpFontSlot, font);
      if (!LoadAndShow(g_help.topic.name, false)) g_help.closing = true;
    }
  }
}

void CloseHelp() {
  MouseOverlay("help", 2);
  ScreenImage("help1.tmp", 2);
  ScreenImage("help2.tmp", 2);
  SetShape("pointer.dat", 0, 0);
  g_help.open = false;
  g_help.closing = false;
}

}  // namespace

void SetHelpFileName(std::string_view name) {
  g_help.file_name = std::string(name);
}

// On return x and y hold the aligned position; they stay unchanged when a help window is already
// open. The call comes back only after the window has closed.
void ShowHelp(std::string_view topic, int& x, int& y) {
  if (g_help.open) {
    MessageBox("Help window is already open.", kMessageKind);
    return;
  }
  g_help.open = true;
  g_help.closing = false;
  AlignHelpWindow(x, y);
  g_help.x = x;
  g_help.y = y;

  SelectFontAssignment(kHelpFontSlot);
  MouseOverlay("help", 1);
  // Saved in two parts because of the 16-bit length word in a region file: the whole area of 521
  // by 272 pixels would need 71814 bytes, while the parts need 34590 and 37230.
  ScreenImage("help1.tmp", 1, x, y, x + 520, y + 130);
  ScreenImage("help2.tmp", 1, x, y + 131, x + 520, y + 271);

  BuildHelpRegions();
  g_help.history.fill(HelpHistoryEntry{});
  g_help.depth = 0;
  g_help.top_line = 0;
  g_help.drawn_top = 0;
  g_help.topic = HelpTopic{};
  // Draws the empty window first, because LoadAndShow paints the text straight onto the screen and
  // the background would otherwise cover it.
  PollEvent(3);
  if (!LoadAndShow(topic, true)) {
    CloseHelp();
    return;
  }

  for (;;) {
    const int code = PollEvent(0);
    switch (code) {
      case kBarEvent:
        // The bar's state already holds the new position, so only the text has to follow.
        if (g_overlay.regions[kBarRegion].state != g_help.top_line)
          DrawHelpText(g_overlay.regions[kBarRegion].state);
        break;
      case kUpEvent:
        if (g_help.scroll_limit > 0 && g_help.top_line > 0) ScrollTo(g_help.top_line - 1);
        break;
      case kDownEvent:
        if (g_help.top_line < g_help.scroll_limit) ScrollTo(g_help.top_line + 1);
        break;
      case kTextEvent:
        TextAreaEvent();
        break;
      case kBackEvent:
        GoBack();
        break;
      case kContentsEvent:
        // Contents counts as an ordinary step in the history, so Back returns from it to the topic
        // and line shown before.
        ++g_help.depth;
        if (!LoadAndShow("Contents", true)) g_help.closing = true;
        break;
      case kOptionsEvent:
        OptionsMenu();
        break;
      case kCloseEvent:
        g_help.closing = true;
        break;
      default:
        break;
    }
    // A key no region took stays in last_key whatever the poll returned: the
    // text area reports at every poll while the pointer rests on it.
    if (g_help.closing) break;
    if (g_events.wheel_steps != 0 && g_help.scroll_limit > 0) {
      const int top =
          std::clamp(g_help.top_line + g_events.wheel_steps * kWheelRows, 0, g_help.scroll_limit);
      if (top != g_help.top_line) ScrollTo(top);
    }
    if (g_events.last_key == kPageUpKey) {
      ScrollTo(HelpPageUpTop(g_help.top_line));
    } else if (g_events.last_key == kPageDownKey) {
      ScrollTo(HelpPageDownTop(g_help.top_line, g_help.topic.line_count));
    }
    if (g_help.closing) break;
  }
  CloseHelp();
}

// x and y are copies here, so the caller does not learn the aligned position.
void ShowHelpAt(std::string_view topic, int x, int y) {
  ShowHelp(topic, x, y);
}
