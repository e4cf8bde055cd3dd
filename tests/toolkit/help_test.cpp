// The help viewer: reading topics from the help file, continuation, links,
// wrapping to the text area, scrolling rules, the shipped help file, and the
// window itself driven by input scripts over a headless display.

#include "toolkit/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so CR and LF arrive unchanged; the line-end test and the comparisons of PNG
// files depend on that. A file that cannot be opened gives an empty string and no error, which is
// why callers check for emptiness before they compare two results.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ends every line in CR LF, the last one included, so a topic built with it never stops in the
// middle of a line.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// The result ends in a backslash, because callers append file names to it directly. One is added
// only when the converted path does not already end in one, as a drive root does.
std::string DosDir(const fs::path& host) {
  Result<std::string> dos = DosPathOfHost(host.string());
  EXPECT_TRUE(dos.ok()) << host;
  return dos.value + (dos.value.back() == '\\' ? "" : "\\");
}

// Tests that measure text: the shipped help font in slot 0.
class HelpLayout : public ::testing::Test {
 protected:
  // Wrapping and link offsets come from TextWidth, which measures in the selected font. The font
  // directory therefore has to be set before slot 0 is selected, and both have to follow the
  // resets.
  void SetUp() override {
    ResetFontState();
    ResetSharedSettings();
    SetFontDirectory(DosDir(ORVANE_BUILD_DATA));
    SelectFontAssignment(kHelpFontSlot);
  }
};

// The requested name is trimmed and compared without case, as the heading is: "  other " finds
// "**Other**". Blanks after the closing stars of a heading do not count either.
TEST_F(HelpLayout, HeadingsIgnoreTrailingBlanksAndCase) {
  const std::string file =
      Crlf({"**General Help**", "one", "**contents**   ", "two", "three", "**Other**", "four"});
  std::vector<std::string> text;
  ASSERT_TRUE(ReadHelpTopicText(file, "Contents", text));
  // The same vector is passed to each call, so these checks also show that a successful read
  // replaces the old contents: after "  other " it holds just "four", not "two", "three", "four".
  EXPECT_EQ(text, (std::vector<std::string>{"two", "three"}));
  ASSERT_TRUE(ReadHelpTopicText(file, "  other ", text));
  EXPECT_EQ(text, std::vector<std::string>{"four"});
  EXPECT_FALSE(ReadHelpTopicText(file, "Missing", text));
  // A heading is the whole line, not a line that merely contains the name.
  EXPECT_FALSE(ReadHelpTopicText(Crlf({"** Contents ** x", "t"}), "Contents", text));
}

// A heading needs the stars at both ends of one line. "**bold start" has them at the front only,
// "ends bold**" at the back only, and "*" is too short, so all three stay text, as does the empty
// line.
TEST_F(HelpLayout, TopicTextEndsOnlyAtAHeadingLine) {
  const std::string file = Crlf({"**A**", "**bold start", "ends bold**", "", "*", "**B**", "b"});
  std::vector<std::string> text;
  ASSERT_TRUE(ReadHelpTopicText(file, "A", text));
  EXPECT_EQ(text, (std::vector<std::string>{"**bold start", "ends bold**", "", "*"}));
  // The last topic runs to the end of the file; a file with bare LF reads too.
  ASSERT_TRUE(ReadHelpTopicText("**A**\nx\ny", "a", text));
  EXPECT_EQ(text, (std::vector<std::string>{"x", "y"}));
}

// Each case gives the file lines and the topic text expected from them. Joining chains: "a", "b"
// and "c" become one line "abc" because the first two end in the continuation byte, while "d"
// stays separate. The blank before the byte is kept, so "abc " and "def" give "abc def".
TEST_F(HelpLayout, ContinuationJoinsLinesAndDropsTheByte) {
  // The byte is held as a string of one character so that it can be joined to the literals with +.
  const std::string c(1, kHelpContinuation);
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> text;
  } cases[] = {
      {{"**T**", "abc " + c, "def"}, {"abc def"}},
      {{"**T**", "a" + c, "b" + c, "c", "d"}, {"abc", "d"}},
      {{"**T**", "x" + c + "y"}, {"xy"}},                   // only a final byte continues
      {{"**T**", "last" + c}, {"last"}},                    // no more lines: nothing to join
      {{"**T**", "joins " + c, "**U**"}, {"joins **U**"}},  // joined text is never a heading
  };
  for (const Case& k : cases) {
    std::vector<std::string> text;
    ASSERT_TRUE(ReadHelpTopicText(Crlf(k.lines), "T", text));
    EXPECT_EQ(text, k.text);
  }
}

// Compares a paragraph stored as 13 file lines with the same words stored as one. Each piece keeps
// a blank before its continuation byte, so both texts are identical once joined and must break at
// the same places.
TEST_F(HelpLayout, ContinuedLineWrapsLikeOneLine) {
  const std::string c(1, kHelpContinuation);
  std::vector<std::string> lines{"**T**"};
  std::string whole;
  for (int i = 0; i < 12; ++i) {
    lines.push_back("word" + std::to_string(i) + " and more " + c);
    whole += "word" + std::to_string(i) + " and more ";
  }
  lines.push_back("end");
  HelpTopic joined, single;
  ASSERT_TRUE(LoadHelpTopic(Crlf(lines), "T", joined));
  ASSERT_TRUE(LoadHelpTopic(Crlf({"**T**", whole + "end"}), "T", single));
  // With a single display line the comparison below would pass without any wrapping, so the
  // paragraph has to be long enough to break at least once.
  ASSERT_GT(joined.line_count, 1);
  ASSERT_EQ(joined.line_count, single.line_count);
  for (int i = 0; i < joined.line_count; ++i)
    EXPECT_EQ(joined.lines[i].text, single.lines[i].text);
}

