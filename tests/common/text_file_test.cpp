/*
 * Checks how text is split into items and lines, converted to numbers and written back, first in
 * memory and then through files on a mapped drive C. A TextReader keeps one position that
 * ReadItem, ReadNumberItem and ReadLine all advance, so the calls can be mixed but must follow the
 * order of the text. A TextWriter gathers its output in memory until SaveTextFile stores it.
 * Several tests pass written text straight to a reader, which holds quoting and parsing to the
 * same format.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

// The loop relies on AtEnd because an empty item is a valid value and cannot serve as an end mark.
std::vector<std::string> AllItems(const std::string& text) {
  TextReader reader = TextReaderOf(text);
  std::vector<std::string> items;
  while (!AtEnd(reader))
    items.push_back(ReadItem(reader));
  return items;
}

struct ItemCase {
  const char* name;
  std::string text;
  std::vector<std::string> items;
};

// A comma opens another item even at a line end, so "a,\r\nb" gives "a", "" and "b", while a line
// end after the last item opens none. Blanks are trimmed outside quotes and kept inside them, and
// text between a closing quote and the next comma is dropped. A quote counts only at the start of
// an item.
TEST(TextFile, ReadItemFollowsTheItemRules) {
  const std::vector<ItemCase> cases = {
      {"leading and trailing blanks", "   abc  ,  def \r\n", {"abc", "def"}},
      {"quoted with trailing junk", "\"a,b\" junk, c\r\n", {"a,b", "c"}},
      {"quoted keeps inner blanks", "  \"  padded  \"  ,x", {"  padded  ", "x"}},
      {"empty quoted", "\"\"\r\nz", {"", "z"}},
      {"numbers as written", " 5 \r\n-1 \r\n", {"5", "-1"}},
      {"lone LF and CR LF", "a\nb\r\nc\r\n", {"a", "b", "c"}},
      {"final line without line end", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"empty items between commas", "a,,b\r\n", {"a", "", "b"}},
      {"comma at line end then next line", "a,\r\nb\r\n", {"a", "", "b"}},
      {"quote never runs past its line", "\"open\r\nnext\r\n", {"open", "next"}},
      {"quote inside an unquoted item", "ab\"c,d\r\n", {"ab\"c", "d"}},
      {"CR at the very end", "a\r", {"a"}},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(AllItems(c.text), c.items) << c.name;
  }
}

// Reading past the end gives an empty string or 0 without an error. A caller that must tell this
// from a stored empty value or zero has to ask AtEnd first.
TEST(TextFile, ReadItemAtTheEndGivesEmpty) {
  TextReader reader = TextReaderOf("x");
  EXPECT_EQ(ReadItem(reader), "x");
  EXPECT_TRUE(AtEnd(reader));
  EXPECT_EQ(ReadItem(reader), "");
  EXPECT_EQ(ReadLine(reader), "");
  EXPECT_EQ(ReadNumberItem(reader), 0);
}

TEST(TextFile, ReadLineKeepsCommasQuotesAndBlanks) {
  TextReader reader = TextReaderOf(" a, \"b\" ,c \r\nsecond\nthird\r\n\r\nlast");
  EXPECT_EQ(ReadLine(reader), " a, \"b\" ,c ");
  EXPECT_EQ(ReadLine(reader), "second");
  EXPECT_EQ(ReadLine(reader), "third");
  EXPECT_EQ(ReadLine(reader), "");
  // The empty line has been consumed, but the unterminated "last" still counts as text to read.
  EXPECT_FALSE(AtEnd(reader));
  EXPECT_EQ(ReadLine(reader), "last");
  EXPECT_TRUE(AtEnd(reader));
}

TEST(TextFile, LinesAndItemsMix) {
  // As "orvane.ini" is read: a line, an item, a number item, a line.
  TextReader reader = TextReaderOf("18.6\r\nicon, spare\r\n 1 \r\npass,word\r\n");
  EXPECT_EQ(ReadLine(reader), "18.6");
  EXPECT_EQ(ReadItem(reader), "icon");
  EXPECT_EQ(ReadItem(reader), "spare");
  // Reading "spare" also consumed its line end, so the number is found on the next line. The
  // number item does the same, which lets the ReadLine below start at "pass" and keep the comma.
  EXPECT_EQ(ReadNumberItem(reader), 1);
  EXPECT_EQ(ReadLine(reader), "pass,word");
  EXPECT_TRUE(AtEnd(reader));
}

// Conversion stops at the first character that does not fit, so "2.5" gives 2 and "1 2" gives 1.
// Leading zeros do not mean octal: "0012" is 12. Text without a leading number gives 0, just as a
// real zero does, and values out of range stop at the limits of long.
TEST(TextFile, NumberFromTextReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, long>> cases = {
      {"5", 5},
      {" 5 ", 5},
      {"-1 ", -1},
      {"+7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"2.5", 2},
      {"0012", 12},
      {"1 2", 1},
      {"-x", 0},
      {"99999999999999999999", LONG_MAX},
      {"-99999999999999999999", LONG_MIN},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(NumberFromText(text), value) << text;
}

// D marks an exponent as E does, so "1D2" is 1 times 10 squared, or 100. An exponent mark without
// digits is ignored, and "inf" and "nan" count as text without a number, unlike in strtod. A value
// too small for a double becomes 0.
TEST(TextFile, RealFromTextReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"18.6", 18.6}, {" 2.5 ", 2.5}, {"-.5", -0.5}, {"5.", 5.0},  {"1e3", 1000.0},
      {"1D2", 100.0}, {"3.5x", 3.5},  {"1e", 1.0},   {"x", 0.0},   {".", 0.0},
      {"inf", 0.0},   {"nan", 0.0},   {"", 0.0},     {"-2", -2.0}, {"1e-400", 0.0},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(RealFromText(text), value) << text;
}

// The leading blank stands where a minus sign would go, and one blank always follows. Negative
// zero loses its sign and is written as " 0 ".
TEST(TextFile, NumbersAreWrittenWithTheirBlanks) {
  EXPECT_EQ(NumberText(5), " 5 ");
  EXPECT_EQ(NumberText(0), " 0 ");
  EXPECT_EQ(NumberText(-1), "-1 ");
  EXPECT_EQ(NumberText(32767), " 32767 ");
  const std::vector<std::pair<double, std::string>> reals = {
      {1.0, " 1 "},      {2.5, " 2.5 "}, {18.6, " 18.6 "}, {5.25, " 5.25 "},
      {-0.25, "-0.25 "}, {0.0, " 0 "},   {-0.0, " 0 "},    {3.0, " 3 "},
  };
  for (const auto& [value, text] : reals)
    EXPECT_EQ(RealText(value), text) << value;
}

TEST(TextFile, RealsReadBackAsWritten) {
  // The comparison is exact, so the text must carry enough digits to give back the same double,
  // for very large and very small values too.
  for (double value : {0.1, 18.6, -3.75, 1e20, 1.5e-7, 123456.789, 1e15}) {
    EXPECT_EQ(RealFromText(RealText(value)), value) << RealText(value);
  }
}

// The nine values share one line with "end", giving ten items, and then each gets a line of its
// own. Both layouts must return them unchanged, including the empty value and the lone comma.
TEST(TextFile, ItemValuesRoundTrip) {
  const std::vector<std::string> values = {
      "plain", "a,b", " leading", "trailing ", "C:\\DIR\\A,B.EXE", "", "ab\"c", ",", "x y",
  };
  TextWriter writer;
  for (const std::string& v : values)
    WriteItem(writer, v);
  WriteLastItem(writer, "end");
  for (const std::string& v : values)
    WriteItemLine(writer, v);

  TextReader reader = TextReaderOf(writer.text);
  // ReadLine takes the whole shared line, quotes included, and leaves the reader at the first
  // single-item line.
  std::vector<std::string> line_items = SplitItems(ReadLine(reader));
  std::vector<std::string> expected = values;
  expected.push_back("end");
  EXPECT_EQ(line_items, expected);
  for (const std::string& v : values)
    EXPECT_EQ(ReadItem(reader), v);
  EXPECT_TRUE(AtEnd(reader));
}

TEST(TextFile, ItemTextQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(ItemText("a,b"), "\"a,b\"");
  EXPECT_EQ(ItemText("plain"), "plain");
  EXPECT_EQ(ItemText(" x"), "\" x\"");
  // The comma calls for quotes, but the inner quote would end them early, so the text is left bare
  // and would read back as two items.
  EXPECT_EQ(ItemText("a,\"b"), "a,\"b");  // cannot be stored; CanStoreAsItem says so
}

// WriteLine adds no quotes, so its values belong with ReadLine; ReadItem would split the first one
// at its comma.
TEST(TextFile, WriteLineWritesTheValueAsItIs) {
  TextWriter writer;
  WriteLine(writer, "pass,word");
  WriteLine(writer, " \"quoted\" ");
  EXPECT_EQ(writer.text, "pass,word\r\n \"quoted\" \r\n");
}

// Line end characters are removed from a value before it is written, otherwise "one\r\n[B]" would
// put "[B]" on a line of its own and shift every later read. The removal must come before the
// choice of quotes: "x \r" becomes "x ", whose trailing blank needs them.
TEST(TextFile, NoValueIsWrittenWithALineEnd) {
  struct Case {
    const char* name;
    std::string value;
    std::string stored;  // what reading it back gives, now and after writing it again
  };
  const std::vector<Case> cases = {
      {"lone CR at the end", "pw\r", "pw"},        {"CR inside", "a\rb", "ab"},
      {"line end inside", "one\r\n[B]", "one[B]"}, {"LF at the start", "\nx", "x"},
      {"blank beside a CR", "x \r", "x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter writer;
    WriteItem(writer, "first");
    WriteLastItem(writer, c.value);
    WriteItemLine(writer, c.value);
    WriteLine(writer, c.value);
    TextReader reader = TextReaderOf(writer.text);
    EXPECT_EQ(SplitItems(ReadLine(reader)), (std::vector<std::string>{"first", c.stored}));
    EXPECT_EQ(ReadItem(reader), c.stored);
    EXPECT_EQ(ReadLine(reader), c.stored);
    EXPECT_TRUE(AtEnd(reader));

    TextWriter again;
    WriteItem(again, "first");
    WriteLastItem(again, c.stored);
    WriteItemLine(again, c.stored);
    WriteLine(again, c.stored);
    // Writing the stored value again must give identical text, so repeated loading and saving does
    // not keep changing a file.
    EXPECT_EQ(again.text, writer.text);
  }
}

TEST(TextFile, LineOfItemsAsWritten) {
  TextWriter writer;
  WriteItem(writer, "Editor");
  WriteNumberItem(writer, -1);
  WriteNumberItem(writer, 5);
  WriteLastItem(writer, "edit a,b");
  WriteNumberLine(writer, 7);
  EXPECT_EQ(writer.text, "Editor,-1 , 5 ,\"edit a,b\"\r\n 7 \r\n");
  TextReader reader = TextReaderOf(writer.text);
  EXPECT_EQ(ReadItem(reader), "Editor");
  EXPECT_EQ(ReadNumberItem(reader), -1);
  EXPECT_EQ(ReadNumberItem(reader), 5);
  EXPECT_EQ(ReadItem(reader), "edit a,b");
  EXPECT_EQ(ReadNumberItem(reader), 7);
}

// An empty line is one empty item, not an empty list. A quote left open takes the rest of the line
// with its comma, so "\"open,b" is a single item.
TEST(TextFile, SplitItemsKeepsAShortLineToItself) {
  EXPECT_EQ(SplitItems(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitItems("a,"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitItems("\"q,r\"x,s"), (std::vector<std::string>{"q,r", "s"}));
  EXPECT_EQ(SplitItems("\"open,b"), std::vector<std::string>{"open,b"});
  EXPECT_EQ(SplitItems(" 1 , 2 ,3"), (std::vector<std::string>{"1", "2", "3"}));
}

// A value is refused if it holds a line end, starts with a quote, or holds a quote while also
// needing quotes for a comma or an outer blank. Thus "ab\"c" can be stored bare, but " a\"b"
// cannot. Each accepted value is also written and read back to prove the answer.
TEST(TextFile, CanStoreAsItem) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true}, {"a,b", true},      {" lead", true},  {"", true},
      {"ab\"c", true}, {"\"start", false}, {"a,\"b", false}, {"line\r\nbreak", false},
      {"lf\n", false}, {" a\"b", false},   {"a\"b ", false},
  };
  for (const auto& [value, storable] : cases) {
    EXPECT_EQ(CanStoreAsItem(value), storable) << value;
    if (storable) {
      TextWriter writer;
      WriteItemLine(writer, value);
      TextReader reader = TextReaderOf(writer.text);
      EXPECT_EQ(ReadItem(reader), value);
    }
  }
}

// ---- Files ------------------------------------------------------------------

class TextFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov_text_file_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    // A failed assertion in SetUp makes the framework skip the test body, so no test runs on an
    // unmapped drive or in another directory.
    ASSERT_EQ(ChangeDrive('C'), DosError::kNone);
    ASSERT_EQ(ChangeDirectory("C:\\"), DosError::kNone);
  }
  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Reads the bytes by their exact host name, bypassing the drive map and TextReader, so line ends
  // and the spelling of the saved name are checked as stored.
  std::string HostText(const char* name) {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path root_;
};

TEST_F(TextFileOnDisk, SaveThenOpenGivesTheSameText) {
  TextWriter writer;
  WriteLine(writer, "18.6");
  WriteItem(writer, "a,b");
  WriteLastItem(writer, "c");
  WriteNumberLine(writer, 3);
  ASSERT_EQ(SaveTextFile(writer, "C:\\ORVANE.INI"), DosError::kNone);
  EXPECT_EQ(HostText("ORVANE.INI"), "18.6\r\n\"a,b\",c\r\n 3 \r\n");

  // The file was saved in upper case and is opened in lower case, so this also covers the lookup
  // without regard to case.
  Result<TextReader> opened = OpenTextFile("C:\\orvane.ini");
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(ReadLine(opened.value), "18.6");
  EXPECT_EQ(ReadItem(opened.value), "a,b");
  EXPECT_EQ(ReadItem(opened.value), "c");
  EXPECT_EQ(ReadNumberItem(opened.value), 3);
  EXPECT_TRUE(AtEnd(opened.value));
}

TEST_F(TextFileOnDisk, SaveReplacesTheOldText) {
  TextWriter first;
  WriteLine(first, "a much longer first version of the file");
  ASSERT_EQ(SaveTextFile(first, "C:\\menu.ovm"), DosError::kNone);
  TextWriter second;
  WriteLine(second, "short");
  ASSERT_EQ(SaveTextFile(second, "C:\\menu.ovm"), DosError::kNone);
  // Any remainder of the longer first text would follow the 7 bytes expected here.
  EXPECT_EQ(HostText("menu.ovm"), "short\r\n");
}

TEST_F(TextFileOnDisk, OpenReportsMissingAndOversizedFiles) {
  EXPECT_EQ(OpenTextFile("C:\\missing.ini").error, DosError::kFileNotFound);
  TextWriter writer;
  // With its line end the file has 102 bytes. A limit of 50 must give an error rather than a
  // shortened text, and a limit of 200 lets it through.
  WriteLine(writer, std::string(100, 'x'));
  ASSERT_EQ(SaveTextFile(writer, "C:\\big.txt"), DosError::kNone);
  EXPECT_EQ(OpenTextFile("C:\\big.txt", 50).error, DosError::kPathFileAccess);
  EXPECT_TRUE(OpenTextFile("C:\\big.txt", 200).ok());
}

}  // namespace
