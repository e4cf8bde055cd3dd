/*
 * Checks that a layout description, a text of statements such as region, list and menu, compiles
 * into the expected overlay and that a faulty one is refused with a line number and a reason. Most
 * tests compile a short text through one helper and look at fields of the result. The round trip
 * turns an overlay back into a description and compiles that again, comparing overlays by their
 * LayoutText. The last test loads an installed layout into the shared overlay, which needs the
 * program directory set first.
 */
#include "toolkit/layoutc/layout_description.h"

#include <gtest/gtest.h>

#include <string>

#include "common/settings.h"
#include "platform/dos.h"
#include "toolkit/overlays.h"

namespace {

// A failed compile is reported with the compiler's message, but the test goes on with whatever
// value the result holds. ASSERT_TRUE can't be used here because it needs a function that returns
// void.
Overlay Compiled(const std::string& text) {
  std::string message;
  Result<Overlay> layout = CompileLayoutDescription(text, &message);
  EXPECT_TRUE(layout.ok()) << message;
  return layout.value;
}

TEST(LayoutCompiler, RegionDefaultsAndUnnamedRegions) {
  Overlay o = Compiled("region 4 rect=1,2,3,4\n");
  const HitRegion& r = o.regions[4];
  EXPECT_EQ(r.x1, 1);
  EXPECT_EQ(r.y1, 2);
  EXPECT_EQ(r.x2, 3);
  EXPECT_EQ(r.y2, 4);
  EXPECT_EQ(r.kind, kind::kPlain);
  EXPECT_EQ(r.button, 1);
  EXPECT_EQ(r.action, 1);
  EXPECT_EQ(r.redraw, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.label, "");
  EXPECT_EQ(r.key, (std::array<char, 2>{' ', ' '}));
  // Regions not named are empty, as unused regions of a layout are.
  EXPECT_EQ(o.regions[3].redraw, 0);
  EXPECT_EQ(o.regions[3].button, 0);
  // Comparing the whole layout shows that comments and blank lines add nothing, that the last line
  // needs no line feed, and that rect= equals the four separate coordinates.
  EXPECT_EQ(LayoutText(o), LayoutText(Compiled("# nothing but\n\nregion 4 x1=1 y1=2 x2=3 y2=4")));
}

TEST(LayoutCompiler, NamedSettings) {
  struct Case {
    const char* settings;
    // A pointer to member lets one table check different fields of the region.
    int16_t HitRegion::*field;
    int expected;
  };
  // Names ignore case and plain numbers are accepted in their place. The suffix +rest makes the
  // action negative: release+rest is -1. In the row with two settings only value is compared;
  // code=+27 just has to be accepted.
  const Case cases[] = {
      {"kind=listbox", &HitRegion::kind, 13},
      {"kind=Title", &HitRegion::kind, 6},
      {"kind=21", &HitRegion::kind, 21},
      {"button=both", &HitRegion::button, 3},
      {"button=any", &HitRegion::button, 0},
      {"button=right", &HitRegion::button, 2},
      {"action=press", &HitRegion::action, 0},
      {"action=double", &HitRegion::action, 5},
      {"action=release+rest", &HitRegion::action, -1},
      {"action=-4", &HitRegion::action, -4},
      {"value=-1 code=+27", &HitRegion::value, -1},
      {"state=-17", &HitRegion::state, -17},
      {"redraw=0", &HitRegion::redraw, 0},
  };
  for (const Case& c : cases) {
    Overlay o = Compiled(std::string("region 0 ") + c.settings);
    EXPECT_EQ(o.regions[0].*c.field, c.expected) << c.settings;
  }
}

// A key is two characters. An ordinary key is its character and a space, with letters in upper
// case; an extended key is a zero byte and its scan code, so F1 is 0 and 59, the code of ';'. The
// space bar is a space and a zero byte, which keeps it apart from none, two spaces.
TEST(LayoutCompiler, KeysAsTheEventLoopComparesThem) {
  struct Case {
    const char* key;
    char first, second;
  } cases[] = {
      {"Enter", '\r', ' '}, {"esc", '\x1b', ' '}, {"Tab", '\t', ' '},   {"Space", ' ', '\0'},
      {"F1", '\0', ';'},    {"F10", '\0', 'D'},   {"Del", '\0', 'S'},   {"PgDn", '\0', 'Q'},
      {"Alt+X", '\0', 45},  {"alt+a", '\0', 30},  {"Alt+1", '\0', 120}, {"Alt+0", '\0', '\x81'},
      {"y", 'Y', ' '},      {"7", '7', ' '},      {"\",\"", ',', ' '},  {"codes:0,59", '\0', ';'},
      {"none", ' ', ' '},
  };
  for (const Case& c : cases) {
    Overlay o = Compiled(std::string("region 2 key=") + c.key);
    EXPECT_EQ(o.regions[2].key, (std::array<char, 2>{c.first, c.second})) << c.key;
  }
}

TEST(LayoutCompiler, TextsWithEscapesCommasAndComments) {
  // Inside quotes, a comma or # is ordinary text. Escapes give a quote, a backslash or a character
  // by number: \x41 is 'A'.
  Overlay o = Compiled(
      "region 1 label=\"Say \\\"hi\\\", # not a comment\" # a comment\n"
      "region 2 label=\"\\1File \\x41\\\\\"\n"
      "region 3 label=bare\n"
      "menu 0 title=\"File\" x=12 items=\"Open\", \"Save, as\",\"\",\"Quit\"\n");
  EXPECT_EQ(o.regions[1].label, "Say \"hi\", # not a comment");
  // The literal is split because a C++ hex escape takes every hex digit that follows, and the F of
  // File is one.
  EXPECT_EQ(o.regions[2].label,
            "\x01"
            "File A\\");
  EXPECT_EQ(o.regions[3].label, "bare");
  // Slot 0 holds the title and the items follow from slot 1. An empty item keeps its slot, so Quit
  // is at 4.
  EXPECT_EQ(o.menu_texts[0][0], "File");
  EXPECT_EQ(o.menu_texts[0][1], "Open");
  EXPECT_EQ(o.menu_texts[0][2], "Save, as");
  EXPECT_EQ(o.menu_texts[0][3], "");
  EXPECT_EQ(o.menu_texts[0][4], "Quit");
  EXPECT_EQ(o.menu_title_x[0], 12);
}

TEST(LayoutCompiler, TablesAndSingleValues) {
  // The backslash at the end of a line joins the next one to it, so list 1 is a single statement.
  Overlay o = Compiled(
      "region 8 kind=listbox value=1 label=\"fontlist.tmp\"\n"
      "list 1 top=-1 select=1 scrollbar=-1 rows=10 \\\n"
      "       columns=2 col1=4 col2=-200 button=left\n"
      "dropdown 5 icons=1 rows=8 button=right\n"
      "scroll region=4 drag=1 centre=99 step=2.5 thumb=16 spare=0\n"
      "focus 3\ncaret 7\nlistregion 8\n"
      "passthrough Left Right Home End Del \",\" Enter \"ab\"\n");
  // Settings go to fixed slots of the list's row: top 0, select 4, scrollbar 5, rows 10, columns
  // 11, col1 and col2 from 12, button 20.
  EXPECT_EQ(o.lists[1][0], -1);
  EXPECT_EQ(o.lists[1][4], 1);
  EXPECT_EQ(o.lists[1][5], -1);
  EXPECT_EQ(o.lists[1][10], 10);
  EXPECT_EQ(o.lists[1][11], 2);
  EXPECT_EQ(o.lists[1][12], 4);
  EXPECT_EQ(o.lists[1][13], -200);
  EXPECT_EQ(o.lists[1][20], 1);
  EXPECT_EQ(o.dropdowns[5][0], 1);
  EXPECT_EQ(o.dropdowns[5][1], 8);
  EXPECT_EQ(o.dropdowns[5][2], 2);
  EXPECT_EQ(o.scroll.active_region, 4);
  EXPECT_EQ(o.scroll.value2, 99);
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(o.scroll.value3, 2.5);
  EXPECT_EQ(o.scroll.value4, 16);
  EXPECT_EQ(o.focused_field, 3);
  EXPECT_EQ(o.caret_offset, 7);
  EXPECT_EQ(o.current_list_region, 8);
  // Five extended keys of two bytes each, then a comma, a carriage return and "ab", make 14 bytes.
  // The length must be given because the string starts with a zero byte.
  EXPECT_EQ(o.pass_through, std::string("\0K\0M\0G\0O\0S,\rab", 14));
}

TEST(LayoutCompiler, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"window 1", 1, "unknown statement"},
      {"\n\nregion 51", 3, "outside 0 to 50"},
      {"region 1\nregion 1", 2, "defined twice"},
      {"region 1 kind=knob", 1, "unknown kind \"knob\""},
      {"region 1 button=middle", 1, "unknown button"},
      {"region 1 label=\"open", 1, "closing double quote"},
      {"region 1 rect=1,2,3", 1, "four numbers"},
      {"region 1 x1=70000", 1, "outside"},
      {"region 1 colour=3", 1, "no setting"},
      {"region 1 key=Hyper", 1, "unknown key"},
      {"region 1 action=bogus+rest", 1, "+rest"},
      {"region 1 code=1 code=2", 1, "twice"},
      {"region 1 label=\"a\\qb\"", 1, "unknown escape"},
      {"region 1 label=\"a\\x0Ab\"", 1, "line feed"},
      {"region 1 kind=listbox value=4", 1, "list 0-3"},
      {"region 1 kind=dropdown value=6", 1, "entry 0-5"},
      {"region 1 kind=arrow value=51", 1, "0-50"},
      {"region 1 kind=decoration value=2 state=16", 1, "colour 0-15"},
      {"list 4 rows=1", 1, "outside 0 to 3"},
      {"list 0 scrollbar=51", 1, "scrollbar"},
      {"list 0 columns=5", 1, "columns"},
      {"menu 11 title=x", 1, "outside 0 to 10"},
      {"menu 0 items=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", 1, "20 items"},
      {"focus 51", 1, "outside"},
      {"region 1 \\\n kind=title \\\n bad", 1, "name=value"},
      {"region 2\nregion 3 \\\n  code=x", 2, "not a whole number"},  // where it starts
      {"passthrough Hyper", 1, "unknown key"},
  };
  for (const Case& c : cases) {
    std::string message;
    Result<Overlay> layout = CompileLayoutDescription(c.text, &message);
    EXPECT_FALSE(layout.ok()) << c.text;
    EXPECT_EQ(message.rfind("line " + std::to_string(c.line) + ":", 0), 0u)
        << c.text << " -> " << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.text << " -> " << message;
  }
}

