// The scheme editor: scheme files (the layout of the text, round trips, an
// icon text with a comma, a file without fonts), damaged and hostile files
// refused whole, the role texts and the miniature's clicks, applying a
// scheme to the live values and icon files, and whole runs of the dialog
// driven by scripts (the font drop-down follows the role, Cancel changes
// nothing, the stores are gone once it closes).
#include "editors/scheme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/config.h"
#include "toolkit/icons.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// Opened in binary so that CR LF and icon bytes arrive unchanged. A file that can't be opened
// gives an empty text.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the test reads it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Splits at CR LF. A CR LF at the very end adds no empty line, so the result can be counted and
// cut, and Joined gives back the same text if that ended in one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // A last line without its CR LF is kept as it is.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// A scheme whose every value differs from the defaults and from each other.
Scheme Distinct() {
  Scheme s;
  // 7 and 16 have no common factor, so any sixteen roles in a row get different colours and a
  // value read one line off shows up. Role 0 gets 3, role 1 gets 10.
  for (int n = 0; n < kColourRoleCount; ++n)
    s.colours[size_t(n)] = (n * 7 + 3) % 16;
  // The bytes 0x10 are control characters, so the round trip also covers a text that isn't all
  // printable.
  s.group_icon = "IDRAW002002;;GG\x10\x10\x10";
  s.item_icon = "c4r18bd c2r5";
  for (int i = 0; i < kSystemIconCount; ++i) {
    SchemeIcon& icon = s.icons[size_t(i)];
    // Bytes 0 and 2 are the low bytes of the first two words, width 18 and height 16. The reader
    // refuses other sizes, so the pattern starts at byte 4. The term with i makes the six icons
    // differ, which would expose two of them swapped.
    icon[0] = 18;
    icon[2] = 16;
    for (size_t b = 4; b < icon.size(); ++b)
      icon[b] = uint8_t((b * 37 + size_t(i) * 11) & 0xFF);
  }
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    s.fonts[size_t(slot)] = "FONT" + std::to_string(slot) + ".OVF";
  return s;
}

// Leaves has_fonts out: it tells whether a file had a font part and is no value of the scheme, so
// the tests check it by itself.
bool Same(const Scheme& a, const Scheme& b) {
  return a.colours == b.colours && a.group_icon == b.group_icon && a.item_icon == b.item_icon &&
         a.icons == b.icons && a.fonts == b.fonts;
}

}  // namespace

// ---- Scheme files ---------------------------------------------------------------

TEST(SchemeFile, HoldsSixHundredFortyFourLinesInTheirOrder) {
  const Scheme s = Distinct();
  const std::vector<std::string> lines = Lines(SchemeFileText(s));
  // 2 lines for signature and colour tag, 28 colours, 1 tag and 2 icon texts, 1 tag and 6 icons of
  // 99 words, 1 tag and 15 fonts: 644 together.
  ASSERT_EQ(lines.size(), 644u);
  EXPECT_EQ(lines[0], "Orvane color scheme file");
  EXPECT_EQ(lines[1], "[COLORS]");
  EXPECT_EQ(lines[2], " 3 ");   // role 0
  EXPECT_EQ(lines[29], " 0 ");  // role 27: (27 * 7 + 3) % 16
  EXPECT_EQ(lines[30], "[STRING ICONS]");
  EXPECT_EQ(lines[31], s.group_icon);
  EXPECT_EQ(lines[32], s.item_icon);
  EXPECT_EQ(lines[33], "[BINARY ICONS]");
  EXPECT_EQ(lines[34], " 18 ");
  EXPECT_EQ(lines[35], " 16 ");
  // Words are signed 16-bit numbers.
  const int word2 = int16_t(uint16_t(s.icons[0][4] | (s.icons[0][5] << 8)));
  // In the first icon, bytes 4 and 5 are 0x94 and 0xB9, low byte first. That makes 0xB994 or
  // 47508, which as a signed word is -18028, so the line reads "-18028 ". A minus takes the place
  // of the leading blank.
  EXPECT_EQ(lines[36], (word2 < 0 ? "-" : " ") + std::to_string(std::abs(word2)) + " ");
  EXPECT_EQ(lines[34 + 99], " 18 ");  // the second icon starts on line 134
  EXPECT_EQ(lines[628], "[FONTS]");
  EXPECT_EQ(lines[629], "FONT0.OVF");
  EXPECT_EQ(lines[643], "FONT14.OVF");
}

