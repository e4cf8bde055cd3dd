#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/password.h"
#include "common/text_file.h"
#include "tests/tools/tools_fixture.h"
#include "tools/ov12to13/old_config.h"
#include "tools/ov12to13/ov12to13.h"

namespace {

// A stand-in for the slow real protection, so that the expected files can be
// written out.
std::string FakeProtect(std::string_view plain) {
  return "H:" + std::string(plain);
}

std::vector<std::string> Colours(const std::vector<int>& values) {
  std::vector<std::string> lines;
  for (int value : values)
    lines.push_back(" " + std::to_string(value) + " ");
  return lines;
}

std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The colour lines of a converted text (lines 12-38).
std::vector<std::string> ColourLines(const std::string& text) {
  std::vector<std::string> lines = LinesOf(text);
  return std::vector<std::string>(lines.begin() + 11, lines.begin() + 38);
}

TEST(OldConfig, Version12FileKeepsEveryPartAndProtectsEveryPassword) {
  OldConfigConversion c = ConvertOldConfig(FixtureText("v12_full.ini"), &FakeProtect);
  ASSERT_TRUE(c.converted);
  EXPECT_EQ(c.version, 12);
  EXPECT_TRUE(c.notes.empty());
  EXPECT_EQ(c.menus, 4);
  const std::vector<std::string> expected = Joined({
      {"13", "c14r3bd", "[SETTINGS]", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 0 ", "H:Sys,Secret",
       "[COLORS]"},
      Colours({0,  1,  15, 0, 4,  0, 6, 7, 8, 9,  10, 5,  1, 13,
               14, 15, 12, 0, 10, 3, 4, 5, 9, 11, 12, 11, 4}),
      {"[OSMENU]",
       "Edit,edit %1,,,c4r4",
       "Games,cd \\games,play,,",
       ",,,,",
       ",,,,",
       "Last,last.exe,,,c2r2",
       "H:bpw1",
       "",
       "",
       "",
       "H:bpw5",
       "[0]",
       "Editor,edit.com,,,c1r3,File:,,,, 1 ,H:itempw",
       "Tools,,,,,,,,, 0 ,",
       "Plain,plain.exe,,,,,,,, 1 ,",
       "[B]",
       "Calc,calc.exe,,,c2r3,,,,, 2 ,H:calcpw",
       "Deeper,,,,,,,,, 0 ,",
       "[BB]",
       "Inner,inner.exe,,,,,,,, 1 ,",
       "Deepest,,,,,,,,, 0 ,",
       "[BBB]",
       "Bottom,bottom.exe,,,,,,,, 1 ,H:bottompw"},
  });
  EXPECT_EQ(c.text, CrLf(expected));
}

TEST(OldConfig, FewerThanFiveButtonsUseTheTagThatEndedThem) {
  OldConfigConversion c = ConvertOldConfig(FixtureText("v12_few_buttons.ini"), &FakeProtect);
  ASSERT_TRUE(c.converted);
  EXPECT_TRUE(c.notes.empty());
  const std::vector<std::string> expected = Joined({
      {"13", "grp", "[SETTINGS]", " 0 ", " 1 ", " 0 ", " 0 ", " 0 ", " 0 ", "", "[COLORS]"},
      Colours(
          {1, 15, 15, 0, 4, 0, 7, 0, 1, 15, 3, 7, 0, 15, 0, 8, 7, 0, 0, 15, 0, 1, 7, 14, 0, 7, 7}),
      {"[OSMENU]", "One,one.exe,,,", "Two,two.exe,,,", "Three,three.exe,,,", ",,,,", ",,,,", "", "",
       "", "", "", "[0]", "Root item,root.exe,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,", "[B]",
       "In group,grp.exe,,,,,,,, 1 ,"},
  });
  EXPECT_EQ(c.text, CrLf(expected));
}

TEST(OldConfig, Version11SettingsWithoutTagAndMenuLinesWithoutPasswords) {
  OldConfigConversion c = ConvertOldConfig(FixtureText("v11.ini"), &FakeProtect);
  ASSERT_TRUE(c.converted);
  std::vector<std::string> lines = LinesOf(c.text);
  // Setting 2 came first, then setting 1; settings 3-6 and the password are empty.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 10),
            (std::vector<std::string>{" 0 ", " 1 ", " 0 ", " 0 ", " 0 ", " 0 ", ""}));
  EXPECT_EQ(ColourLines(c.text), Colours({0,  1,  15, 0, 4, 0, 6, 7, 8, 9,  10, 5,  1, 13,
                                          14, 15, 12, 0, 0, 3, 4, 5, 7, 14, 0,  11, 4}));
  const std::vector<std::string> tail(lines.begin() + 38, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"[OSMENU]", "A,a.exe,,,", "B,b.exe,,,", "C,c.exe,,,",
                                            "D,d.exe,,,", "E,e.exe,,,", "", "", "", "", "", "[0]",
                                            "Word,word.exe,,,,,,,, 1 ,", "Office,,,,,,,,, 0 ,",
                                            "[B]", "Sheet,sheet.exe,,,,,,,, 1 ,"}));
}

