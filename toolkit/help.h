#pragma once
// The help viewer: a modal window that shows one topic of the help file
// "orvane.hlp" at a time, with links to other topics, Back with a history,
// Contents, a scroll bar and a small options menu for the help colours and
// the help font.
//
// [SECTION] Help file and topic layout (pure: no screen, no files)
// [SECTION] Viewer
//
// Help file: lines ended by CR LF (a bare LF is read as well).
//   "**" + name + "**"   a topic heading; trailing spaces are ignored and
//                        names are compared in capitals
//   text lines           the topic's text, up to the next heading: a line that
//                        is not empty and begins and ends with "**"
//   byte 200 at the end  the next line is appended directly (repeatedly);
//                        every byte 200 is then removed
//   "[" name "]"         a link to the topic of that name (blanks around the
//                        name are ignored); the brackets are not shown
//
// Layout: each text line becomes one display line when it fits the 472
// pixels of the text area in the current font; otherwise it is wrapped at
// blanks outside links. A word wider than the text area is broken where it
// no longer fits. A topic keeps at most 101 display lines (the rest is cut),
// a display line at most 3 links (further link texts show as plain text).
//
// Window, relative to its corner (x, y), after x is limited to 119 and y to
// 208 and both are aligned so that the text lies on the 8 x 16 cell grid:
//   title bar (x, y)-(x+515, y+18) "Help On " + topic in capitals
//   text area 12 rows of 59 cells from (x+14, y+33); row r has its
//             baseline at y+45+16r
//   scroll bar (x+490, y+43)-(x+505, y+212) with arrows above and below
//   buttons   "Close" (Esc), "Back" (Backspace), "Contents" (F1)
// Events: 1 scroll bar, 2 up arrow (Up), 3 down arrow (Down), 4 text area
// (pointer moving or left click), 8 Back, 13 Close, 59 Contents, 60 right
// click on the text (options menu). Page Up and Page Down move 11 lines.

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kHelpFileName = "orvane.hlp";
inline constexpr int kHelpMaxDisplayLines = 101;  // display lines 0-100
inline constexpr int kHelpMaxLinks = 3;           // links per display line
inline constexpr int kHelpHistorySize = 21;       // entries 0-20
inline constexpr int kHelpTextWidth = 472;        // pixels: 59 cells of 8
inline constexpr int kHelpVisibleLines = 12;
inline constexpr int kHelpPageLines = 11;
inline constexpr int kHelpFontSlot = 0;
inline constexpr int kHelpMaxX = 119, kHelpMaxY = 208;
inline constexpr char kHelpContinuation = static_cast<char>(200);
inline constexpr char kHelpLinkStart = static_cast<char>(201);
inline constexpr char kHelpLinkEnd = static_cast<char>(202);

// ---------------------------------------------------------------------------
// [SECTION] Help file and topic layout
// ---------------------------------------------------------------------------

struct HelpLink {
  std::string topic;             // the enclosed text as written (blanks kept)
  int first = 0, last = -1;      // character positions in the display line
  int start_px = 0, end_px = 0;  // widths of the text before it and through it
};

struct HelpLine {
  std::string text;  // link brackets removed
  std::array<HelpLink, kHelpMaxLinks> links{};
  int link_count = 0;
};

struct HelpTopic {
  std::string name;  // in capitals
  std::array<HelpLine, kHelpMaxDisplayLines> lines{};
  int line_count = 0;
  bool cut = false;  // the text had more than 101 display lines
};

// Names in capitals with leading and trailing blanks removed.
std::string HelpTopicKey(std::string_view topic);
// True when the line (trailing blanks removed, in capitals) is the heading of
// the topic (given as a key).
bool IsHelpHeadingOf(std::string_view line, std::string_view topic_key);
// True when the line ends the text of a topic: not empty, and it begins and
// ends with "**" (trailing blanks removed).
bool EndsHelpTopic(std::string_view line);
// The file's lines, without their CR LF.
std::vector<std::string> SplitHelpLines(std::string_view file_text);
// The topic's text lines with continuations joined and every byte 200
// removed; false when the file has no heading for the topic.
bool ReadHelpTopicText(std::string_view file_text, std::string_view topic,
                       std::vector<std::string>& text_lines);
// The names of every heading of the file, as written, in file order.
std::vector<std::string> HelpTopicNames(std::string_view file_text);

// Wraps a text line whose links are already marked by the bytes 201 and 202
// into display lines no wider than width_px in the current font.
std::vector<std::string> WrapHelpLine(std::string_view marked, int width_px);
// Finds at most 3 links in a marked display line, removes their markers (and
// any markers left over) and measures them in the current font.
HelpLine MakeHelpLine(std::string marked);
// Lays out the text lines of a topic in the current font (the caller selects
// the help font first).
HelpTopic LayoutHelpTopic(std::string_view name, const std::vector<std::string>& text_lines);
// Finds and lays out a topic; false when the file has no such topic.
bool LoadHelpTopic(std::string_view file_text, std::string_view topic, HelpTopic& result);

// The link of display line `line` whose start and end offsets lie strictly
// around px, or nullptr.
const HelpLink* HelpLinkAt(const HelpTopic& topic, int line, int px);
// The scroll bar's upper limit for a topic of that many display lines.
int HelpScrollLimit(int line_count);
// The top line after Page Up and Page Down; the same line when nothing moves.
int HelpPageUpTop(int top_line);
int HelpPageDownTop(int top_line, int line_count);
// Limits and aligns the window's corner.
void AlignHelpWindow(int& x, int& y);

// ---------------------------------------------------------------------------
// [SECTION] Viewer
// ---------------------------------------------------------------------------

struct HelpHistoryEntry {
  std::string topic;  // empty = unused
  int top_line = 0;   // the top line it showed when it was left
};

// Written only by the viewer. The open mark is global so that a dialog opened
// from the viewer (the colour dialog) cannot open a second help window.
struct HelpState {
  bool open = false;
  std::string file_name{kHelpFileName};
  int x = 0, y = 0;  // the window's corner while it is open
  HelpTopic topic;   // the topic on the screen
  std::array<HelpHistoryEntry, kHelpHistorySize> history{};
  int depth = 0;
  int top_line = 0;      // the first display line shown
  int drawn_top = 0;     // the top line the text area shows now
  int scroll_limit = 3;  // the scroll bar's upper limit
  bool closing = false;  // a load failed: the window closes
};
extern HelpState g_help;
void ResetHelpState();

// The help file's name (the shell sets it at start-up; "orvane.hlp").
void SetHelpFileName(std::string_view name);

// Opens the help window at (x, y) on the topic, runs it until it is closed
// and restores the screen. x and y come back limited and aligned. With a
// help window already open it only says so.
void ShowHelp(std::string_view topic, int& x, int& y);
// The same for callers that have no use for the adjusted corner.
void ShowHelpAt(std::string_view topic, int x, int y);