TEST(SchemeFile, ReadsBackEveryValue) {
  const Scheme s = Distinct();
  Scheme back;
  std::string why;
  ASSERT_TRUE(ParseSchemeText(SchemeFileText(s), back, &why)) << why;
  EXPECT_TRUE(Same(s, back));
  EXPECT_TRUE(back.has_fonts);
}

// A reader that treats commas as separators would return "c4m+5" and lose the rest, so both icon
// texts carry one.
TEST(SchemeFile, AnIconTextWithACommaReadsBackWhole) {
  Scheme s = Distinct();
  s.group_icon = "c4m+5,3r2";
  s.item_icon = "bm2,2c1r3";
  EXPECT_EQ(SchemeSaveProblem(s), "");
  Scheme back;
  ASSERT_TRUE(ParseSchemeText(SchemeFileText(s), back));
  EXPECT_EQ(back.group_icon, s.group_icon);
  EXPECT_EQ(back.item_icon, s.item_icon);
}

// Saving applies the limits that reading does, so the editor can't write a file that it would
// refuse later. The quote is at fault because of the menu entry that has to hold the text.
TEST(SchemeFile, AnIconTextNoItemCanHoldIsNotSaved) {
  Scheme s = Distinct();
  s.item_icon = "c4\"m+5,3";
  EXPECT_NE(SchemeSaveProblem(s), "");
  // Nor one that a scheme read back would refuse.
  s.item_icon = "IDRAWFILE=..\\x.drw";
  EXPECT_NE(SchemeSaveProblem(s), "");
  // Starts again from a sound scheme, so that the font with a drive and directory is the one
  // reason left to refuse.
  s = Distinct();
  s.fonts[3] = "C:\\X.OVF";
  EXPECT_NE(SchemeSaveProblem(s), "");
}

TEST(SchemeFile, WithoutFontsTheFontsStayAsTheyWere) {
  const Scheme s = Distinct();
  std::vector<std::string> lines = Lines(SchemeFileText(s));
  lines.resize(628);
  Scheme back;
  // Filled with a name that the file doesn't hold, so a font that was cleared or set to a default
  // would be noticed.
  back.fonts.fill("KEEP.OVF");
  ASSERT_TRUE(ParseSchemeText(Joined(lines), back));
  EXPECT_FALSE(back.has_fonts);
  EXPECT_EQ(back.colours, s.colours);
  EXPECT_EQ(back.icons, s.icons);
  EXPECT_EQ(back.fonts[0], "KEEP.OVF");
  EXPECT_EQ(back.fonts[14], "KEEP.OVF");
  // Blank lines after the icons are no font part either.
  ASSERT_TRUE(ParseSchemeText(Joined(lines) + "\r\n\r\n", back));
  EXPECT_FALSE(back.has_fonts);
}

// Removes each CR, as an editor on another system might when it saves the file. The values must
// come out the same.
TEST(SchemeFile, ShortLinesAndBareLineFeedsAreRead) {
  const Scheme s = Distinct();
  std::string text = SchemeFileText(s);
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  Scheme back;
  ASSERT_TRUE(ParseSchemeText(lf, back));
  EXPECT_TRUE(Same(s, back));
}