// The blanks inside the brackets belong to the link. Without brackets the text is "see  Find Files
// now": "see " fills offsets 0 to 3, and the 12 characters of " Find Files " fill 4 to 15, both
// ends included. HelpTopicKey trims and capitalises the name for the lookup.
TEST_F(HelpLayout, LinksAreMeasuredAndTheirBracketsRemoved) {
  HelpTopic topic;
  ASSERT_TRUE(LoadHelpTopic(Crlf({"**T**", "see [ Find Files ] now"}), "T", topic));
  ASSERT_EQ(topic.line_count, 1);
  const HelpLine& line = topic.lines[0];
  EXPECT_EQ(line.text, "see  Find Files  now");
  ASSERT_EQ(line.link_count, 1);
  EXPECT_EQ(line.links[0].topic, " Find Files ");
  EXPECT_EQ(HelpTopicKey(line.links[0].topic), "FIND FILES");
  EXPECT_EQ(line.links[0].first, 4);
  EXPECT_EQ(line.links[0].last, 15);
  // start_px is the width of the text before the link and end_px the width up to and including its
  // last character, so both count from the left edge of the line.
  EXPECT_EQ(line.links[0].start_px, TextWidth("see "));
  EXPECT_EQ(line.links[0].end_px, TextWidth("see  Find Files "));
  // Inside the link (strictly between its offsets) and just outside it.
  EXPECT_EQ(HelpLinkAt(topic, 0, line.links[0].start_px + 1), &line.links[0]);
  // Both ends are exclusive: a point exactly on start_px or end_px misses the link.
  EXPECT_EQ(HelpLinkAt(topic, 0, line.links[0].start_px), nullptr);
  EXPECT_EQ(HelpLinkAt(topic, 0, line.links[0].end_px), nullptr);
  // A line index past the end (the topic has one line, so index 1) or below zero gives no link, so
  // a point outside the text may be passed in.
  EXPECT_EQ(HelpLinkAt(topic, 1, line.links[0].start_px + 1), nullptr);
  EXPECT_EQ(HelpLinkAt(topic, -1, line.links[0].start_px + 1), nullptr);
}

// The fourth pair of brackets is still removed from the text although it makes no link. Offsets
// count the shown text "A B C D", which puts C at 4, not at its place in the file line.
TEST_F(HelpLayout, AtMostThreeLinksPerLineTheRestPlainText) {
  HelpTopic topic;
  ASSERT_TRUE(LoadHelpTopic(Crlf({"**T**", "[A] [B] [C] [D]"}), "T", topic));
  const HelpLine& line = topic.lines[0];
  EXPECT_EQ(line.text, "A B C D");
  ASSERT_EQ(line.link_count, 3);
  EXPECT_EQ(line.links[0].topic, "A");
  EXPECT_EQ(line.links[2].topic, "C");
  EXPECT_EQ(line.links[2].first, 4);
  EXPECT_EQ(HelpLinkAt(topic, 0, TextWidth("A B C D") - 1), nullptr);  // over the D
}

// A closing bracket with no open link is dropped, and so is an opening bracket inside an open
// link. In "[a [Copy Disk] b" the link therefore starts at the first bracket and its topic is "a
// Copy Disk".
TEST_F(HelpLayout, StrayBracketsNeverShiftALink) {
  struct Case {
    const char* line;
    const char* text;
    const char* topic;
  } cases[] = {
      {"]] [A]", " A", "A"},
      {"x ] see [Find Files] now", "x  see Find Files now", "Find Files"},
      {"[a [Copy Disk] b", "a Copy Disk b", "a Copy Disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HelpTopic topic;
    ASSERT_TRUE(LoadHelpTopic(Crlf({"**T**", c.line}), "T", topic));
    const HelpLine& line = topic.lines[0];
    EXPECT_EQ(line.text, c.text);
    ASSERT_EQ(line.link_count, 1);
    const HelpLink& link = line.links[0];
    EXPECT_EQ(link.topic, c.topic);
    // The positions and widths describe the text that is shown.
    ASSERT_LE(link.last, static_cast<int>(line.text.size()) - 1);
    // last is the offset of the final character itself, hence the + 1 for a length: a link from 4
    // to 15 is 15 - 4 + 1 = 12 characters long.
    EXPECT_EQ(line.text.substr(link.first, link.last - link.first + 1), c.topic);
    EXPECT_EQ(link.start_px, TextWidth(line.text.substr(0, link.first)));
    EXPECT_EQ(link.end_px, TextWidth(line.text.substr(0, link.last + 1)));
  }
}

// Wraps 40 copies of a phrase with a link in it, then puts the lines together again to show that
// breaking loses nothing but one blank per break.
TEST_F(HelpLayout, WrappingKeepsLinesInsideTheTextArea) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "alpha beta [Find Files] gamma ";
  HelpTopic topic;
  ASSERT_TRUE(LoadHelpTopic(Crlf({"**T**", text}), "T", topic));
  ASSERT_GT(topic.line_count, 5);
  std::string rejoined;
  for (int i = 0; i < topic.line_count; ++i) {
    const HelpLine& line = topic.lines[i];
    // A line may exceed the text width by up to one blank; the other wrapping tests use the same
    // allowance.
    EXPECT_LE(TextWidth(line.text), kHelpTextWidth + TextWidth(" ")) << i;
    // Link names contain a blank, where a line could break. A link recorded with just "Find" or
    // "Files" as its topic would fail here.
    for (int k = 0; k < line.link_count; ++k)
      EXPECT_EQ(line.links[k].topic, "Find Files");
    rejoined += line.text;
    // Each break consumed one blank, so one goes back between two lines, but none after the last.
    if (i + 1 < topic.line_count) rejoined += ' ';
  }
  std::string plain = text;
  // Builds the expected text by marking brackets with a zero byte, which the phrase does not
  // contain, and then erasing the marked places in one pass.
  for (char& ch : plain) {
    if (ch == '[' || ch == ']') ch = '\0';
  }
  plain.erase(std::remove(plain.begin(), plain.end(), '\0'), plain.end());
  EXPECT_EQ(rejoined, plain + " ");  // the last line keeps the appended blank
}

