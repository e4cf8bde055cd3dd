/*
 * Covers the path of a password from typing to storage and back. Typed text is normalised,
 * ProtectPassword turns it into a salted text for the configuration, and CheckPassword compares a
 * typed password with what is stored. A stored value may be protected, plain or empty, and each
 * kind has its own rules here. Because stored values sit in files of comma-separated items, the
 * protected form must also pass through the text file routines unchanged.
 */
#include "common/password.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_file.h"

namespace {

// Outer blanks go and ASCII letters become upper case, while inner blanks, punctuation and bytes
// above ASCII such as 0x84 stay. Changing this would stop existing stored passwords from matching.
TEST(Password, Normalise) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  secret  ", "SECRET"}, {"MiXeD 1,2", "MIXED 1,2"}, {"   ", ""}, {"", ""},
      {"a b", "A B"},           {"\x84x", "\x84X"},
  };
  for (const auto& [typed, normal] : cases)
    EXPECT_EQ(NormalisePassword(typed), normal) << typed;
}

TEST(Password, ProtectedFormPassesEveryStorageRule) {
  std::string stored = ProtectPassword("Open Sesame");
  ASSERT_TRUE(IsProtectedPassword(stored)) << stored;
  EXPECT_TRUE(stored.starts_with(kProtectedPasswordPrefix));
  // A comma, quote, blank or line end could split the value or force quotes around it when it is
  // written as an item.
  EXPECT_EQ(stored.find_first_of(",\" \r\n"), std::string::npos) << stored;
  EXPECT_NE(stored.front(), '[');
  EXPECT_TRUE(CanStoreAsItem(stored));
  EXPECT_EQ(ItemText(stored), stored);
  // Salted: the same password never gives the same text twice.
  EXPECT_NE(ProtectPassword("Open Sesame"), stored);
}

TEST(Password, CheckAcceptsTheSamePasswordTypedLoosely) {
  std::string stored = ProtectPassword("Open Sesame");
  for (const char* typed : {"Open Sesame", "open sesame", "  OPEN SESAME  "}) {
    EXPECT_TRUE(CheckPassword(typed, stored)) << typed;
  }
  // Blanks inside the password count, so "OpenSesame" fails although blanks around it are ignored.
  for (const char* typed : {"Open Sesam", "OpenSesame", "Open Sesame!", ""}) {
    EXPECT_FALSE(CheckPassword(typed, stored)) << typed;
  }
  // Typing the stored text itself is no way in.
  EXPECT_FALSE(CheckPassword(stored, stored));
}

TEST(Password, PlainValuesOfOlderVersionsStillWork) {
  EXPECT_FALSE(IsProtectedPassword("Hello"));
  EXPECT_TRUE(CheckPassword("hello", "Hello"));
  // The plain stored value is normalised too: its leading blank and lower case don't prevent a
  // match.
  EXPECT_TRUE(CheckPassword("  HELLO ", " hello"));
  EXPECT_FALSE(CheckPassword("help", "Hello"));
  EXPECT_FALSE(CheckPassword("", "Hello"));
}

TEST(Password, EmptyStaysEmptyAndMatchesEmpty) {
  EXPECT_EQ(ProtectPassword(""), "");
  // Blanks alone normalise to nothing, which counts as no password. It is stored as an empty text
  // and not as a protected form of "".
  EXPECT_EQ(ProtectPassword("   "), "");
  EXPECT_TRUE(CheckPassword("", ""));
  EXPECT_TRUE(CheckPassword("   ", ""));
  EXPECT_FALSE(CheckPassword("x", ""));
}

TEST(Password, DamagedProtectedValuesMatchNothing) {
  std::string good = ProtectPassword("abc");
  ASSERT_TRUE(IsProtectedPassword(good));
  std::string with_commas = good;
  for (char& c : with_commas) {
    if (c == '.') c = ',';
  }
  std::string huge_memory = good;
  // Replaces just the digits between "m=" and ".t=". If "m=" stood at 10 and ".t=" at 17, the
  // replacement would start at 12 and cover 17 - 10 - 2 = 5 characters.
  huge_memory.replace(huge_memory.find("m=") + 2,
                      huge_memory.find(".t=") - huge_memory.find("m=") - 2, "999999999");
  std::string two_lanes = good;
  two_lanes.replace(two_lanes.find(".p=1"), 4, ".p=2");
  const std::vector<std::string> damaged = {
      good.substr(0, good.size() - 10),
      good + "x",
      good + " ",
      with_commas,
      huge_memory,
      two_lanes,
      std::string(kProtectedPasswordPrefix),
      std::string(kProtectedPasswordPrefix) + "ABC",
  };
  for (const std::string& stored : damaged) {
    EXPECT_FALSE(IsProtectedPassword(stored)) << stored;
    EXPECT_FALSE(CheckPassword("abc", stored)) << stored;
    // A damaged value must not fall back to the plain comparison, where typing the stored text
    // itself would match.
    EXPECT_FALSE(CheckPassword(stored, stored)) << stored;
  }
}

TEST(Password, ProtectedValueSurvivesAConfigurationFile) {
  std::string stored = ProtectPassword("pw");
  TextWriter writer;
  // The same value takes three routes: a whole line, an item alone on its line, and the last item
  // after another. The reads below must follow the same order, since they share one position.
  WriteLine(writer, stored);      // the system password, read by line
  WriteItemLine(writer, stored);  // a button password, read by item
  WriteItem(writer, "title");
  WriteLastItem(writer, stored);  // an item password at the end of a menu line
  TextReader reader = TextReaderOf(writer.text);
  EXPECT_EQ(ReadLine(reader), stored);
  EXPECT_EQ(ReadItem(reader), stored);
  std::vector<std::string> items = SplitItems(ReadLine(reader));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1], stored);
  EXPECT_TRUE(CheckPassword("PW", items[1]));
}

}  // namespace