// Every damage leaves the scheme as it was.
TEST(SchemeFile, DamagedAndHostileFilesAreRefusedWhole) {
  // Each case changes one line of this sound text, so the refusal can be put down to that line
  // alone.
  const std::vector<std::string> sound = Lines(SchemeFileText(Distinct()));
  struct Case {
    const char* what;
    size_t line;  // from 1
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no signature", 1, "Orvane colour scheme file"},
      {"signature in other case", 1, "orvane color scheme file"},
      {"a colour tag missing", 2, "[COLOURS]"},
      {"colour 16", 3, " 16 "},
      {"colour -1", 4, "-1 "},
      {"a colour as text", 5, "red"},
      {"a colour with a tail", 6, " 2x "},
      {"a real colour", 7, " 2.5 "},
      {"an empty colour", 8, ""},
      {"icon tag missing", 31, "[ICONS]"},
      {"a reference up the tree", 32, "IDRAWFILE=..\\..\\etc\\passwd"},
      {"a reference with a drive", 32, "IDRAWFILE=C:\\ETC\\PASSWD"},
      {"a reference with a slash", 33, "idrawfile=sub/icon.drw"},
      {"a reference to the parent", 33, "IDRAWFILE=.."},
      {"a drawing colour out of range", 33, "c99r5"},
      {"a pixel character out of range", 32, "IDRAW002002;;GZ"},
      {"an icon text too long", 32, std::string(3000, 'r')},
      {"binary tag missing", 34, "[BINARY]"},
      {"an icon 20 wide", 35, " 20 "},
      {"an icon 15 high", 36 + 99, " 15 "},
      {"an icon word above 32767", 100, " 40000 "},
      {"an icon word below -32768", 200, "-40000 "},
      {"an icon word as text", 300, "abc"},
      {"fonts tag wrong", 629, "[FONT]"},
      {"a font up the tree", 630, "..\\ORVANE.OVF"},
      {"a font with a drive", 635, "C:\\TMP\\X.OVF"},
      {"a font with a slash", 640, "/etc/passwd"},
      {"a font that is a dot", 644, "."},
      {"an empty font", 641, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = sound;
    lines[c.line - 1] = c.text;
    Scheme scheme = Distinct();
    // The scheme would otherwise equal the file, and a half-finished read could go unseen. With 9
    // in place of the file's 3, storing even the first colour shows.
    scheme.colours[0] = 9;
    const Scheme before = scheme;
    std::string why;
    EXPECT_FALSE(ParseSchemeText(Joined(lines), scheme, &why)) << c.what;
    EXPECT_TRUE(Same(scheme, before)) << c.what;
    EXPECT_NE(why, "") << c.what;
  }
}

// A file may end after the 628 lines up to the icons, since the fonts are optional. One line more
// brings the "[FONTS]" tag, and from there on all 15 names are required.
TEST(SchemeFile, AFileCutShortAnywhereButAfterTheIconsIsRefused) {
  const std::vector<std::string> sound = Lines(SchemeFileText(Distinct()));
  for (size_t kept = 0; kept < sound.size(); ++kept) {
    std::vector<std::string> lines(sound.begin(), sound.begin() + long(kept));
    Scheme scheme;
    const bool read = ParseSchemeText(Joined(lines), scheme);
    EXPECT_EQ(read, kept == 628) << kept << " lines";
  }
  // Cut inside a line of the icons.
  const std::string text = SchemeFileText(Distinct());
  size_t at = 0;
  for (int line = 1; line < 300; ++line)
    at = text.find("\r\n", at) + 2;
  Scheme scheme;
  EXPECT_FALSE(ParseSchemeText(text.substr(0, at + 2), scheme));
}

// ---- Roles and the miniature --------------------------------------------------------

TEST(SchemeRoles, ListTextsAreShortenedNames) {
  // The names are shortened to fit the list, with "text", "hilight" and "background" cut down
  // where needed; "main background" is left whole. Role 28 lies just past the last one, 27, and
  // gives an empty text.
  EXPECT_EQ(RoleListText(role::kTitleBarText), "title bar txt");
  EXPECT_EQ(RoleListText(role::kListBoxHilightTxt), "L box hlgt txt");
  EXPECT_EQ(RoleListText(role::kMenuHilightText), "menu hlgt txt");
  EXPECT_EQ(RoleListText(role::kTextInputBgrd), "txt input bgrd");
  EXPECT_EQ(RoleListText(role::kMainBackground), "main background");
  EXPECT_EQ(RoleListText(28), "");
}

// Several roles can share one font slot, as 3 and 5 do with slot 13, so a font chosen for one also
// changes the other. Roles without text give -1, which must not be used as an index.
TEST(SchemeRoles, TextRolesHaveTheirFontSlots) {
  const std::vector<std::pair<int, int>> slots = {
      {1, 6},  {3, 13}, {5, 13}, {7, 12},  {9, 12}, {12, 8}, {24, 8},  {14, 3},
      {17, 1}, {20, 0}, {21, 0}, {27, 14}, {0, -1}, {2, -1}, {10, -1}, {26, -1}};
  for (const auto& [role_number, slot] : slots)
    EXPECT_EQ(FontSlotOfRole(role_number), slot) << role_number;
}

// The result depends on the part clicked and on the role chosen so far. Coming from any other
// role, the first click gives the title bar's background; from then on the clicks switch between
// background and text.
TEST(SchemeRoles, APartClickedAgainChoosesItsSecondRoleThenItsFirst) {
  int role_number = role::kWindowBgrd;
  role_number = MiniatureRole(28, role_number);
  EXPECT_EQ(role_number, role::kTitleBarBgrd);
  role_number = MiniatureRole(28, role_number);
  EXPECT_EQ(role_number, role::kTitleBarText);
  role_number = MiniatureRole(28, role_number);
  EXPECT_EQ(role_number, role::kTitleBarBgrd);
  // Parts with one role, and parts sharing roles.
  EXPECT_EQ(MiniatureRole(36, 22), 22);
  EXPECT_EQ(MiniatureRole(41, 10), 10);
  EXPECT_EQ(MiniatureRole(31, 8), 9);
  EXPECT_EQ(MiniatureRole(32, 0), 6);
  EXPECT_EQ(MiniatureRole(35, 25), 27);
  EXPECT_EQ(MiniatureRole(40, 15), 18);
}

// ---- Applying, and the dialog ------------------------------------------------------

class SchemeEditor : public ::testing::Test {
 protected:
  // Configuration, toolkit, icons and editor keep their state in globals, so all of it is reset
  // before the new directory is set up. Each test works on its own copy of the files, as applying
  // a scheme overwrites the icons.
  void SetUp() override {
    ResetShellConfig();
    ResetToolkitForTest();
    ResetIconState();
    ResetSchemeEditorState();
    Result<std::string> dos = MakeProgramDirectory(
        "orvane_scheme_test",
        {"ORVANE.OVF",   "ORVBOLD.OVF", "ORVNARR.OVF", "clricset.ovl", "changfon.ovl",
         "editico2.ovl", "eidrpdwn.dd", "folderc.ico", "hardrive.ico", "floppy.ico",
         "floppy3.ico",  "cd-rom.ico",  "dosico.ico",  "color0.ico",   "color1.ico",
         "color2.ico",   "default.scm", "pointer.dat", "i-bar.dat",    "dblarrow.dat",
         "clock.dat"},
        temp_);
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    SetIconDirectory(dir_);
    g_config.group_icon = "c4r18";
    g_config.default_item_icon = "c2r18";
  }
  // The display is closed first, then the directory goes with all that the test wrote there.
  void TearDown() override {
    CloseDisplay();
    fs::remove_all(temp_);
  }
  // A failed ASSERT leaves just this helper, not the test that called it.
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }
  // The window is started before the script, and both before EditScheme, which doesn't return
  // until the scripted keys have closed the dialog.
  void StartWindow() {
    StartToolkit();
    PollEvent(1);
  }
  // Joins the six system icon files in a fixed order, so one comparison shows whether any of them
  // changed.
  std::string IconFiles() {
    std::string all;
    for (const char* name :
         {"folderc.ico", "hardrive.ico", "floppy.ico", "floppy3.ico", "cd-rom.ico", "dosico.ico"})
      all += Bytes(temp_ / name);
    return all;
  }

  fs::path temp_;
  // The same directory as temp_ but in DOS form, for the calls under test; the tests themselves
  // reach the files through temp_.
  std::string dir_;
};

