#include "shell/startmenu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "shell/config.h"
#include "shell/launch.h"
#include "shell_fixture.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

namespace {

// ---- Menu lines --------------------------------------------------------------

TEST(MenuLine, SplitsIntoElevenFields) {
  struct Case {
    const char* line;
    MenuItem item;
  };
  // Takes just the fields that the cases vary. The other commands and prompts stay empty, so
  // comparing the whole arrays also shows that no text slipped into them.
  auto item = [](std::string title, std::string c1, std::string icon, std::string p1, double kind,
                 std::string password) {
    MenuItem m;
    m.title = std::move(title);
    m.commands[0] = std::move(c1);
    m.icon = std::move(icon);
    m.prompts[0] = std::move(p1);
    m.kind = kind;
    m.password = std::move(password);
    return m;
  };
  // The order is title, three commands, icon, four prompts, kind, password: in the first line nine
  // commas stand before " 1 ", which makes it the tenth field. Blanks around an unquoted field are
  // dropped, missing fields are empty or 0, a kind that is no number reads as 0, an unclosed quote
  // takes the rest of the line, and items after the eleventh are ignored.
  const std::vector<Case> cases = {
      {"Editor,edit.com %1,,,ico,File?,,,, 1 ,secret",
       item("Editor", "edit.com %1", "ico", "File?", 1, "secret")},
      {"Games,,,,,,,,, 0 ,", item("Games", "", "", "", 0, "")},
      {"Short", item("Short", "", "", "", 0, "")},
      {"Short,cmd", item("Short", "cmd", "", "", 0, "")},
      {"\"Sort, by name\",\"sort -t, -k2\",,,,,,,, 1 ,",
       item("Sort, by name", "sort -t, -k2", "", "", 1, "")},
      {"Tool,t,,,,,,,,2,\"a,b\"", item("Tool", "t", "", "", 2, "a,b")},
      {"Files,C:\\*.*,,,,,,,,   3   ,", item("Files", "C:\\*.*", "", "", 3, "")},
      {"Odd,,,,,,,,, 2.5 ,", item("Odd", "", "", "", 2.5, "")},
      {"Text kind,,,,,,,,,abc,", item("Text kind", "", "", "", 0, "")},
      {"Spaces ,  padded  ,,,,,,,, 1 ,", item("Spaces", "padded", "", "", 1, "")},
      {"\"Open quote,,,,,,,,, 1 ,", item("Open quote,,,,,,,,, 1 ,", "", "", "", 0, "")},
      {"Many,,,,,,,,, 1 ,pw,extra,items", item("Many", "", "", "", 1, "pw")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const MenuItem got = ParseMenuLine(c.line);
    EXPECT_EQ(got.title, c.item.title);
    EXPECT_EQ(got.commands, c.item.commands);
    EXPECT_EQ(got.icon, c.item.icon);
    EXPECT_EQ(got.prompts, c.item.prompts);
    EXPECT_EQ(got.kind, c.item.kind);
    EXPECT_EQ(got.password, c.item.password);
  }
}

// The kind is written with a blank on each side and without needless decimals, while a field is
// quoted only where a comma in it would otherwise split it.
TEST(MenuLine, IsWrittenWithKindInShortestFormAndQuotesWhereNeeded) {
  struct Case {
    MenuItem item;
    const char* line;
  };
  MenuItem plain;
  plain.title = "Editor";
  plain.commands = {"edit.com", "", ""};
  plain.kind = 1;
  MenuItem group;
  group.title = "Games";
  MenuItem commas = plain;
  commas.commands[1] = "sort -t, -k2";
  commas.password = "p,w";
  commas.kind = 2.5;
  // A line that starts with a bracket could be taken for a section tag, so a blank goes in front;
  // the parser trims it again. Where a comma in the title forces quotes, the quote already keeps
  // the bracket out of the first column and no blank is added.
  MenuItem bracket;
  bracket.title = "[A]";
  bracket.kind = 3;
  MenuItem bracket_comma;
  bracket_comma.title = "[x,y]";
  bracket_comma.kind = 1;
  const std::vector<Case> cases = {
      {plain, "Editor,edit.com,,,,,,,, 1 ,"},
      {group, "Games,,,,,,,,, 0 ,"},
      {commas, "Editor,edit.com,\"sort -t, -k2\",,,,,,, 2.5 ,\"p,w\""},
      {bracket, " [A],,,,,,,,, 3 ,"},
      {bracket_comma, "\"[x,y]\",,,,,,,,, 1 ,"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuLineText(c.item), c.line);
    // The added blank and quotes are spelling, not data: reading the line back must give the
    // original values.
    const MenuItem back = ParseMenuLine(MenuLineText(c.item));
    EXPECT_EQ(back.title, c.item.title);
    EXPECT_EQ(back.commands, c.item.commands);
    EXPECT_EQ(back.kind, c.item.kind);
    EXPECT_EQ(back.password, c.item.password);
  }
}

TEST(MenuLine, ValuesThatCannotBeStoredAreNamed) {
  // An empty answer from MenuItemProblem means the item can be stored. A quote inside a title is
  // plain text, but at the start it would open a quoted field. A comma together with a quote fails
  // too, since the comma needs surrounding quotes and the inner quote would close them early. A
  // line break would cut the entry in two.
  const std::vector<std::pair<std::string, bool>> titles = {
      {"Plain", true},
      {"with, comma", true},
      {"with \"quote\" inside", true},
      {"\"leading quote", false},
      {"line\r\nbreak", false},
      {"both, \"", false},
  };
  for (const auto& [title, storable] : titles) {
    MenuItem item;
    item.title = title;
    EXPECT_EQ(MenuItemProblem(item).empty(), storable) << title;
  }
  MenuItem bad_password;
  bad_password.title = "ok";
  bad_password.password = "a\nb";
  // The message has to name the field at fault, so a non-empty answer alone is not enough here.
  EXPECT_NE(MenuItemProblem(bad_password).find("password"), std::string::npos);
}

// ---- Menu names ----------------------------------------------------------------

TEST(MenuChildName, FollowsThePositionsAndStopsAtFourLevels) {
  struct Case {
    const char* parent;
    int position;
    const char* child;
  };
  // The child's name is the parent's name in capitals plus the letter for the position, A for 0 up
  // to U for 20; the root "0" adds no letter of its own. So position 1 of "ABC" gives "ABCB",
  // while "ABCD" is full at four letters. An empty result covers positions outside 0 to 20 and
  // parents that are not valid names, such as "V", which lies past U.
  const std::vector<Case> cases = {
      {"0", 0, "A"},      {"0", 2, "C"},   {"0", 20, "U"}, {"C", 0, "CA"}, {"c", 1, "CB"},
      {"ABC", 1, "ABCB"}, {"ABCD", 0, ""}, {"0", 21, ""},  {"0", -1, ""},  {"", 0, ""},
      {"..", 0, ""},      {"V", 0, ""},    {"00", 0, ""},  {"A/B", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuChildName(c.parent, c.position), c.child) << c.parent << " " << c.position;
}

// ---- Menu files ----------------------------------------------------------------

class MenuFiles : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_settings.work_directory = "C:\\temp\\";
    ResetStartMenu();
  }
  // Writes on the host side into the directory the shell sees as C:\temp\, so the input does not
  // depend on the menu writer being tested.
  void PutMenu(const std::string& name, const std::string& bytes) {
    WriteHostFile(temp_ / (name + ".ovm"), bytes);
  }
  std::string MenuBytes(const std::string& name) { return ReadHostFile(temp_ / (name + ".ovm")); }
};

TEST_F(MenuFiles, MissingOrEmptyFileReadsAsNoMenu) {
  // Planted to show that a failed read also empties the items, so entries of the menu read before
  // cannot show up under the new name.
  g_start_menu.items[3].title = "left over";
  // The result is the last filled position, not a count: 0 means one entry and -1 means none.
  EXPECT_EQ(ReadMenuFile("B"), -1);
  EXPECT_EQ(g_start_menu.read_error, DosError::kFileNotFound);
  EXPECT_TRUE(g_start_menu.items[3].title.empty());
  PutMenu("B", "");
  EXPECT_EQ(ReadMenuFile("B"), -1);
  // Blank lines are not entries, so a file made of them counts as empty although it has bytes.
  PutMenu("B", "\r\n\r\n");
  EXPECT_EQ(ReadMenuFile("B"), -1);
}

TEST_F(MenuFiles, ShortLinesNeverTakeItemsFromTheNextLine) {
  // "Games" has one field out of eleven. A reader that simply took the next ten items would
  // swallow the "Editor" line, so the missing fields must end with their own line and stay at
  // their defaults.
  PutMenu("0", CrLf({"Games", "Editor,edit.com,,,,,,,, 1 ,pw", "Tools,,,,,,,,,"}));
  ASSERT_EQ(ReadMenuFile("0"), 2);
  EXPECT_EQ(g_start_menu.items[0].title, "Games");
  EXPECT_TRUE(g_start_menu.items[0].commands[0].empty());
  EXPECT_TRUE(IsGroupItem(g_start_menu.items[0]));
  EXPECT_EQ(g_start_menu.items[1].title, "Editor");
  EXPECT_EQ(g_start_menu.items[1].kind, 1);
  EXPECT_EQ(g_start_menu.items[1].password, "pw");
  EXPECT_EQ(g_start_menu.items[2].title, "Tools");
}

TEST_F(MenuFiles, WriteThenReadGivesTheSameBytes) {
  // These lines are already in the form the writer uses, each showing one of its rules: quotes for
  // commas and for blanks at the ends of a title, a blank before a leading bracket, and a kind
  // that keeps its fraction.
  const std::string bytes = CrLf({
      "Editor,edit.com %1,,,IDRAW002002789A,File to edit:,,,, 1 ,",
      "Games,,,,,,,,, 0 ,",
      "\"Sort, by name\",\"sort -t, -k2 data\",echo done,,,,,,, 2 ,\"x,y\"",
      " [A] is not a section,,,,,,,,, 3 ,",
      "Half,,,,,,,,, 2.5 ,",
      "\" padded \",,,,,,,,, 1 ,",
  });
  PutMenu("CA", bytes);
  ASSERT_EQ(ReadMenuFile("CA"), 5);
  // The blank before the bracket is trimmed on reading and put back on writing, whereas the blanks
  // inside quotes in entry 5 belong to the title.
  EXPECT_EQ(g_start_menu.items[3].title, "[A] is not a section");
  EXPECT_EQ(g_start_menu.items[5].title, " padded ");
  ASSERT_EQ(WriteMenuFile("CA"), DosError::kNone);
  EXPECT_EQ(MenuBytes("CA"), bytes);
}

TEST_F(MenuFiles, LooseSpellingIsWrittenInCanonicalForm) {
  // The second line ends in a bare LF and is still read as a line of its own. On writing, each
  // line gets CR LF, all its commas and the kind in its short form, so "  0.0  " becomes " 0 ".
  PutMenu("0", "Editor ,  edit.com,,,,,,,,1\r\nShort\nGames,,,,,,,,,  0.0  ,\r\n");
  ASSERT_EQ(ReadMenuFile("0"), 2);
  ASSERT_EQ(WriteMenuFile("0"), DosError::kNone);
  EXPECT_EQ(MenuBytes("0"),
            CrLf({"Editor,edit.com,,,,,,,, 1 ,", "Short,,,,,,,,, 0 ,", "Games,,,,,,,,, 0 ,"}));
}

TEST_F(MenuFiles, EmptiedEntryDisappearsAndLaterEntriesMoveUp) {
  PutMenu("0", CrLf({"One,1,,,,,,,, 1 ,", "Two,2,,,,,,,, 1 ,", "Three,3,,,,,,,, 1 ,"}));
  ASSERT_EQ(ReadMenuFile("0"), 2);
  // An empty title marks a free slot, which the writer skips. Positions come from the order of the
  // lines, so "Three" goes from position 2 to 1 at the next read.
  g_start_menu.items[1].title.clear();
  ASSERT_EQ(WriteMenuFile("0"), DosError::kNone);
  ASSERT_EQ(ReadMenuFile("0"), 1);
  EXPECT_EQ(g_start_menu.items[0].title, "One");
  EXPECT_EQ(g_start_menu.items[1].title, "Three");
  EXPECT_EQ(g_start_menu.items[1].commands[0], "3");
}

TEST_F(MenuFiles, ClosingAGapRenamesTheMenusOfTheGroupsBelowIt) {
  // Position 1 has no title; the groups at 2 and 4 move to 1 and 3.
  PutMenu("0", CrLf({"One,1,,,,,,,, 1 ,", ",,,,,,,,, 0 ,", "Games,,,,,,,,, 0 ,",
                     "Two,2,,,,,,,, 1 ,", "Tools,,,,,,,,, 0 ,"}));
  PutMenu("B", CrLf({"Unreachable,,,,,,,,, 1 ,"}));
  PutMenu("C", CrLf({"Chess,,,,,,,,, 0 ,"}));
  PutMenu("CA", CrLf({"Knight,k.exe,,,,,,,, 1 ,"}));
  PutMenu("E", CrLf({"Hammer,h.exe,,,,,,,, 1 ,"}));
  PutMenu("EAB", CrLf({"Deep,d.exe,,,,,,,, 1 ,"}));
  ASSERT_EQ(ReadMenuFile("0"), 4);
  ASSERT_EQ(WriteMenuFile("0"), DosError::kNone);

  EXPECT_EQ(MenuBytes("0"), CrLf({"One,1,,,,,,,, 1 ,", "Games,,,,,,,,, 0 ,", "Two,2,,,,,,,, 1 ,",
                                  "Tools,,,,,,,,, 0 ,"}));
  // The table is closed as the file is.
  EXPECT_EQ(g_start_menu.items[1].title, "Games");
  EXPECT_EQ(g_start_menu.items[3].title, "Tools");
  EXPECT_TRUE(g_start_menu.items[4].title.empty());
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_))
    files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"0.ovm", "B.ovm", "BA.ovm", "D.ovm", "DAB.ovm"}));

  // Every group opens its own menu.
  ASSERT_EQ(ReadMenuFile("0"), 3);
  for (const auto& [position, first_title] :
       std::vector<std::pair<int, std::string>>{{1, "Chess"}, {3, "Hammer"}}) {
    const std::string child = MenuChildName("0", position);
    ASSERT_EQ(ReadMenuFile(child), 0) << child;
    EXPECT_EQ(g_start_menu.items[0].title, first_title);
  }
  ASSERT_EQ(ReadMenuFile("BA"), 0);
  EXPECT_EQ(g_start_menu.items[0].title, "Knight");
  ASSERT_EQ(ReadMenuFile("DAB"), 0);
  EXPECT_EQ(g_start_menu.items[0].title, "Deep");
}

