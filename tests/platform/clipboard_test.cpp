// The clipboard lives in the display segment: every program on one display
// shares it, and it holds code page 437 text of a bounded size.
#include "platform/clipboard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/display.h"
#include "platform/script.h"

namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenHeadlessDisplayForTest(); }
  void TearDown() override { CloseDisplay(); }
};

TEST_F(ClipboardTest, AnotherProgramOnTheDisplaySeesTheText) {
  SetClipboardText("first");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A second program on the same segment: it reads the text and sets its own.
    const bool seen = GetClipboardText() == "first";
    SetClipboardText("from the other program \x82");
    _exit(seen ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other program did not see the text";
  EXPECT_EQ(GetClipboardText(), "from the other program \x82");
}

TEST_F(ClipboardTest, TextIsCutAtTheSegmentsSize) {
  SetClipboardText(std::string(kClipboardMax + 100, 'x'));
  EXPECT_EQ(GetClipboardText(), std::string(kClipboardMax, 'x'));
  SetClipboardText("");
  EXPECT_EQ(GetClipboardText(), "");
  SetClipboardText("kept");
  ResetClipboardForTest();
  EXPECT_EQ(GetClipboardText(), "");
}

TEST(ClipboardText, ConvertsBetweenCodePage437AndUtf8) {
  struct Case {
    std::string cp437, utf8;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\x82", "caf\xC3\xA9"},                                  // é
      {"\x9C 5", "\xC2\xA3 5"},                                    // £
      {"line one\r\nline two\tend", "line one\r\nline two\tend"},  // line ends and tabs stay
      {"\xDB\xB0", "\xE2\x96\x88\xE2\x96\x91"},                    // block characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8Text(c.cp437), c.utf8) << c.cp437;
    EXPECT_EQ(Utf8ToCp437Text(c.utf8, kClipboardMax), c.cp437) << c.utf8;
  }
  // No code page 437 code: a question mark. Other control characters and
  // broken UTF-8 are left out.
  EXPECT_EQ(Utf8ToCp437Text("a\xE2\x82\xAC"
                            "b",
                            kClipboardMax),
            "a?b");  // €
  EXPECT_EQ(Utf8ToCp437Text("a\x01\x7F"
                            "b\xFF\xC3",
                            kClipboardMax),
            "ab");
  EXPECT_EQ(Utf8ToCp437Text("caf\xC3\xA9s", 4), "caf\x82");
}

}  // namespace