TEST_F(SchemeEditor, ApplyingReplacesTheIconFilesUnderTheirOwnNames) {
  Scheme s = LiveScheme();
  // The live icon must be the file's bytes exactly, otherwise the changed byte below would prove
  // little.
  EXPECT_EQ(s.icons[0], [&] {
    SchemeIcon icon{};
    const std::string bytes = Bytes(temp_ / "folderc.ico");
    std::copy(bytes.begin(), bytes.end(), icon.begin());
    return icon;
  }());
  // Flipping all bits gives a byte that surely differs from the file. Offset 50 lies behind the
  // width and height, so the icon stays valid.
  s.icons[0][50] ^= 0xFF;
  s.colours[role::kMenuBgrd] = 12;
  s.fonts[6] = "ORVBOLD.OVF";
  s.group_icon = "c14r18";
  EXPECT_EQ(ApplyScheme(s), DosError::kNone);
  EXPECT_EQ(g_settings.colours[role::kMenuBgrd], 12);
  EXPECT_EQ(FontAssignment(6), "ORVBOLD.OVF");
  EXPECT_EQ(g_config.group_icon, "c14r18");
  EXPECT_EQ(static_cast<uint8_t>(Bytes(temp_ / "folderc.ico")[50]), s.icons[0][50]);
  // The existing lower-case file was replaced, no second file made.
  int icons = 0;
  for (const auto& entry : fs::directory_iterator(temp_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name, "FOLDERC.ico");
    icons += name.size() > 4 && name.substr(name.size() - 4) == ".ico" ? 1 : 0;
  }
  // The six system icons and color0 to color2. A tenth would mean that an icon was written under a
  // second spelling of its name.
  EXPECT_EQ(icons, 9);
  EXPECT_TRUE(Same(LiveScheme(), s));
}