// Describing a layout and compiling the description gives the same file.
TEST(LayoutCompiler, DescriptionsRoundTrip) {
  // Mixes named settings with bare numbers, negative values, empty items, a fraction and escaped
  // bytes, so that each has to survive being described.
  const char* description =
      "region 0 kind=title rect=10,10,200,29 label=\"T i t l e\" value=3\n"
      "region 1 kind=button rect=20,40,90,64 code=13 key=Enter label=\"\\1OK\"\n"
      "region 2 kind=textfield rect=20,70,190,88 code=2 action=press state=3\n"
      "region 3 kind=arrow rect=1,1,2,2 value=4 action=repeat button=any key=codes:9,9\n"
      "region 4 kind=scrollbar label=\"8\" key=Alt+0\n"
      "region 8 kind=listbox value=2 label=\"x.tmp\" action=double+rest key=\",\"\n"
      "region 9 kind=31 redraw=-1 state=-300 key=Space\n"
      "region 50 kind=background rect=0,0,639,479 button=both key=q\n"
      "menu 3 title=\"Edit\" x=-5 items=\"\",\"Cut\"\n"
      "menu 10 x=7\n"
      "dropdown 2 rows=3\n"
      "list 3 top=-1 columns=4 button=right\n"
      "scroll region=4 step=0.125\n"
      "focus 2\ncaret -1\nlistregion 8\n"
      "passthrough \"\\x00K,\\x01\\\\\"\n";
  Overlay first = Compiled(description);
  // The new description may be spelled differently from the text above, so the overlays are
  // compared instead. Describing the second overlay must then give the same text again.
  std::string again = DescribeLayout(first);
  Overlay second = Compiled(again);
  EXPECT_EQ(LayoutText(second), LayoutText(first)) << again;
  EXPECT_EQ(DescribeLayout(second), again);
}