// Works out the expected first line from measured widths rather than a fixed count, so the test
// holds for another font.
TEST_F(HelpLayout, WrapBreaksAtTheLastBlankThatFits) {
  // Words of 10 letters: the line holds as many as fit in 472 pixels.
  const std::string word = "abcdefghij";
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += word + " ";
  std::vector<std::string> lines = WrapHelpLine(text, kHelpTextWidth);
  ASSERT_GE(lines.size(), 2u);
  // n words need n - 1 blanks, so n * (word + blank) - blank must not exceed the area; moving the
  // blank across gives this division. With a word of 80 and a blank of 8 pixels it is (472 + 8) /
  // 88 = 5: five words take 432 pixels, six would take 520.
  const int per_line = (kHelpTextWidth + TextWidth(" ")) / TextWidth(word + " ");
  std::string expected;
  for (int i = 0; i < per_line; ++i)
    expected += (i ? " " : "") + word;
  EXPECT_EQ(lines[0], expected);
}

// Covers a wide word alone, one between short words, and one of double length. There is no blank
// to break at inside the word, so it has to be cut between letters, and each cut must take at
// least one letter or wrapping would not end; the check for empty lines guards that.
TEST_F(HelpLayout, AWordWiderThanTheAreaIsBrokenAndWrappingEnds) {
  const std::string giant(300, 'W');
  for (const std::string& text : {giant, "short " + giant + " tail", giant + giant}) {
    // The three texts are 300, 311 and 600 characters long, so a size of 600 or more singles out
    // the doubled word below. "short" and "tail" contain no capital W and do not disturb the
    // count.
    std::vector<std::string> lines = WrapHelpLine(text, kHelpTextWidth);
    ASSERT_GT(lines.size(), 1u);
    std::string rejoined;
    for (const std::string& line : lines) {
      EXPECT_FALSE(line.empty());
      EXPECT_LE(TextWidth(line), kHelpTextWidth + TextWidth(" "));
      rejoined += line;
    }
    // Nothing is lost but the blanks the breaks consumed.
    EXPECT_EQ(std::count(rejoined.begin(), rejoined.end(), 'W'),
              300 * (text.size() >= 600 ? 2 : 1));
  }
}

TEST_F(HelpLayout, ATopicKeepsAtMost101DisplayLines) {
  std::vector<std::string> lines{"**Long**"};
  for (int i = 0; i < 150; ++i)
    lines.push_back("line " + std::to_string(i));
  HelpTopic topic;
  ASSERT_TRUE(LoadHelpTopic(Crlf(lines), "long", topic));
  EXPECT_EQ(topic.line_count, kHelpMaxDisplayLines);
  EXPECT_TRUE(topic.cut);
  EXPECT_EQ(topic.lines[100].text, "line 100");
  EXPECT_EQ(topic.name, "LONG");

  // Entry 0 is the heading, so 102 entries leave 101 text lines, the most that fit. Loading into
  // the same topic must also clear the cut flag set by the first load.
  lines.resize(102);  // exactly 101 text lines
  ASSERT_TRUE(LoadHelpTopic(Crlf(lines), "long", topic));
  EXPECT_EQ(topic.line_count, 101);
  EXPECT_FALSE(topic.cut);
}