TEST_F(SchemeEditor, TheShippedSchemeIsTheShippedLook) {
  Scheme shipped;
  std::string why;
  ASSERT_EQ(ReadSchemeFile(dir_ + "default.scm", shipped, &why), DosError::kNone) << why;
  EXPECT_EQ(shipped.icons, LiveScheme().icons);
  EXPECT_EQ(shipped.fonts[0], "ORVANE.OVF");
}

TEST_F(SchemeEditor, OnlyARegularFileOfASchemesSizeIsRead) {
  Scheme s;
  EXPECT_EQ(ReadSchemeFile(dir_ + "missing.scm", s), DosError::kFileNotFound);
  // The text itself is sound, so it is the added blanks, which push the file over the size limit,
  // that get it refused.
  Write(temp_ / "huge.scm", SchemeFileText(Distinct()) + std::string(kMaxSchemeFileBytes, ' '));
  EXPECT_EQ(ReadSchemeFile(dir_ + "huge.scm", s), DosError::kPathFileAccess);
  // Opening a pipe that nobody writes to would wait without end. The reader has to see that it is
  // no regular file and return an error instead.
  ASSERT_EQ(mkfifo((temp_ / "fifo.scm").c_str(), 0600), 0);
  EXPECT_EQ(ReadSchemeFile(dir_ + "fifo.scm", s), DosError::kFileNotFound);
}

// Role 0 is chosen at opening: a font chosen then is ignored. A click on the
// miniature's title bar (twice: Title Bar Text) makes the drop-down act for
// slot 6. OK applies; the stores are gone afterwards.
TEST_F(SchemeEditor, TheFontDropDownActsOnlyForTextRoles) {
  StartWindow();
  Script(
      "wait 0.5\nclick 215 148\nwait 0.3\nclick 215 184\nwait 0.3\n"
      "click 200 190\nwait 0.2\nclick 215 148\nwait 0.3\nclick 215 200\nwait 0.3\n"
      "key Enter\nwait 0.5\n");
  EditScheme();
  EXPECT_EQ(FontAssignment(6), "orvnarr.ovf");
  // If the first choice, made while role 0 was selected, had counted after all, one of these slots
  // would hold another font.
  for (int slot : {0, 1, 3, 8, 12, 13, 14})
    EXPECT_EQ(FontAssignment(slot), "ORVANE.OVF") << slot;
  for (const char* store : {"cis-selm.tmp", "cis-selc.tmp", "cis-icon.tmp"})
    EXPECT_FALSE(fs::exists(temp_ / store)) << store;
  EXPECT_FALSE(g_scheme_editor.open);
}