TEST_F(MenuFiles, AGapThatCannotCloseLeavesEverythingAsItWas) {
  const std::string root = CrLf({"One,1,,,,,,,, 1 ,", ",,,,,,,,, 0 ,", "Games,,,,,,,,, 0 ,"});
  PutMenu("0", root);
  PutMenu("C", CrLf({"Chess,,,,,,,,, 0 ,"}));
  PutMenu("CA", CrLf({"Knight,k.exe,,,,,,,, 1 ,"}));
  // Something that is no menu file stands where CA's file would go.
  fs::create_directories(temp_ / "BA.ovm");
  ASSERT_EQ(ReadMenuFile("0"), 2);
  EXPECT_NE(WriteMenuFile("0"), DosError::kNone);
  EXPECT_EQ(MenuBytes("0"), root);
  EXPECT_EQ(g_start_menu.items[2].title, "Games");
  EXPECT_EQ(MenuBytes("C"), CrLf({"Chess,,,,,,,,, 0 ,"}));
  EXPECT_EQ(MenuBytes("CA"), CrLf({"Knight,k.exe,,,,,,,, 1 ,"}));
  EXPECT_FALSE(fs::exists(temp_ / "B.ovm"));
}

TEST_F(MenuFiles, EmptySlotsAfterTheLastEntryMoveNothing) {
  PutMenu("C", CrLf({"One,1,,,,,,,, 1 ,", "Games,,,,,,,,, 0 ,"}));
  PutMenu("CB", CrLf({"Chess,,,,,,,,, 1 ,"}));
  PutMenu("CD", CrLf({"Stale,,,,,,,,, 1 ,"}));
  ASSERT_EQ(ReadMenuFile("C"), 1);
  g_start_menu.items[1].title = "Renamed";
  ASSERT_EQ(WriteMenuFile("C"), DosError::kNone);
  EXPECT_EQ(MenuBytes("CB"), CrLf({"Chess,,,,,,,,, 1 ,"}));
  EXPECT_EQ(MenuBytes("CD"), CrLf({"Stale,,,,,,,,, 1 ,"}));
}