// Files cut down to the part between the settings and the buttons.
struct ColourCase {
  const char* label;
  std::vector<std::string> middle;  // after the system password, up to the buttons
  std::vector<int> roles;
};

TEST(OldConfig, ColourSectionsOfEveryLength) {
  std::vector<std::string> twenty_two{"[COLORS]"};
  for (int n = 0; n < 22; ++n)
    twenty_two.push_back(" 3 ");
  twenty_two.push_back("[OSMENU]");
  const std::vector<int> none{0, 0, 15, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<ColourCase> cases = {
      // Scrollbar Bgrd 7, Window Bgrd 14, Window Text 0, Object Border 0.
      {"22 colours", twenty_two, {3, 3, 15, 0, 4, 0, 3, 3, 3, 3,  3, 3, 3, 3,
                                  3, 3, 3,  3, 0, 3, 3, 3, 7, 14, 0, 3, 3}},
      // The item in the colours' place is passed over.
      {"no colour section", {"anything", "[OSMENU]"}, none},
      // The button tag in the colours' place is the tag, not passed over.
      {"buttons at once", {"[OSMENU]"}, none},
  };
  for (const ColourCase& k : cases) {
    std::vector<std::string> lines = {"12",  "grp", "[SETTINGS]", " 0 ", " 0 ",
                                      " 0 ", " 0 ", " 0 ",        " 0 ", ""};
    lines.insert(lines.end(), k.middle.begin(), k.middle.end());
    for (const char* rest : {"Only,only.exe,,,", "[0]", "Item,item.exe,,,,,,,, 1 "})
      lines.emplace_back(rest);
    OldConfigConversion c = ConvertOldConfig(CrLf(lines), &FakeProtect);
    ASSERT_TRUE(c.converted) << k.label;
    EXPECT_EQ(ColourLines(c.text), Colours(k.roles)) << k.label;
    std::vector<std::string> out = LinesOf(c.text);
    EXPECT_EQ(out[39], "Only,only.exe,,,") << k.label;
    EXPECT_EQ(out.back(), "Item,item.exe,,,,,,,, 1 ,") << k.label;
  }
}

TEST(OldConfig, FilesOfVersion13AndLaterAreNotConverted) {
  for (const char* first : {"13", "18.6", " 13.5"}) {
    OldConfigConversion c =
        ConvertOldConfig(CrLf({first, "grp", "[SETTINGS]", " 1 "}), &FakeProtect);
    EXPECT_FALSE(c.converted) << first;
    EXPECT_TRUE(c.text.empty()) << first;
  }
}

TEST(OldConfig, SectionLinesAreTakenAsTheShellTakesThem) {
  const std::string old = CrLf({"12",
                                "grp",
                                "[SETTINGS]",
                                " 0 ",
                                " 0 ",
                                " 0 ",
                                " 0 ",
                                " 0 ",
                                " 0 ",
                                "",
                                "[OSMENU]",
                                ",,,,",
                                ",,,,",
                                ",,,,",
                                ",,,,",
                                ",,,,",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "[0]",
                                "Root,root.exe,,,,,,,, 1 ,",
                                "Group,,,,,,,,, 0 ,",
                                "[b]",
                                "Lower,lower.exe,,,,,,,, 1 ,",
                                "[..\\..\\x]",
                                "Planted,rm -rf ~,,,,,,,, 1 ,",
                                "[0]",
                                "Back,back.exe,,,,,,,, 1 ,",
                                "[ABCDE]",
                                "[B]",
                                "Again,again.exe,,,,,,,, 1 ,"});
  OldConfigConversion c = ConvertOldConfig(old, &FakeProtect);
  ASSERT_TRUE(c.converted);
  std::vector<std::string> lines = LinesOf(c.text);
  const std::vector<std::string> menus(lines.begin() + 50, lines.end());
  // "[0]" goes back to the root menu; a section met twice goes on where it
  // was; lines that are no section names stay entries of their menu.
  EXPECT_EQ(menus,
            (std::vector<std::string>{
                "Root,root.exe,,,,,,,, 1 ,", "Group,,,,,,,,, 0 ,", "Back,back.exe,,,,,,,, 1 ,",
                "[ABCDE]", "[B]", "Lower,lower.exe,,,,,,,, 1 ,", "[..\\..\\x]",
                "Planted,rm -rf ~,,,,,,,, 1 ,", "Again,again.exe,,,,,,,, 1 ,"}));
  EXPECT_EQ(lines[49], "[0]");
  ASSERT_EQ(c.notes.size(), 2u);
  EXPECT_NE(c.notes[0].find("[..\\..\\x]"), std::string::npos);
  EXPECT_NE(c.notes[1].find("menu 0: [ABCDE]"), std::string::npos);
}

TEST(OldConfig, ItemPasswordIsTheOnlyTextThatChanges) {
  const std::string kept = ProtectPassword("already");
  struct Case {
    std::string line, expected;
  };
  const std::vector<Case> cases = {
      {"A,a.exe,,,,,,,, 1 ,", "A,a.exe,,,,,,,, 1 ,"},
      {"A,a.exe,,,,,,,, 1 ", "A,a.exe,,,,,,,, 1 "},
      {"A,a.exe,,,,,,,, 1 ,secret", "A,a.exe,,,,,,,, 1 ,H:secret"},
      {"A,a.exe,,,,,,,, 1 , secret  ", "A,a.exe,,,,,,,, 1 ,H:secret"},
      {"\"A, b\",\"x,y\",,,,,,,, 1 ,pw", "\"A, b\",\"x,y\",,,,,,,, 1 ,H:pw"},
      {"A,a.exe,,,,,,,, 1 ,pw,extra", "A,a.exe,,,,,,,, 1 ,H:pw,extra"},
      {"A,a.exe,,,,,,,, 1 ," + kept, "A,a.exe,,,,,,,, 1 ," + kept},
      {"Short,s.exe", "Short,s.exe"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(WithProtectedItemPassword(k.line, &FakeProtect), k.expected) << k.line;
}

TEST(OldConfig, ProtectedPasswordsMatchWhatWasTypedBefore) {
  OldConfigConversion c = ConvertOldConfig(FixtureText("v12_full.ini"), &ProtectPassword);
  ASSERT_TRUE(c.converted);
  std::vector<std::string> lines = LinesOf(c.text);
  EXPECT_TRUE(IsProtectedPassword(lines[9]));
  EXPECT_TRUE(CheckPassword("sys,secret", lines[9]));
  EXPECT_TRUE(CheckPassword("BPW1", lines[44]));
  EXPECT_EQ(lines[45], "");
  std::vector<std::string> editor = SplitItems(lines[50]);
  ASSERT_EQ(editor.size(), 11u);
  EXPECT_TRUE(IsProtectedPassword(editor[10]));
  EXPECT_TRUE(CheckPassword("itempw", editor[10]));
  EXPECT_FALSE(CheckPassword("calcpw", editor[10]));
}

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

class Ov12To13Program : public ToolsTest {
 protected:
  int Run(const std::string& tail, const std::string& typed = "") {
    std::string input = typed;
    std::FILE* in = fmemopen(input.data(), input.size() + 1, "r");
    int code = RunOv12To13(tail, in, output_.stream());
    std::fclose(in);
    return code;
  }
  CapturedOutput output_;
};

TEST_F(Ov12To13Program, ConvertsInPlaceKeepingTheOldFileBeside) {
  const std::string old = FixtureText("v12_full.ini");
  WriteHostFile(work_ / "orvane.ini", old);
  WriteHostFile(temp_ / "0.ovm", "Planted,rm -rf ~,,,,,,,, 1 ,\r\n");
  WriteHostFile(temp_ / "Z.ovm", "Stray,stray,,,,,,,, 1 ,\r\n");
  EXPECT_EQ(Run("orvane.ini"), 0);
  EXPECT_EQ(output_.Text(), "Converted to version 13; the old file is kept as orvane.ini.v12.\n");
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini.v12"), old);
  const std::string converted = ReadHostFile(work_ / "orvane.ini");
  EXPECT_EQ(converted.substr(0, 4), "13\r\n");
  EXPECT_EQ(converted.find("Planted"), std::string::npos);
  EXPECT_EQ(converted.find("Stray"), std::string::npos);
  // Nothing else was made anywhere, and TEMP keeps what it held.
  EXPECT_EQ(NamesIn(work_), (std::vector<std::string>{"orvane.ini", "orvane.ini.v12"}));
  EXPECT_EQ(NamesIn(temp_), (std::vector<std::string>{"0.ovm", "Z.ovm"}));
}

TEST_F(Ov12To13Program, AnOlderBackupIsNeverReplaced) {
  WriteHostFile(work_ / "orvane.ini.v12", "first backup");
  WriteHostFile(work_ / "orvane.ini", FixtureText("v12_few_buttons.ini"));
  EXPECT_EQ(Run("C:\\work\\ORVANE.INI"), 0);
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini.v12"), "first backup");
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini.v12-2"), FixtureText("v12_few_buttons.ini"));
  EXPECT_NE(output_.Text().find("orvane.ini.v12-2"), std::string::npos);
}

TEST_F(Ov12To13Program, TheTypedNameIsTheOneConverted) {
  fs::create_directories(work_ / "old");
  WriteHostFile(work_ / "old" / "orvane.ini", FixtureText("v11.ini"));
  WriteHostFile(work_ / "orvane.ini", FixtureText("v11.ini"));
  EXPECT_EQ(Run("", "  old\\orvane.ini\r\n"), 0);
  EXPECT_EQ(output_.Text(),
            "Program to convert Orvane v.11 and 12 to 13.\n"
            "{drive}:\\{path}\\ORVANE.INI ->? "
            "Converted to version 13; the old file is kept as old\\orvane.ini.v11.\n");
  EXPECT_EQ(ReadHostFile(work_ / "old" / "orvane.ini").substr(0, 4), "13\r\n");
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini"), FixtureText("v11.ini"));
}

TEST_F(Ov12To13Program, AHostPathIsTakenThroughTheDriveMap) {
  WriteHostFile(work_ / "orvane.ini", FixtureText("v11.ini"));
  EXPECT_EQ(Run((work_ / "orvane.ini").string()), 0);
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini").substr(0, 4), "13\r\n");
}

TEST_F(Ov12To13Program, MissingFiles) {
  for (const char* name : {"nothing.ini", "", "C:\\work"}) {
    CapturedOutput output;
    std::string none;
    std::FILE* in = fmemopen(none.data(), 1, "r");
    EXPECT_EQ(RunOv12To13(name, in, output.stream()), kOv12To13NotFound) << name;
    std::fclose(in);
    const std::string text = output.Text();
    EXPECT_EQ(text.substr(text.size() - 29), "(1) Error -- file not found.\n") << name;
  }
  EXPECT_TRUE(NamesIn(work_).empty());
}

TEST_F(Ov12To13Program, CurrentFilesAreLeftByteForByte) {
  const std::string current = CrLf({"18.6", "grp", "icon", "[SETTINGS]", " 1 "});
  WriteHostFile(work_ / "orvane.ini", current);
  EXPECT_EQ(Run("orvane.ini"), 0);
  EXPECT_EQ(output_.Text(),
            "This INI file was created by Orvane! version 18.6   This program only converts INI "
            "files prior to version 13.\n");
  EXPECT_EQ(ReadHostFile(work_ / "orvane.ini"), current);
  EXPECT_EQ(NamesIn(work_), (std::vector<std::string>{"orvane.ini"}));
}

TEST_F(Ov12To13Program, AFileWithoutVersionIsNoConfiguration) {
  const std::string graphics = CrLf({"", "", "", "", " 1 ", " 15 "});
  for (const std::string& text : {graphics, CrLf({"hello", "world"}), std::string()}) {
    WriteHostFile(work_ / "orvane.ini", text);
    CapturedOutput output;
    std::string none;
    std::FILE* in = fmemopen(none.data(), 1, "r");
    EXPECT_EQ(RunOv12To13("orvane.ini", in, output.stream()), kOv12To13FileError);
    std::fclose(in);
    EXPECT_NE(output.Text().find("no Orvane configuration"), std::string::npos);
    EXPECT_EQ(ReadHostFile(work_ / "orvane.ini"), text);
    EXPECT_EQ(NamesIn(work_), (std::vector<std::string>{"orvane.ini"}));
  }
}

}  // namespace