// Opening a scheme and then Cancel: nothing live changes, no icon file.
TEST_F(SchemeEditor, CancelAfterOpeningASchemeChangesNothing) {
  Scheme other = LiveScheme();
  for (int& colour : other.colours)
    colour = 5;
  // An icon byte is changed as well, so the opened scheme differs from the icon files on disk and
  // a write before Cancel would show.
  other.icons[2][60] ^= 0x0F;
  other.fonts.fill("ORVBOLD.OVF");
  ASSERT_EQ(WriteSchemeFile(dir_ + "other.scm", other), DosError::kNone);
  // Copies taken before the dialog runs, since the live values are what the editor would change.
  const auto colours = g_settings.colours;
  const std::string icons = IconFiles();
  StartWindow();
  Script("wait 0.3\nkey Alt+O\nwait 0.3\ntype other.scm\nkey Enter\nwait 0.3\nkey Esc\nwait 0.3\n");
  EditScheme();
  EXPECT_EQ(g_settings.colours, colours);
  EXPECT_EQ(FontAssignment(6), "ORVANE.OVF");
  EXPECT_EQ(IconFiles(), icons);
}

// The same scheme opened and OK: everything live takes it.
TEST_F(SchemeEditor, OkAfterOpeningASchemeAppliesAllOfIt) {
  Scheme other = LiveScheme();
  for (int n = 0; n < kColourRoleCount; ++n)
    other.colours[size_t(n)] = (n + 4) % 16;
  other.icons[5][90] ^= 0x33;
  other.fonts.fill("ORVBOLD.OVF");
  other.group_icon = "c1r18";
  other.item_icon = "c9r18";
  ASSERT_EQ(WriteSchemeFile(dir_ + "other.scm", other), DosError::kNone);
  StartWindow();
  Script(
      "wait 0.3\nkey Alt+O\nwait 0.3\ntype other.scm\nkey Enter\nwait 0.3\nkey Enter\nwait 0.3\n");
  EditScheme();
  // LiveScheme gathers colours, icon texts, icon files and fonts again, so one comparison covers
  // all parts of the scheme.
  EXPECT_TRUE(Same(LiveScheme(), other));
}

// A hostile scheme: the message, nothing taken; OK then applies the values
// the editor opened with.
TEST_F(SchemeEditor, AHostileSchemeGetsTheMessageAndChangesNothing) {
  std::vector<std::string> lines = Lines(Bytes(temp_ / "default.scm"));
  // A valid colour near the top and a bad font name near the end: a reader that stored values as
  // it went would already have taken the 12 when it met the font.
  lines[2] = " 12 ";
  lines[629] = "..\\..\\ORVANE.OVF";
  Write(temp_ / "bad.scm", Joined(lines));
  const Scheme before = LiveScheme();
  StartWindow();
  // The first Enter after the picture closes the message, the second is OK in the editor.
  Script("wait 0.3\nkey Alt+O\nwait 0.3\ntype bad.scm\nkey Enter\nwait 0.3\nsnap " +
         (temp_ / "refused.png").string() + "\nkey Enter\nwait 0.3\nkey Enter\nwait 0.3\n");
  EditScheme();
  EXPECT_TRUE(Same(LiveScheme(), before));
  // The picture is taken while the message should be up. That it exists shows the script got that
  // far, so the unchanged scheme isn't just the result of a run that stopped early.
  EXPECT_TRUE(fs::exists(temp_ / "refused.png"));
  EXPECT_EQ(NotASchemeMessage("C:\\X\\BAD.SCM"),
            "Error! C:\\X\\BAD.SCM||is not a Orvane scheme file.");
}