// The password prompt's layout as the build installs it.
class InstalledLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    // The layout is loaded through a DOS path, so the host directory has to be translated first.
    Result<std::string> data = DosPathOfHost(ORVANE_BUILD_DATA);
    ASSERT_TRUE(data.ok());
    g_settings.program_directory = data.value + "\\";
  }
};

TEST_F(InstalledLayout, PasswordPromptHasTheRegionsThePromptUses) {
  // Loading goes into the shared overlay; clearing it keeps values from an earlier test from
  // satisfying the checks.
  ClearOverlay();
  ASSERT_EQ(MouseOverlay("checkpas", 8), DosError::kNone);
  const auto& r = g_overlay.regions;
  EXPECT_EQ(r[0].kind, kind::kTitleBar);
  EXPECT_LE(r[0].y2, 99);  // above the frame the prompt adds at y 100
  EXPECT_EQ(r[1].kind, kind::kTextField);
  EXPECT_GE(r[1].x2 - r[1].x1, 180);  // asterisks stop growing past 169 pixels
  EXPECT_EQ(r[2].code, 13);
  EXPECT_EQ(r[2].key, (std::array<char, 2>{'\r', ' '}));
  EXPECT_EQ(r[3].code, 27);
  EXPECT_EQ(r[3].key, (std::array<char, 2>{'\x1b', ' '}));
  EXPECT_EQ(r[49].kind, kind::kShadow);
  EXPECT_EQ(r[50].kind, kind::kPlain);  // left free for the prompt's frame
  // A right edge of 0 marks a region as unused, and the loop below skips regions by the same sign.
  EXPECT_EQ(r[50].x2, 0);
  EXPECT_EQ(g_overlay.focused_field, 1);
  for (const char* key : {"\0K", "\0M", "\0G", "\0O", "\0S"}) {
    // The length 2 is needed because each key begins with a zero byte; without it the search would
    // be for an empty string, which is found in any text.
    EXPECT_NE(g_overlay.pass_through.find(std::string(key, 2)), std::string::npos);
  }
  EXPECT_NE(g_overlay.pass_through.find(','), std::string::npos);
  // Every region lies inside the prompt's window (200, 80)-(404, 204).
  for (int i = 0; i < kRegionCount; ++i) {
    if (r[size_t(i)].x2 == 0) continue;
    EXPECT_GE(r[size_t(i)].x1, 200) << i;
    EXPECT_GE(r[size_t(i)].y1, 80) << i;
    EXPECT_LE(r[size_t(i)].x2, 404) << i;
    EXPECT_LE(r[size_t(i)].y2, 204) << i;
  }
  // The installed file is what the description compiles to, and describes back to it.
  Result<std::string> file = ReadWholeFile(LayoutFilePath("checkpas"));
  ASSERT_TRUE(file.ok());
  // Covers the whole path: the loaded overlay is described, compiled again and must equal the
  // installed file byte for byte, so loading has lost nothing.
  EXPECT_EQ(LayoutText(Compiled(DescribeLayout(g_overlay))), file.value);
}

}  // namespace