TEST_F(MenuFiles, AMenuFileIsATemporaryOfTheRunAndFollowsNoLink) {
  WriteHostFile(root_ / "precious", "keep me");
  fs::create_symlink(root_ / "precious", temp_ / "B.ovm");
  g_start_menu.items[0].title = "Editor";
  g_start_menu.items[0].kind = 1;
  ASSERT_EQ(WriteMenuFile("B"), DosError::kNone);
  EXPECT_EQ(ReadHostFile(root_ / "precious"), "keep me");
  EXPECT_FALSE(fs::is_symlink(temp_ / "B.ovm"));
  EXPECT_EQ(MenuBytes("B"), CrLf({"Editor,,,,,,,,, 1 ,"}));
  struct stat info {};
  ASSERT_EQ(::stat((temp_ / "B.ovm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MenuFiles, LinesAfterTheTwentyFirstAreKeptAndWrittenBack) {
  std::vector<std::string> lines;
  for (int i = 0; i < 24; ++i)
    lines.push_back("Entry " + std::to_string(i) + ",cmd" + std::to_string(i) + ",,,,,,,, 1 ,");
  lines.push_back("[B]");  // a hand-edited line that would turn into a section tag
  // The file now has 25 lines. The first 21 fill positions 0 to 20, and the last four, entries 21
  // to 23 and "[B]", go to extra_lines.
  PutMenu("0", CrLf(lines));
  ASSERT_EQ(ReadMenuFile("0"), 20);
  EXPECT_EQ(g_start_menu.items[20].title, "Entry 20");
  ASSERT_EQ(g_start_menu.extra_lines.size(), 4u);
  EXPECT_EQ(g_start_menu.extra_lines[0], lines[21]);
  // In memory the extra line keeps its exact text; the protecting blank is added only when it is
  // written.
  EXPECT_EQ(g_start_menu.extra_lines[3], "[B]");

  g_start_menu.items[0].title = "Renamed";
  ASSERT_EQ(WriteMenuFile("0"), DosError::kNone);
  std::vector<std::string> expected = lines;
  expected[0] = "Renamed,cmd0,,,,,,,, 1 ,";
  expected[24] = " [B]";
  EXPECT_EQ(MenuBytes("0"), CrLf(expected));
}

TEST_F(MenuFiles, NoWrittenLineReadsAsASectionTag) {
  // The failed read leaves an empty set of items to fill in.
  ASSERT_EQ(ReadMenuFile("0"), -1);
  const char* titles[] = {"[A]", "[ABCD]", "[0]", "[", "[x] y"};
  for (int i = 0; i < 5; ++i) {
    g_start_menu.items[static_cast<size_t>(i)].title = titles[i];
    g_start_menu.items[static_cast<size_t>(i)].kind = 1;
  }
  ASSERT_EQ(WriteMenuFile("0"), DosError::kNone);
  TextReader reader = TextReaderOf(MenuBytes("0"));
  while (!AtEnd(reader)) {
    const std::string line = ReadLine(reader);
    // The stricter of the two checks: even a lone "[", whatever IsMenuSectionLine makes of it,
    // must not stand in the first column. Calling front() needs a non-empty line, which holds
    // because each of the five lines carries a title.
    EXPECT_NE(line.front(), '[') << line;
    EXPECT_FALSE(IsMenuSectionLine(line)) << line;
  }
  ASSERT_EQ(ReadMenuFile("0"), 4);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(g_start_menu.items[static_cast<size_t>(i)].title, titles[i]);
}

TEST_F(MenuFiles, AnEntryThatCannotBeStoredKeepsTheOldFile) {
  const std::string bytes = CrLf({"Editor,edit.com,,,,,,,, 1 ,"});
  PutMenu("A", bytes);
  ASSERT_EQ(ReadMenuFile("A"), 0);
  g_start_menu.items[1].title = "Bad";
  // Written as it is, this command would end its line early and its second half would be read as
  // another entry.
  g_start_menu.items[1].commands[0] = "echo a\r\nrm -rf x";
  // The whole write is refused, not just the second entry, and it is reported with the same code
  // as a bad menu name.
  EXPECT_EQ(WriteMenuFile("A"), DosError::kBadFileName);
  EXPECT_EQ(MenuBytes("A"), bytes);
}

TEST_F(MenuFiles, HostileMenuNamesTouchNoFile) {
  // This is the file that "..\evil" would reach if it were simply joined to C:\temp\, so a read
  // that followed the name would find an entry.
  WriteHostFile(root_ / "evil.ovm", "Evil,,,,,,,,, 1 ,\r\n");
  EXPECT_EQ(ReadMenuFile("..\\evil"), -1);
  // The code differs from kFileNotFound: the name itself was turned down.
  EXPECT_EQ(g_start_menu.read_error, DosError::kBadFileName);
  g_start_menu.items[0].title = "x";
  EXPECT_EQ(WriteMenuFile("..\\evil"), DosError::kBadFileName);
  // Five letters are one more than a menu name may have.
  EXPECT_EQ(WriteMenuFile("ABCDE"), DosError::kBadFileName);
  EXPECT_EQ(ReadHostFile(root_ / "evil.ovm"), "Evil,,,,,,,,, 1 ,\r\n");
  EXPECT_FALSE(fs::exists(temp_ / "ABCDE.ovm"));
}

// ---- Placement -------------------------------------------------------------------

TEST(StartMenuPlacement, GrowsUpOrDownAndStaysOnTheScreen) {
  struct Case {
    // n is the last position, so n + 1 rows are shown. Except in the last case, which is held at
    // the screen's upper edge, bottom - top is 18 * n + 21: n = 5 ending on 449 gives 449 - 90 -
    // 21 = 338. A menu that grows downwards starts at y - 18, so y = 100 gives top 82, and with n
    // = 2 bottom 82 + 57 = 139.
    int x, y, n;
    int top, bottom;
  };
  const std::vector<Case> cases = {
      {0, 449, 0, 428, 449},    // one item: stands on 449 just above the task bar
      {0, 449, 5, 338, 449},    // the root always ends on 449
      {124, 100, 2, 82, 139},   // fits below: grows downwards
      {124, 5, 0, 0, 21},       // y raised to 18
      {124, 421, 1, 382, 421},  // 421 + 18 + 16 > 454: grows upwards
      {124, 402, 2, 384, 441},  // 402 + 36 + 16 = 454: still downwards
      {124, 300, 20, 3, 383},   // would rise above the screen: starts at 3
  };
  for (const Case& c : cases) {
    const MenuPlacement at = PlaceStartMenu(c.x, c.y, c.n);
    EXPECT_EQ(at.top, c.top) << c.y << " " << c.n;
    EXPECT_EQ(at.bottom, c.bottom) << c.y << " " << c.n;
    EXPECT_EQ(at.left, c.x);
    EXPECT_EQ(at.right, c.x + 140);
  }
}

TEST(StartMenuPlacement, RowsAndPointerPositions) {
  const MenuPlacement at = PlaceStartMenu(0, 449, 3);  // top 374
  ASSERT_EQ(at.top, 374);
  // Positions count upwards from the bottom row. The baseline is top + 15 + 18 * (n - position),
  // so position 0 of 3 lies at 374 + 15 + 54 = 443.
  EXPECT_EQ(MenuRowBaseline(at, 3, 3), 389);  // the top row holds the last position
  EXPECT_EQ(MenuRowBaseline(at, 3, 0), 443);  // position 0 next to the Start button
  // Each row takes 18 lines, from 375 to 392 for position 3 and from 429 to 446 for position 0. A
  // y above or below the rows gives the nearest row instead of an invalid position.
  const std::vector<std::pair<int, int>> pointer = {
      {300, 3}, {374, 3}, {375, 3}, {392, 3}, {393, 2}, {428, 1}, {429, 0}, {449, 0}, {470, 0},
  };
  for (const auto& [y, position] : pointer)
    EXPECT_EQ(MenuPositionAt(at, 3, y), position) << y;
}

// ---- The menu window -------------------------------------------------------------

// Characters 28 and 29 as the script names them (code page 437 glyphs).
const std::string kChar28 = "\xe2\x88\x9f";
const std::string kChar29 = "\xe2\x86\x94";

// What the hooks saw.
struct Seen {
  std::vector<std::string> launched;  // menu name + ":" + position + ":" + title
  std::vector<std::string> edited;
  std::vector<std::string> help;
  int options = 0;
  // Handed back to the menu by RecordLaunch: kLaunchCarriedOut makes it close, 0 leaves it open.
  int launch_result = kLaunchCarriedOut;
  std::vector<int> pixels;  // read at the moment of the first launch
  // The points to sample, filled in before the run; pixels receives their colours in the same
  // order.
  std::vector<std::pair<int, int>> probe;
  std::string edit_rewrites;  // the menu file an edit writes ("-" deletes it)
};
// Shared by the hooks and the tests. Assigning Seen{} between runs clears the inputs as well, so
// probe, launch_result and edit_rewrites have to be set after it.
Seen g_seen;

int RecordLaunch(int position) {
  const MenuItem& item = g_start_menu.items[static_cast<size_t>(position)];
  g_seen.launched.push_back(g_start_menu.name + ":" + std::to_string(position) + ":" + item.title);
  // Only the first launch samples the screen. Colours left from an earlier run would block the
  // sampling, so a second run that checks pixels needs a fresh Seen.
  if (g_seen.pixels.empty()) {
    for (const auto& [x, y] : g_seen.probe)
      g_seen.pixels.push_back(ReadPixel(x, y));
  }
  return g_seen.launch_result;
}

class StartMenuWindow : public ShellTest {
 protected:
  // Order matters in places: the base SetUp makes the drive, the font file must be in place before
  // the menus draw text, and the launch hook goes in after ResetStartMenu, which puts the default
  // hooks back.
  void SetUp() override {
    ShellTest::SetUp();
    ResetInputForTest();
    SetGraphicsMode();
    ResetScreenState();
    ClearScreen();
    ResetFramesState();
    ResetOverlaysState();
    ClearOverlay();
    ResetEventState();
    g_event_hooks = EventHooks{};
    g_settings.program_directory = "C:\\prog\\";
    g_settings.work_directory = "C:\\temp\\";
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / "ORVANE.OVF", prog_ / "ORVANE.OVF");
    SetFontDirectory("C:\\prog\\");
    SetIconDirectory("C:\\prog\\");
    ResetStartMenu();
    g_start_menu_hooks.launch = RecordLaunch;
    g_seen = Seen{};
    // Without a group icon, group rows have nothing at their left edge that a pixel check could
    // hit by accident.
    g_config.group_icon.clear();
    // One known colour over the whole screen lets a test tell by kBackground that a point was not
    // drawn on or was put back.
    FillBox(0, 0, 639, 479, kBackground);
    PollEvent(1);
  }

  void PutMenu(const std::string& name, const std::vector<std::string>& lines) {
    WriteHostFile(temp_ / (name + ".ovm"), CrLf(lines));
  }
  // n programs "P0".. in the named menu.
  void PutPrograms(const std::string& name, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
      lines.push_back("P" + std::to_string(i) + ",run" + std::to_string(i) + ",,,,,,,, 1 ,");
    PutMenu(name, lines);
  }

  // Runs the root menu under a script; Esc keys at the end close what is
  // still open.
  int Run(const std::string& script, std::string_view name = "0", int x = 0, int y = 449) {
    // Closing the menu early can leave keys of the previous script in the queue, such as the spare
    // Esc keys, and they would act on the menu about to open. The queue is emptied with the
    // display locked.
    LockDisplay();
    while (QueuedKeyCount() > 0)
      PopKey();
    UnlockDisplay();
    const fs::path path = temp_ / "script.txt";
    // Five Esc keys are enough for the deepest nesting, the root and four levels of groups, so a
    // test whose own keys leave levels open still comes to an end.
    WriteHostFile(path, script + "key Esc\nkey Esc\nkey Esc\nkey Esc\nkey Esc\nwait 100\n");
    // EXPECT and not ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_TRUE(StartScript(path.string(), 0));
    // Gives kMenuCloseLevel when the root was dismissed, and kMenuCloseAll after a completed
    // launch or when a menu has no entries to show.
    return ShowStartMenu(name, x, y);
  }

  static constexpr int kBackground = 3;
};

TEST_F(StartMenuWindow, MissingOrEmptyMenuIsNotShown) {
  // No script is running here, so a menu without entries has to return at once instead of waiting
  // for input.
  EXPECT_EQ(ShowStartMenu("0", 0, 449), kMenuCloseAll);
  PutMenu("0", {});
  EXPECT_EQ(ShowStartMenu("0", 0, 449), kMenuCloseAll);
  EXPECT_EQ(ReadPixel(0, 449), kBackground);
  EXPECT_EQ(g_start_menu.open_levels, 0);
}

TEST_F(StartMenuWindow, OneItemRootStandsOnTheTaskBarAndIsRemovedAfterwards) {
  PutPrograms("0", 1);
  // Frame corners, the light top edge, the shadow edge, inside, and above.
  g_seen.probe = {{0, 449},   {0, 428},  {140, 428}, {140, 449}, {5, 429},
                  {139, 440}, {60, 432}, {60, 427},  {141, 440}};
  EXPECT_EQ(Run("key Enter\n"), kMenuCloseAll);
  ASSERT_EQ(g_seen.launched, (std::vector<std::string>{"0:0:P0"}));
  const int border = RoleColour(role::kObjectBorder);
  // The light edge is the menu background colour plus 8, kept within 16 colours: 7 would give 15,
  // and 12 would give 4.
  const int light = (RoleColour(role::kMenuBgrd) + 8) % 16;
  EXPECT_EQ(g_seen.pixels,
            (std::vector<int>{border, border, border, border, light, 8,
                              RoleColour(role::kMenuHilight), kBackground, kBackground}));
  // The same points again, now that the menu has closed: the screen beneath it must be back.
  for (const auto& [x, y] : g_seen.probe)
    EXPECT_EQ(ReadPixel(x, y), kBackground) << x << "," << y;
  EXPECT_EQ(g_start_menu.open_levels, 0);
}

// Position 0 is the bottom row, so Up adds one and Down takes one away, wrapping at both ends.
TEST_F(StartMenuWindow, ArrowKeysWrapAndEnterStartsTheSelectedEntry) {
  struct Case {
    const char* keys;
    const char* launched;
  };
  const std::vector<Case> cases = {
      {"", "0:0:P0"},
      {"key Up\n", "0:1:P1"},
      {"key Up\nkey Up\nkey Up\n", "0:0:P0"},              // from the top row back to position 0
      {"key Down\n", "0:2:P2"},                            // from position 0 to the top row
      {"key \xe2\x96\xb2\nkey \xe2\x96\xb2\n", "0:2:P2"},  // character 30 acts as Up
      {"key Down\nkey \xe2\x96\xbc\n", "0:1:P1"},          // character 31 acts as Down
  };
  PutPrograms("0", 3);
  for (const Case& c : cases) {
    g_seen = Seen{};
    EXPECT_EQ(Run(std::string(c.keys) + "key Enter\n"), kMenuCloseAll) << c.keys;
    EXPECT_EQ(g_seen.launched, (std::vector<std::string>{c.launched})) << c.keys;
  }
}

TEST_F(StartMenuWindow, SelectionBarMovesAndTheOldRowIsRestored) {
  PutPrograms("0", 3);  // top 392: rows of positions 2, 1, 0 start at 392, 410, 428
  // The bar runs from x 22 to 128 and from 2 to 18 lines below the start of its row. For position
  // 1 that is y 412 to 428, so (22, 412) and (128, 428) are its corners, while x 21 and 129 lie
  // just outside. The second point is in the row of position 0, which was selected before Up and
  // must have lost its bar.
  const int bar_x = 22 + 60;
  g_seen.probe = {{bar_x, 410 + 10}, {bar_x, 428 + 10}, {22, 410 + 2},
                  {128, 410 + 18},   {21, 410 + 10},    {129, 410 + 10}};
  ASSERT_EQ(Run("key Up\nkey Enter\n"), kMenuCloseAll);
  const int on = RoleColour(role::kMenuHilight);
  const int off = RoleColour(role::kMenuBgrd);
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{on, off, on, on, off, off}));
}