// The rules are plain arithmetic on line numbers and need no font. From 12 lines up the arrow
// limit is lines - 10; at 5 and 11 lines it is 3. A page moves 11 lines, and Page Down stops at
// lines - 11, one short of the arrow limit: with 50 lines, top 30 goes to 39, not 41, while arrows
// reach 40. Page Up stops at 0.
TEST(HelpRules, ScrollLimitsAndPages) {
  struct Case {
    int lines, top, limit, page_down, page_up;
  } cases[] = {
      {5, 0, 3, 0, 0},  // a short topic scrolls 3 lines by arrow, never by page
      {5, 3, 3, 3, 0},  // nor back up by Page Down
      {11, 0, 3, 0, 0},     {12, 0, 2, 1, 0},     {50, 0, 40, 11, 0},   {50, 20, 40, 31, 9},
      {50, 30, 40, 39, 19}, {50, 39, 40, 39, 28}, {101, 11, 91, 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, top " + std::to_string(c.top));
    EXPECT_EQ(HelpScrollLimit(c.lines), c.limit);
    EXPECT_EQ(HelpPageDownTop(c.top, c.lines), c.page_down);
    EXPECT_EQ(HelpPageUpTop(c.top), c.page_up);
  }
}

// The corner is first kept within the screen limits and then moved left and up until x + 14 is a
// multiple of 8 and y + 33 a multiple of 16. For (60, 100): 74 drops to 72 and 133 to 128, which
// gives (58, 95).
TEST(HelpRules, WindowCornerIsLimitedAndAligned) {
  struct Case {
    int x, y, ax, ay;
  } cases[] = {
      {300, 400, 114, 207}, {60, 100, 58, 95}, {119, 208, 114, 207},
      {2, 15, 2, 15},       {-50, -50, 2, 15}, {25, 170, 18, 159},
  };
  for (const Case& c : cases) {
    // AlignHelpWindow changes its arguments in place, so it gets copies and the case stays intact
    // for the failure message.
    int x = c.x, y = c.y;
    AlignHelpWindow(x, y);
    EXPECT_EQ(x, c.ax) << c.x;
    EXPECT_EQ(y, c.ay) << c.y;
    EXPECT_EQ((x + 14) % 8, 0);
    EXPECT_EQ((y + 33) % 16, 0);
  }
}

// ---------------------------------------------------------------------------
// The shipped help file
// ---------------------------------------------------------------------------

class ShippedHelp : public HelpLayout {
 protected:
  // The base set-up has to run first, since it selects the font that topics are wrapped in. An
  // empty file_ means the help file could not be read, and stops the test here.
  void SetUp() override {
    HelpLayout::SetUp();
    file_ = ReadHostFile(fs::path(ORVANE_BUILD_DATA) / "orvane.hlp");
    ASSERT_FALSE(file_.empty());
  }
  std::string file_;
};

// Every topic a window of the system opens the viewer on.
const char* const kRequestedTopics[] = {
    "Contents",
    "General Help",
    "DOS Menu",
    "Enter Parameters",
    "Add Menu Item",
    "Edit Menu Item",
    "Rename Group",
    "Edit Button Item",
    "Customize Colors/Icons",
    "Options",
    "Security Options",
    "Screen Saver",
    "Set Date/Time",
    "File Manager",
    "File Rename",
    "Create New Directory",
    "Find Files",
    "Format Disk",
    "Copy Disk",
    "File Manager Options",
    "Add/Edit Association",
    "Add Association Item",
    "Edit Association Item",
    "Add Association Item from DOS menu",
    "Add item to DOS menu",
    "DOS menu programs",
    "Add FileMan shortcut to DOS menu",
    "Change Font",
    "Change Colors",
    "Edit Icon",
    "Open File",
    "Save As",
    "Change Dir",
    "Browse Disk",
};

// The names must match those the windows pass to the viewer; when a window asks for a new topic,
// add it to kRequestedTopics so that this test covers it.
TEST_F(ShippedHelp, HoldsEveryTopicTheWindowsAskFor) {
  for (const char* name : kRequestedTopics) {
    HelpTopic topic;
    ASSERT_TRUE(LoadHelpTopic(file_, name, topic)) << name;
    EXPECT_GE(topic.line_count, 5) << name;  // real help, not a stub
  }
}

// Names are compared as keys, so two headings that differ just in case or outer blanks count as
// duplicates. The links are those the viewer itself keeps: a fourth link on a line is plain text
// and would not count as reaching its topic.
TEST_F(ShippedHelp, EveryLinkLeadsToATopicAndContentsReachesAll) {
  std::set<std::string> names;
  for (const std::string& name : HelpTopicNames(file_)) {
    EXPECT_TRUE(names.insert(HelpTopicKey(name)).second) << "twice: " << name;
  }
  std::set<std::string> from_contents;
  for (const std::string& name : names) {
    HelpTopic topic;
    ASSERT_TRUE(LoadHelpTopic(file_, name, topic)) << name;
    for (int i = 0; i < topic.line_count; ++i) {
      for (int k = 0; k < topic.lines[i].link_count; ++k) {
        const std::string target = HelpTopicKey(topic.lines[i].links[k].topic);
        EXPECT_EQ(names.count(target), 1u) << name << " links to " << target;
        if (name == "CONTENTS") from_contents.insert(target);
      }
    }
  }
  // The Contents page need not link to itself, but each other topic must be among its links, so a
  // new topic in the help file also needs an entry there.
  for (const std::string& name : names) {
    if (name != "CONTENTS") {
      EXPECT_EQ(from_contents.count(name), 1u) << name;
    }
  }
}

// Wrapping depends on the font, so topics are loaded again for each one. A wider font gives more
// display lines, and a topic that fits in one font could be cut at 101 lines in another.
TEST_F(ShippedHelp, EveryTopicFitsTheViewerInEveryShippedFont) {
  for (const char* font : {"ORVANE.OVF", "ORVBOLD.OVF", "ORVNARR.OVF"}) {
    SetFontAssignment(kHelpFontSlot, font);
    // The assignment just names the font file for the slot; the slot is selected again so that
    // TextWidth and the loads below measure with the new font.
    SelectFontAssignment(kHelpFontSlot);
    for (const std::string& name : HelpTopicNames(file_)) {
      HelpTopic topic;
      ASSERT_TRUE(LoadHelpTopic(file_, name, topic));
      EXPECT_FALSE(topic.cut) << name << " in " << font;
      for (int i = 0; i < topic.line_count; ++i) {
        const HelpLine& line = topic.lines[i];
        EXPECT_LE(TextWidth(line.text), kHelpTextWidth + TextWidth(" ")) << name << " " << i;
        // No brackets or markers reach the screen.
        EXPECT_EQ(line.text.find_first_of(std::string("[]") + kHelpLinkStart + kHelpLinkEnd +
                                          kHelpContinuation),
                  std::string::npos)
            << name << ": " << line.text;
      }
    }
  }
}

// Uses ASSERT so that the first bad byte ends the test; otherwise a file saved with the wrong line
// ends would report every line.
TEST_F(ShippedHelp, LinesEndInCrLfAndUseOnlyPrintableText) {
  for (size_t i = 0; i < file_.size(); ++i) {
    // Where char is signed, byte 200 would read as a negative number and match none of the tests
    // below, so the value is made unsigned first.
    const unsigned char c = static_cast<unsigned char>(file_[i]);
    if (c == '\n') {
      ASSERT_TRUE(i > 0 && file_[i - 1] == '\r') << "bare LF at " << i;
    } else if (c == '\r') {
      ASSERT_TRUE(i + 1 < file_.size() && file_[i + 1] == '\n') << "bare CR at " << i;
    } else if (c == 200) {
      // Byte 200 is accepted directly before a CR, with at least one more byte after that CR, so
      // it cannot stand on an unfinished last line.
      ASSERT_TRUE(i + 2 < file_.size() && file_[i + 1] == '\r') << "byte 200 inside a line";
    } else {
      ASSERT_TRUE(c >= 32 && c <= 126) << "byte " << int(c) << " at " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// The window, driven by scripts
// ---------------------------------------------------------------------------

class HelpWindow : public ::testing::Test {
 protected:
  // Gives each test its own directory and a fresh toolkit state. The help file is a copy, so tests
  // may rewrite or delete orvane.hlp without touching the build data.
  void SetUp() override {
    ResetToolkitForTest();
    RegisterMsgboxHooks();
    RegisterMenuHooks();
    temp_ = MakeTestDirectory("orvane_help_test");
    fs::create_directories(temp_ / "work");
    CopyBuildData(temp_, {"ORVANE.OVF", "pointer.dat", "clock.dat", "finger.dat", "i-bar.dat",
                          "dblarrow.dat", "orvane.hlp"});
    dir_ = DosDir(temp_);
    g_settings.program_directory = dir_;
    g_settings.work_directory = DosDir(temp_ / "work");
    SetFontDirectory(dir_);
    // dir_ ends in a backslash for joining file names; it is taken off here for the directory
    // change.
    ASSERT_EQ(ChangeDirectory(dir_.substr(0, dir_.size() - 1)), DosError::kNone);
    PollEvent(1);
    // A desktop-like background, so that restoring the screen shows.
    FillBox(0, 0, 639, 479, 3);
    DrawLine(0, 0, 639, 479, 14);
  }
  // The current directory is moved out of temp_ before temp_ is deleted.
  void TearDown() override {
    ChangeDirectory(original_);
    CloseDisplay();
    fs::remove_all(temp_);
  }
  // Writes the input script and starts its playback; call it before ShowHelp, which does not
  // return until the window has closed. It has to return void because ASSERT_TRUE does.
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }
  // The screen point over the middle of the first link shown in the text
  // area at the given top line of a topic, in the window at (x, y).
  bool LinkPoint(const std::string& name, int top, int x, int y, int& px, int& py,
                 std::string& target) {
    // Link offsets are pixels in the help font, so the font is selected before the topic is loaded
    // and wrapped.
    SelectFontAssignment(kHelpFontSlot);
    HelpTopic topic;
    if (!LoadHelpTopic(ReadHostFile(temp_ / "orvane.hlp"), name, topic)) return false;
    // Looks at the lines visible from top and takes the first link of the first line that has one.
    // If none is visible the result is false and the outputs stay as they were.
    for (int line = top; line < top + kHelpVisibleLines && line < topic.line_count; ++line) {
      if (topic.lines[line].link_count == 0) continue;
      const HelpLink& link = topic.lines[line].links[0];
      // Text starts 12 pixels right of and 33 below the window corner, with 16 pixels to a line; +
      // 8 aims at the middle of the line. In a window at (58, 95), the line two below the top
      // gives y = 95 + 33 + 32 + 8 = 168. The corner passed in must be the aligned one.
      px = x + 12 + (link.start_px + link.end_px) / 2;
      py = y + 33 + 16 * (line - top) + 8;
      target = HelpTopicKey(link.topic);
      return true;
    }
    return false;
  }
  // Reads the rectangle row by row with both corners included, so two results can be compared when
  // taken from the same rectangle.
  static std::vector<int> Pixels(int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        pixels.push_back(ReadPixel(x, y));
    return pixels;
  }
  fs::path Snap(const std::string& name) const { return temp_ / name; }

  fs::path temp_;
  std::string dir_;
  // Initialised when the fixture is constructed, before SetUp changes the directory, so TearDown
  // can return to the right place.
  std::string original_ = CurrentDirectory();
};

TEST_F(HelpWindow, LinkThenBackReturnsToTheLineItLeft) {
  int x = 60, y = 100;
  int ax = x, ay = y;
  AlignHelpWindow(ax, ay);
  int px = 0, py = 0;
  std::string target;
  ASSERT_TRUE(LinkPoint("File Manager", 22, ax, ay, px, py, target));
  const std::vector<int> before = Pixels(0, 0, 639, 479);
  Script("wait 0.2\nkey PgDn\nkey PgDn\nwait 0.2\nsnap " + Snap("left.png").string() + "\n" +
         "click " + std::to_string(px) + " " + std::to_string(py) + "\nwait 0.2\n" + "snap " +
         Snap("link.png").string() + "\nkey Backspace\nwait 0.2\nsnap " +
         Snap("back.png").string() + "\nkey Esc\nwait 0.2\n" + "wait 100000\n");
  ShowHelp("File Manager", x, y);
  // ShowHelp hands the aligned corner back through its arguments.
  EXPECT_EQ(x, ax);
  EXPECT_EQ(y, ay);
  EXPECT_FALSE(g_help.open);
  // The viewer's state outlives the window, so it can be checked after Esc. Back lowers depth to 0
  // but leaves the entries in place: history[0] still holds the line that was left and history[1]
  // the topic the link opened.
  EXPECT_EQ(g_help.topic.name, "FILE MANAGER");
  EXPECT_EQ(g_help.top_line, 22);
  EXPECT_EQ(g_help.depth, 0);
  EXPECT_EQ(g_help.history[0].top_line, 22);
  EXPECT_EQ(HelpTopicKey(g_help.history[1].topic), target);
  // The page after Back is the very page that was left, pixel for pixel.
  const std::string left = ReadHostFile(Snap("left.png"));
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left, ReadHostFile(Snap("back.png")));
  EXPECT_NE(left, ReadHostFile(Snap("link.png")));
  // Closing puts back what the window covered.
  EXPECT_EQ(Pixels(0, 0, 639, 479), before);
  // Setting this variable to an existing directory keeps the three pictures for viewing; TearDown
  // deletes the originals.
  if (const char* keep = std::getenv("ORVANE_HELP_SNAPSHOTS")) {
    for (const char* name : {"left.png", "link.png", "back.png"})
      fs::copy_file(Snap(name), fs::path(keep) / name, fs::copy_options::overwrite_existing);
  }
}

TEST_F(HelpWindow, TheWheelScrollsTheTextThreeLinesANotch) {
  HelpTopic topic;
  ASSERT_TRUE(LoadHelpTopic(ReadHostFile(temp_ / "orvane.hlp"), "File Manager", topic));
  const int limit = HelpScrollLimit(topic.line_count);
  // The scroll limit has to lie above the positions expected below, or the 6 lines of two notches
  // could be the limit itself.
  ASSERT_GT(limit, 10);
  const struct {
    const char* wheel;
    // One notch is three lines: 2 notches give 6, and one back gives 3. One forward and five back
    // would be -12 and stops at 0; 100 forward stops at the same limit as the arrows.
    int top;
  } cases[] = {
      {"wheel 2\n", 6},
      {"wheel 2\nwheel -1\n", 3},
      {"wheel 1\nwheel -5\n", 0},  // no further than the first line
      {"wheel 100\n", limit},      // nor than the last page
  };
  for (const auto& c : cases) {
    Script(std::string("wait 0.2\nmove 300 300\n") + c.wheel + "wait 0.2\nkey Esc\nwait 100000\n");
    int x = 60, y = 100;
    ShowHelp("File Manager", x, y);
    EXPECT_EQ(g_help.top_line, c.top) << c.wheel;
    EXPECT_EQ(g_help.topic.name, "FILE MANAGER");
  }
}

// The topic and position of every drawing of the scroll bar.
std::vector<std::pair<std::string, int>> g_bar_drawings;
// Stands in as the scroll bar's drawer and notes the topic on show and the region's state, which
// holds the top line. The drawer is a plain function and can carry no data, so the list is global
// and has to be cleared before each use.
void RecordBarDrawing(int region) {
  g_bar_drawings.emplace_back(g_help.topic.name,
                              g_overlay.regions[static_cast<size_t>(region)].state);
}

// Back shows the topic at the line it was left on, by any way of leaving it
// and from any depth of scrolling: the page is the one that was left, pixel
// for pixel, the next Down moves it by one line as it would have then, and a
// click on a link of the page opens that very link. On the way nothing shows
// the topic from its first line (a window may show any picture drawn): the
// scroll bar, which is drawn with the text, is drawn at the remembered line
// only.
TEST_F(HelpWindow, BackShowsThePageThatWasLeftAndActsOnIt) {
  struct Case {
    const char* scroll;
    int top;
    bool by_link;  // else by Contents
  };
  const Case cases[] = {
      {"key Down\n", 1, true},
      {"key Down\nkey Down\nkey Down\n", 3, false},
      {"key PgDn\n", 11, true},
      {"key PgDn\nkey Down\n", 12, false},
  };
  // Aligned here to compute the click points. ShowHelp gets 60 and 100 again below and aligns them
  // to the same corner, so the clicks land on the link.
  int x = 60, y = 100;
  AlignHelpWindow(x, y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    int px = 0, py = 0;
    std::string target;
    ASSERT_TRUE(LinkPoint("General Help", c.top, x, y, px, py, target));
    const std::string click = "click " + std::to_string(px) + " " + std::to_string(py) + "\n";
    const std::string leave = c.by_link ? click : "key F1\n";
    // Down followed by Up returns to the same top line, so the topic is left at c.top after both
    // pictures are taken. After Back the same pair is repeated, and the click then opens the link
    // from the restored page.
    Script("wait 0.2\n" + std::string(c.scroll) + "wait 0.2\nsnap " + Snap("left.png").string() +
           "\nkey Down\nwait 0.2\nsnap " + Snap("left_down.png").string() + "\nkey Up\nwait 0.2\n" +
           leave + "wait 0.2\nkey Backspace\nwait 0.2\nsnap " + Snap("back.png").string() +
           "\nkey Down\nwait 0.2\nsnap " + Snap("back_down.png").string() + "\nkey Up\nwait 0.2\n" +
           click + "wait 0.2\nkey Esc\nwait 0.2\nwait 100000\n");
    int wx = 60, wy = 100;
    g_bar_drawings.clear();
    SetRegionDrawer(kind::kScrollBar, &RecordBarDrawing);
    ShowHelp("General Help", wx, wy);
    // Puts the default drawer back before the next case and before any other test draws a scroll
    // bar.
    SetRegionDrawer(kind::kScrollBar, nullptr);
    // The first drawing of the first topic after the other one was shown.
    auto back = std::find_if(g_bar_drawings.begin(), g_bar_drawings.end(), [](const auto& d) {
      return !d.first.empty() && d.first != "GENERAL HELP";
    });
    // Searches on from the other topic, so it finds the first drawing after Back rather than one
    // from the start. If the other topic was never drawn, the search starts at the end and the
    // ASSERT below catches that too.
    back = std::find_if(back, g_bar_drawings.end(),
                        [](const auto& d) { return d.first == "GENERAL HELP"; });
    ASSERT_NE(back, g_bar_drawings.end());
    EXPECT_EQ(back->second, c.top);
    // Back lowered depth to 0 and the final click raised it to 1, so the link's topic is open with
    // General Help stored below it.
    EXPECT_EQ(g_help.depth, 1);
    EXPECT_EQ(g_help.topic.name, target);
    EXPECT_EQ(g_help.history[0].top_line, c.top);
    const std::string left = ReadHostFile(Snap("left.png"));
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(ReadHostFile(Snap("back.png")), left);
    EXPECT_EQ(ReadHostFile(Snap("back_down.png")), ReadHostFile(Snap("left_down.png")));
    // Shows that Down really changed the picture; otherwise the two comparisons above could pass
    // on a window that did not scroll.
    EXPECT_NE(ReadHostFile(Snap("left_down.png")), left);
  }
}

TEST_F(HelpWindow, ShortTopicScrollsThreeLinesByArrowNotByPage) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the viewer reads it.
  std::ofstream(temp_ / "orvane.hlp", std::ios::binary)
      << Crlf({"**Short**", "one", "two", "three", "four", "five", "**Contents**", "c"});
  int x = 100, y = 100;
  Script(
      "wait 0.2\nkey PgDn\nwait 0.2"
      "\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nwait 0.2\nkey PgDn\nwait 0.2\n"
      "key Esc\nwait 0.2\nwait 100000\n");
  ShowHelp("short", x, y);
  // The first Page Down leaves the top at 0, the five Downs stop at 3, and the last Page Down
  // neither advances nor pulls the text back.
  EXPECT_EQ(g_help.topic.line_count, 5);
  EXPECT_EQ(g_help.top_line, 3);
}

// A click on an arrow scrolls one line, however short or long the click
// (up to the first repeat at 0.4 s).
TEST_F(HelpWindow, OneClickOnAnArrowScrollsOneLine) {
  int x = 60, y = 100;
  AlignHelpWindow(x, y);
  const std::string down = std::to_string(x + 497) + " " + std::to_string(y + 220);
  const std::string up = std::to_string(x + 497) + " " + std::to_string(y + 35);
  // The top line goes from 0 to 1 with a press of 0.08 s, to 2 with a click and to 3 with a press
  // of 0.3 s, still under the repeat time; the press on the upper arrow brings it back to 2.
  Script("wait 0.2\nmove " + down + "\ndown\nwait 0.08\nup\nwait 0.2\nclick " + down +
         "\nwait 0.2\nmove " + down + "\ndown\nwait 0.3\nup\nwait 0.2\nmove " + up +
         "\ndown\nwait 0.08\nup\nwait 0.2\nkey Esc\nwait 0.2\nwait 100000\n");
  ShowHelp("File Manager", x, y);
  EXPECT_EQ(g_help.top_line, 2);
}

TEST_F(HelpWindow, PageKeysWorkWhileThePointerRestsOnTheText) {
  std::vector<std::string> lines{"**Long**"};
  for (int i = 0; i < 40; ++i)
    lines.push_back("line " + std::to_string(i));
  lines.insert(lines.end(), {"**Contents**", "c"});
  std::ofstream(temp_ / "orvane.hlp", std::ios::binary) << Crlf(lines);
  int x = 100, y = 100;
  AlignHelpWindow(x, y);
  // Over the text, away from any link: the text area reports at every poll.
  const std::string over = std::to_string(x + 300) + " " + std::to_string(y + 120);
  Script("wait 0.2\nmove " + over + "\nwait 0.2\nkey PgDn\nkey PgDn\nkey PgUp\nwait 0.2\n" +
         "key Esc\nwait 0.2\nwait 100000\n");
  ShowHelp("Long", x, y);
  // Page Down twice gives 11 and then 22, and Page Up returns to 11. With 40 lines paging stops at
  // 29, so no step is shortened and a lost key would show as a different number.
  EXPECT_EQ(g_help.top_line, 11);
}

TEST_F(HelpWindow, ContentsThenBackRestoresTheFirstTopic) {
  int x = 60, y = 100;
  Script(
      "wait 0.2\nkey Down\nkey Down\nwait 0.2\nkey F1\nwait 0.2\nkey Backspace\nwait 0.2\n"
      "key Backspace\nwait 0.2\nkey Esc\nwait 0.2\nwait 100000\n");
  ShowHelp("Using Help", x, y);
  EXPECT_EQ(g_help.topic.name, "USING HELP");
  EXPECT_EQ(g_help.top_line, 2);
  EXPECT_EQ(g_help.depth, 0);  // the second Back finds nothing earlier
}

TEST_F(HelpWindow, FailuresShowTheirMessageAndCloseTheWindow) {
  struct Case {
    const char* topic;
    // The case that removes the file has to stay last, because the file is not put back for a
    // later one.
    bool remove_file;
  } cases[] = {{"No Such Topic", false}, {"Contents", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    if (c.remove_file) fs::remove(temp_ / "orvane.hlp");
    const std::vector<int> before = Pixels(0, 0, 639, 479);
    // The message box is on the screen when the snapshot is taken; Enter
    // closes it.
    Script("wait 0.2\nsnap " + Snap("message.png").string() +
           "\nkey Enter\nwait 0.2\nwait 100000\n");
    int x = 60, y = 100;
    ShowHelp(c.topic, x, y);
    EXPECT_FALSE(g_help.open);
    EXPECT_EQ(Pixels(0, 0, 639, 479), before);
    EXPECT_NE(ReadHostFile(Snap("message.png")), "");
    EXPECT_EQ(g_overlays.slots[0], "");  // the region set "help" was released
  }
}

TEST_F(HelpWindow, LinkToAMissingTopicClosesTheWindow) {
  std::ofstream(temp_ / "orvane.hlp", std::ios::binary)
      << Crlf({"**Start**", "go to [Nowhere] now", "**Contents**", "c"});
  // TextWidth below must measure in the same font as the viewer, or the click could miss the link.
  SelectFontAssignment(kHelpFontSlot);
  int x = 60, y = 100;
  int ax = x, ay = y;
  AlignHelpWindow(ax, ay);
  // The brackets are not shown, so the link begins right after "go to "; half the width of its
  // name reaches the middle.
  const int px = ax + 12 + TextWidth("go to ") + TextWidth("Nowhere") / 2;
  const int py = ay + 33 + 8;
  const std::vector<int> before = Pixels(0, 0, 639, 479);
  // Enter closes the message box. No Esc follows, so the window has to close by itself for
  // ShowHelp to return.
  Script("wait 0.2\nclick " + std::to_string(px) + " " + std::to_string(py) +
         "\nwait 0.2\nkey Enter\nwait 0.2\nwait 100000\n");
  ShowHelp("Start", x, y);
  EXPECT_FALSE(g_help.open);
  // The step to the linked topic is already counted when the lookup fails, so depth stays at 1.
  EXPECT_EQ(g_help.depth, 1);
  EXPECT_EQ(Pixels(0, 0, 639, 479), before);
}

TEST_F(HelpWindow, ASecondHelpWindowIsRefused) {
  // Stands in for a help window that is already open, without having to nest two of them.
  g_help.open = true;
  Script("wait 0.2\nkey Enter\nwait 0.2\nwait 100000\n");
  const std::vector<int> before = Pixels(0, 0, 639, 479);
  int x = 300, y = 400;
  ShowHelp("Contents", x, y);
  // The flag belongs to the window that was open first, so the refused call must leave it set. An
  // accepted call would also have aligned x, turning 300 into 114.
  EXPECT_TRUE(g_help.open);
  EXPECT_EQ(x, 300);  // nothing else happened
  EXPECT_EQ(Pixels(0, 0, 639, 479), before);
}

}  // namespace