TEST_F(StartMenuWindow, RaisedBarUnderEnvironmentFlagTwo) {
  PutPrograms("0", 1);  // top 428; the bar spans 430..446
  g_settings.environment_flags[2] = 1;
  // In order: the bar's top, left, bottom and right edges, then its middle. With the flag set, the
  // top and left edges are colour 8 and the other two are light.
  g_seen.probe = {{60, 430}, {22, 440}, {60, 446}, {128, 440}, {60, 438}};
  ASSERT_EQ(Run("key Enter\n"), kMenuCloseAll);
  const int light = (RoleColour(role::kMenuBgrd) + 8) % 16;
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{8, 8, light, light, RoleColour(role::kMenuHilight)}));
}

TEST_F(StartMenuWindow, GroupOpensToTheRightAtItsRowAndEscapeReturnsToTheParent) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,", "Last,last,,,,,,,, 1 ,"});
  PutPrograms("B", 2);
  // Root: n 2, top 449 - 36 - 21 = 392. The group at position 1 opens at
  // (124, 449 - 18 - 3 = 428): 428 + 18 + 16 > 454, so it grows upwards:
  // top 428 - 18 - 21 = 389, bottom 428, x 124 to 264.
  const int border = RoleColour(role::kObjectBorder);
  g_seen.probe = {{124, 389}, {264, 428}, {124, 388}};
  // The second Up acts inside the group, which starts at its own position 0, so it selects P1. A
  // launch from the group closes the root along with it.
  EXPECT_EQ(Run("key Up\nkey Enter\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"B:1:P1"}));
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{border, border, kBackground}));
  // Right opens the group, Esc closes it, Up and Enter start "Last" in the
  // root: the root's group arrow (baseline 425, x 133) is back, the group gone.
  g_seen = Seen{};
  g_seen.probe = {{133, 421}, {124, 389}, {200, 420}};
  EXPECT_EQ(Run("key Up\nkey Right\nkey Esc\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:2:Last"}));
  EXPECT_EQ(g_seen.pixels,
            (std::vector<int>{RoleColour(role::kMenuTextForg), kBackground, kBackground}));
  EXPECT_EQ(ReadPixel(124, 389), kBackground);
  EXPECT_EQ(ReadPixel(0, 449), kBackground);
}

TEST_F(StartMenuWindow, LeftClosesAGroupButNotTheRoot) {
  PutMenu("0", {"Group,,,,,,,,, 0 ,", "Prog,run,,,,,,,, 1 ,"});
  PutPrograms("A", 1);
  // The first Left must do nothing: if it closed the root, no launch would follow. The second one
  // closes the group, after which Up acts in the root and selects "Prog".
  EXPECT_EQ(Run("key Left\nkey Right\nkey Left\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:1:Prog"}));
  // Characters 28 and 29 act as Right and Left.
  EXPECT_EQ(Run("key " + kChar28 + "\nkey " + kChar29 + "\nkey " + kChar28 + "\nkey Enter\n"),
            kMenuCloseAll);
  // Uses back() because g_seen still holds the launch of the first run.
  EXPECT_EQ(g_seen.launched.back(), "A:0:P0");
}

TEST_F(StartMenuWindow, NestsFiveDeepAndAMissingGroupClosesEverything) {
  PutMenu("0", {"G,,,,,,,,, 0 ,"});
  PutMenu("A", {"G,,,,,,,,, 0 ,"});
  PutMenu("AA", {"G,,,,,,,,, 0 ,"});
  PutMenu("AAA", {"G,,,,,,,,, 0 ,"});
  // The deepest menu there can be. Its entry at position 1 is a group, but MenuChildName has no
  // name to give below four letters.
  PutMenu("AAAA", {"Deep,deep,,,,,,,, 1 ,", "G,,,,,,,,, 0 ,"});
  EXPECT_EQ(Run("key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"AAAA:0:Deep"}));
  // A group entry five levels down has no menu: choosing it closes every level.
  g_seen = Seen{};
  // Four Enter keys open A, AA, AAA and AAAA, Up selects the group there, and the next Enter
  // chooses it.
  EXPECT_EQ(Run("key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Up\nkey Enter\nkey Enter\n"),
            kMenuCloseAll);
  EXPECT_TRUE(g_seen.launched.empty());
  EXPECT_EQ(g_start_menu.open_levels, 0);
  EXPECT_EQ(ReadPixel(300, 100), kBackground);
  EXPECT_EQ(ReadPixel(0, 449), kBackground);
}

TEST_F(StartMenuWindow, ClosingKeysAndClicksReturnTwo) {
  PutPrograms("0", 2);
  // Both clicks miss the menu, one on the desktop and one below it on the task bar. Dismissing the
  // root this way gives kMenuCloseLevel, unlike a launch.
  for (const char* script : {"key Esc\n", "key Space\n", "click 400 200\n", "click 30 465\n"}) {
    g_seen = Seen{};
    EXPECT_EQ(Run(script), kMenuCloseLevel) << script;
    EXPECT_TRUE(g_seen.launched.empty()) << script;
    EXPECT_EQ(ReadPixel(0, 449), kBackground) << script;
  }
}

TEST_F(StartMenuWindow, AClickOutsideAGroupClosesOnlyTheGroup) {
  PutMenu("0", {"Group,,,,,,,,, 0 ,", "Prog,run,,,,,,,, 1 ,"});
  PutMenu("A", {"Inner,inner,,,,,,,, 1 ,", "Deeper,,,,,,,,, 0 ,"});
  PutPrograms("AB", 1);
  // Root: top 410, x 0-140. The group at position 0 opens at (124, 446):
  // top 446 - 18 - 21 = 407, bottom 446, x 124-264. Its group at position 1
  // opens at (248, 446 - 18 - 3 = 425): top 368, bottom 425, x 248-388.
  struct Case {
    const char* clicks;
    const char* launched;
  };
  const std::vector<Case> cases = {
      // Far from every level: the group closes, the root stays; Up and
      // Enter then start the root's second entry.
      {"click 500 200\n", "0:1:Prog"},
      // On the desktop just above the root, beside the group.
      {"click 60 300\n", "0:1:Prog"},
      // Two levels open: the click closes the innermost one only, a second
      // click the next.
      {"key Up\nkey Right\nclick 500 200\nclick 500 200\n", "0:1:Prog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    g_seen = Seen{};
    EXPECT_EQ(Run(std::string("key Right\n") + c.clicks + "key Up\nkey Enter\n"), kMenuCloseAll);
    EXPECT_EQ(g_seen.launched, (std::vector<std::string>{c.launched}));
    EXPECT_EQ(g_start_menu.open_levels, 0);
  }
  // With only the group open, one click leaves the root, whose Enter then
  // opens the group again: the click did not reach the root.
  g_seen = Seen{};
  EXPECT_EQ(Run("key Right\nclick 500 200\nkey Enter\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"A:0:Inner"}));
  // A click on another row of the root closes the group, and the root, which
  // stays open, takes it on that row.
  g_seen = Seen{};
  EXPECT_EQ(Run("key Right\nclick 60 420\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:1:Prog"}));
}

// The record grows over the five runs, so each check looks at the latest launch only.
TEST_F(StartMenuWindow, MouseSelectsAndClicksRows) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,", "Last,last,,,,,,,, 1 ,"});
  PutPrograms("B", 1);
  // top 392: position 2 at y 393-410, 1 at 411-428, 0 at 429-446.
  EXPECT_EQ(Run("click 60 400\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched.back(), "0:2:Last");
  EXPECT_EQ(Run("click 60 440\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched.back(), "0:0:Prog");
  // A click on the group row opens it; its only entry then takes Enter.
  EXPECT_EQ(Run("click 60 420\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched.back(), "B:0:P0");
  // So does a click on the group's arrow, to the right of the entries.
  EXPECT_EQ(Run("click 145 420\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched.back(), "B:0:P0");
  // Moving the pointer selects the row under it; Enter starts it.
  EXPECT_EQ(Run("move 60 400\nwait 0.1\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched.back(), "0:2:Last");
}

TEST_F(StartMenuWindow, RestingPointerOpensAGroupOnlyUnderFlagFour) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,"});
  PutPrograms("B", 1);
  // top 410: position 1 at 411-428.
  // Without flag 4 the group stays closed: Down and Enter act in the root.
  g_settings.environment_flags[4] = 0;
  // In both runs the move selects position 1. With the root still in charge, Down leads to
  // position 0 and Enter starts "Prog"; the same keys end in the group once it has opened.
  EXPECT_EQ(Run("move 60 420\nwait 0.5\nkey Down\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:0:Prog"}));
  g_settings.environment_flags[4] = 1;
  g_seen = Seen{};
  EXPECT_EQ(Run("move 60 420\nwait 0.5\nkey Down\nkey Enter\n"), kMenuCloseAll);
  // The group opened by itself; Down in it stays on its only entry.
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"B:0:P0"}));
}

TEST_F(StartMenuWindow, CancelledLaunchKeepsTheMenuOpen) {
  PutPrograms("0", 2);
  // Stands for a launch that was called off. The menu must go on taking keys, and since Esc ends
  // it in the end, the result is kMenuCloseLevel.
  g_seen.launch_result = 0;
  EXPECT_EQ(Run("key Enter\nkey Up\nkey Enter\nkey Esc\n"), kMenuCloseLevel);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:0:P0", "0:1:P1"}));
}

// The launcher writes the menu (a plain password stored protected) and is
// cancelled the first time; the second time it takes the entry.
int WritingLaunch(int position) {
  const MenuItem& item = g_start_menu.items[static_cast<size_t>(position)];
  g_seen.launched.push_back(g_start_menu.name + ":" + std::to_string(position) + ":" + item.title);
  if (g_seen.launched.size() == 1) {
    EXPECT_EQ(WriteMenuFile(g_start_menu.name), DosError::kNone);
    return 0;
  }
  for (const auto& [x, y] : g_seen.probe)
    g_seen.pixels.push_back(ReadPixel(x, y));
  return kLaunchCarriedOut;
}

TEST_F(StartMenuWindow, AMenuTheLauncherWroteShorterIsDrawnAnew) {
  PutMenu("0", {"P0,run0,,,,,,,, 1 ,", ",,,,,,,,, 1 ,", "P2,run2,,,,,,,, 1 ,"});  // top 392
  g_start_menu_hooks.launch = WritingLaunch;
  // The gap closes when the launcher writes the menu: the level stands from
  // 410 and its old top row is gone; P2 is now at position 1.
  g_seen.probe = {{0, 410}, {0, 392}};
  EXPECT_EQ(Run("key Up\nkey Up\nkey Enter\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:2:P2", "0:1:P2"}));
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{RoleColour(role::kObjectBorder), kBackground}));
}

int EditRecorder(const std::string& name, int position) {
  g_seen.edited.push_back(name + ":" + std::to_string(position));
  if (g_seen.edit_rewrites.empty()) return 0;
  const std::string file = MenuFileName(name);
  if (g_seen.edit_rewrites == "-") {
    DeleteFile(file);
  } else {
    WriteFileAtomic(file, g_seen.edit_rewrites);
  }
  return 1;
}

TEST_F(StartMenuWindow, EditedMenuIsReadAndDrawnAnewInThePlace) {
  PutPrograms("0", 3);  // top 356
  g_start_menu_hooks.edit_entry = EditRecorder;
  // Three entries stand from 449 - 36 - 21 = 392 and two from 449 - 18 - 21 = 410. The strip
  // between the two tops, where position 2 was, must show the desktop again.
  g_seen.edit_rewrites = CrLf({"P0,run0,,,,,,,, 1 ,", "New,new,,,,,,,, 1 ,"});
  // The right click selects position 2, which no longer exists afterwards:
  // the selection goes back to 0, so Up picks the new entry. The level now
  // stands from 410 (one row lower at the top) and the old top is gone.
  g_seen.probe = {{0, 410}, {0, 392}, {60, 400}};
  EXPECT_EQ(Run("click 60 400 right\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.edited, (std::vector<std::string>{"0:2"}));
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:1:New"}));
  EXPECT_EQ(g_seen.pixels,
            (std::vector<int>{RoleColour(role::kObjectBorder), kBackground, kBackground}));
}

TEST_F(StartMenuWindow, MenuThatLostAllItsEntriesClosesEverything) {
  PutPrograms("0", 2);
  g_start_menu_hooks.edit_entry = EditRecorder;
  // Deletes the menu file during the edit, so reading it again finds no entries and there is
  // nothing left to draw.
  g_seen.edit_rewrites = "-";
  EXPECT_EQ(Run("click 60 440 right\n"), kMenuCloseAll);
  EXPECT_EQ(ReadPixel(0, 449), kBackground);
  EXPECT_EQ(ReadPixel(60, 420), kBackground);
}

void RecordHelp(const std::string& topic, int x, int y) {
  g_seen.help.push_back(topic + "@" + std::to_string(x) + "," + std::to_string(y));
}
void RecordOptions() {
  ++g_seen.options;
}

TEST_F(StartMenuWindow, HelpAndOptionsLeaveTheMenuOpen) {
  PutPrograms("0", 1);
  g_start_menu_hooks.help = RecordHelp;
  g_start_menu_hooks.options = RecordOptions;
  // F1 and the click at the top right each ask for help, and Alt+O and the click at the right of
  // the task bar each open the options. The final Enter still launches P0, which shows that none
  // of the four closed the menu.
  EXPECT_EQ(Run("key F1\nclick 600 10\nkey Alt+O\nclick 600 465\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.help, (std::vector<std::string>{"DOS Menu@150,150", "DOS Menu@150,150"}));
  EXPECT_EQ(g_seen.options, 2);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:0:P0"}));
}

TEST_F(StartMenuWindow, AnimatedOpeningEndsWithTheSamePicture) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,"});
  PutPrograms("B", 3);
  // A grid of 24 rows by 67 columns over parts of both levels, compared between a run without
  // environment flag 3 and one with it.
  std::vector<std::pair<int, int>> probe;
  for (int y = 380; y <= 449; y += 3)
    for (int x = 0; x <= 264; x += 4)
      probe.push_back({x, y});
  g_seen.probe = probe;
  ASSERT_EQ(Run("key Up\nkey Right\nkey Enter\n"), kMenuCloseAll);
  const std::vector<int> still = g_seen.pixels;
  g_settings.environment_flags[3] = 1;
  // Needed for the comparison to mean anything: with the old pixels still in place the second run
  // would sample nothing, and the first picture would be compared with itself.
  g_seen = Seen{};
  g_seen.probe = probe;
  ASSERT_EQ(Run("key Up\nkey Right\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.pixels, still);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"B:0:P0"}));
}

TEST_F(StartMenuWindow, IconsAndTitlesAreDrawnInTheirPlaces) {
  // A 2 x 2 pixel icon of colour 12 and a group icon of colour 10.
  PutMenu("0", {"Prog,run,,,IDRAW002002CCCC,,,,, 1 ,", "Group,,,,,,,,, 0 ,"});
  // The group is at position 1, so its icon starts at y 425 + 7 - 21 + 1 = 412, and that of "Prog"
  // at 443 + 7 - 21 + 1 = 430. The last point, x 5, is just right of the two-pixel icon and shows
  // the plain background, since the selection bar begins at x 22.
  g_config.group_icon = "IDRAW002002AAAA";
  // top 410; position 1 baseline 425, position 0 baseline 443. The icon's
  // top-left pixel lies at (x + 3, baseline + 7 - 21 + 1).
  g_seen.probe = {{3, 412}, {4, 413}, {3, 430}, {4, 431}, {5, 430}};
  ASSERT_EQ(Run("key Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{10, 10, 12, 12, RoleColour(role::kMenuBgrd)}));
  // The title of position 1 lies in the menu text colour from x 28 on.
  bool title_seen = false;
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Wide,w,,,,,,,, 1 ,"});
  g_seen = Seen{};
  for (int y = 414; y <= 426; ++y)
    for (int x = 28; x <= 60; ++x)
      g_seen.probe.push_back({x, y});
  ASSERT_EQ(Run("key Enter\n"), kMenuCloseAll);
  // One pixel in the text colour is enough, as the exact shapes depend on the font. Position 1 is
  // not selected, so no bar lies behind its title.
  for (int colour : g_seen.pixels)
    title_seen = title_seen || colour == RoleColour(role::kMenuTextForg);
  EXPECT_TRUE(title_seen);
}

}  // namespace

TEST_F(StartMenuWindow, ChosenEntriesGoToTheLauncher) {
  ResetStartMenu();  // the default hooks: the real launcher
  ResetLaunchState();
  PutMenu("0", {"Files,C:\\*.*,,,,,,,, 3 ,", "Editor,edit.com,,,,,,,, 1 ,"});
  EXPECT_EQ(Run("key Enter\n"), kMenuCloseAll);
  // An entry of kind 3 passes its path on as the file manager's starting point and leaves no
  // launch pending, whereas the kind 1 entry below is written into a batch file to be run.
  EXPECT_EQ(g_launch.file_manager_start, "C:\\*.*");
  EXPECT_FALSE(g_launch.launch_pending);
  // Clears the result of the first run so that the pending launch can only come from the second.
  ResetLaunchState();
  EXPECT_EQ(Run("key Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_TRUE(g_launch.launch_pending);
  EXPECT_NE(ReadHostFile(prog_ / "ovheltmp.bat").find("call edit.com\r\n"), std::string::npos);
}

TEST_F(StartMenuWindow, UnderFlagFourAGroupClosesWhenThePointerRestsOnAnotherParentRow) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,"});
  PutPrograms("B", 1);
  // The group begins at x 124, so a pointer at x 60 or 70 is over the root and not over the group
  // that has opened.
  g_settings.environment_flags[4] = 1;
  // The group opens at its row (411-428); resting on the row of "Prog"
  // (429-446) closes it, and Enter then starts "Prog".
  EXPECT_EQ(Run("move 60 420\nwait 0.5\nmove 60 440\nwait 0.5\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:0:Prog"}));
  // Resting on the row that opened it keeps it open.
  g_seen = Seen{};
  EXPECT_EQ(Run("move 60 420\nwait 0.5\nmove 70 422\nwait 0.5\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"B:0:P0"}));
}

TEST_F(StartMenuWindow, ParentIsDrawnAgainWhenTheScreenUnderAGroupCouldNotBeSaved) {
  PutMenu("0", {"Prog,run,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,", "Last,last,,,,,,,, 1 ,"});
  // Two entries make the group reach from 389 to 428, which takes in the arrow at y 421. With one
  // entry fewer it would grow downwards instead.
  PutPrograms("B", 2);
  // A non-empty directory in the way: the group's region file cannot be written.
  fs::create_directories(temp_ / "B.bin" / "x");
  // The group (x 124-264) covers the root's arrow at (133, 421); after Esc the
  // root draws itself again.
  g_seen.probe = {{133, 421}};
  // The pixel is read at the launch that follows Esc. Since the covered part was not saved, the
  // arrow can be there only if the root was drawn again.
  EXPECT_EQ(Run("key Up\nkey Right\nkey Esc\nkey Up\nkey Enter\n"), kMenuCloseAll);
  EXPECT_EQ(g_seen.launched, (std::vector<std::string>{"0:2:Last"}));
  EXPECT_EQ(g_seen.pixels, (std::vector<int>{RoleColour(role::kMenuTextForg)}));
}

std::string Capitals(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every group of the shipped Start menu has its own section, named after the
// group's position, and every section belongs to a group: a section letter
// that no longer matches its group's position opens the wrong menu.
TEST(StartMenuFiles, ShippedGroupsAndSectionsMatch) {
  // Opened in binary mode, so the CR of each line end stays in the text and is removed below
  // before lines are compared.
  std::ifstream in(std::string(ORVANE_BUILD_DATA) + "/orvane.ini", std::ios::binary);
  ASSERT_TRUE(in) << "the shipped orvane.ini is built into " << ORVANE_BUILD_DATA;
  std::map<std::string, std::vector<std::string>> sections;
  std::string line, current;
  bool in_menus = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[0]") {
      in_menus = true;
      current = "0";
      // Merely naming the key creates the section, so one without any lines is still in the map
      // and gets reported as empty at the end.
      sections[current];
      continue;
    }
    if (!in_menus) continue;
    if (IsMenuSectionLine(line)) {
      // Takes off the brackets and ignores case: "[dc]" becomes "DC".
      current = Capitals(line.substr(1, line.size() - 2));
      sections[current];
    } else if (!line.empty()) {
      // Blank lines are left out, so an entry's index in the list is its position in the menu.
      sections[current].push_back(line);
    }
  }
  ASSERT_TRUE(sections.count("0"));
  std::set<std::string> children;
  for (const auto& [name, lines] : sections) {
    for (size_t p = 0; p < lines.size(); ++p) {
      if (!IsGroupItem(ParseMenuLine(lines[p]))) continue;
      // A group in the fourth line of section "0" has position 3 and needs section "D". Where no
      // child name is possible the result is empty, and no section matches it, so such a group
      // fails the check as well.
      const std::string child = Capitals(MenuChildName(name, static_cast<int>(p)));
      EXPECT_TRUE(sections.count(child)) << "group " << lines[p] << " has no section " << child;
      children.insert(child);
    }
  }
  for (const auto& [name, lines] : sections) {
    // The root is opened directly and has no group that leads to it.
    if (name == "0") continue;
    EXPECT_TRUE(children.count(name)) << "section " << name << " belongs to no group";
    EXPECT_FALSE(lines.empty()) << "section " << name << " is empty";
  }
}

// Every title of the shipped Start menu is drawn whole in the shipped menu
// font: none is cut at the selection bar's end.
TEST_F(StartMenuWindow, ShippedTitlesFitTheirRows) {
  for (const char* name : {"orvane.ini", "graphics.ini"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, prog_ / name,
                  fs::copy_options::overwrite_existing);
  for (const fs::directory_entry& entry : fs::directory_iterator(ORVANE_BUILD_DATA)) {
    if (entry.path().extension() == ".OVF")
      fs::copy_file(entry.path(), prog_ / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
  ASSERT_EQ(ReadToolkitConfig().status, ConfigStatus::kOk);
  std::ifstream in(prog_ / "orvane.ini", std::ios::binary);
  std::string line;
  bool in_menus = false;
  int titles = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[0]") in_menus = true;
    if (!in_menus || line.empty() || IsMenuSectionLine(line)) continue;
    const MenuItem item = ParseMenuLine(line);
    SelectFontAssignment(kMenuFontSlot);
    int width = kMenuTitleWidth;
    EXPECT_EQ(FitText(item.title, width), item.title)
        << item.title << " is " << TextWidth(item.title) << " pixels wide";
    ++titles;
  }
  EXPECT_GT(titles, 10);
}
