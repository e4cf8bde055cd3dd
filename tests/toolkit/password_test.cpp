// The password prompt driven by input scripts over a headless display:
// checking protected and plain stored values, the key kinds, masking, the
// width limit, refused keys, the cut prompt and the screen left as it was.
#include "toolkit/password.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/password.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_field_labels;  // every label the field was drawn with
// At each drawing of the field: the leftmost and rightmost column holding
// text-coloured pixels in the prompt's rows inside the window frame.
std::vector<std::pair<int, int>> g_text_columns;

void RecordingFieldDrawer(int region) {
  g_field_labels.push_back(g_overlay.regions[size_t(region)].label);
  int left = 640, right = -1;
  for (int y = 104; y <= 124; ++y) {
    for (int x = 202; x <= 398; ++x) {
      if (ReadPixel(x, y) != RoleColour(role::kWindowText)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  g_text_columns.emplace_back(left, right);
  DrawTextField(region);
}

class PasswordPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    RegisterMsgboxHooks();
    RegisterTextFieldHooks();
    SetRegionDrawer(kind::kTextField, &RecordingFieldDrawer);
    g_field_labels.clear();
    g_text_columns.clear();

    Result<std::string> dos =
        MakeProgramDirectory("orvane_password_test", {"ORVANE.OVF", "checkpas.ovl"}, temp_);
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    PollEvent(1);
  }
  void TearDown() override {
    CloseDisplay();
    fs::remove_all(temp_);
  }

  // The script the prompt reads; it must end the prompt, or the program ends
  // with exit code 99 when the script runs out.
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }

  fs::path temp_;
  std::string dir_;
};

TEST_F(PasswordPrompt, AcceptsTheStoredPasswordInAnyCaseAndWithBlanks) {
  struct Case {
    const char* name;
    std::string stored;
    std::string script;
  };
  const std::string protected_value = ProtectPassword("Open Sesame");
  for (const Case& c : std::vector<Case>{
           {"plain, small letters", "Secret", "type secret\nkey Enter\n"},
           {"plain, mixed with blanks", "Secret", "key Space\ntype sEcReT\nkey Space\nkey Enter\n"},
           {"protected, capitals", protected_value, "type OPEN SESAME\nkey Enter\n"},
           {"protected, small letters with a blank before", protected_value,
            "key Space\ntype open sesame\nkey Enter\n"},
           {"empty stored, empty entry", "", "key Enter\n"},
           {"empty stored, blanks only", "", "key Space\nkey Space\nkey Enter\n"},
       }) {
    SCOPED_TRACE(c.name);
    Script(c.script);
    std::string expected = c.stored;
    EXPECT_EQ(AskPassword(expected, "Enter application's password."), 1);
    EXPECT_EQ(expected, c.stored);
  }
}

TEST_F(PasswordPrompt, AWrongPasswordIsToldAndTheFieldEmptied) {
  // Wrong, the message box dismissed, then right: the wrong letters are gone,
  // or "wrongsecret" would not match.
  Script("type wrong\nkey Enter\nkey Enter\ntype secret\nkey Enter\n");
  std::string stored = "secret";
  EXPECT_EQ(AskPassword(stored, ""), 1);
  // A protected value of another password is refused the same way, until Cancel.
  Script("type secret\nkey Enter\nkey Enter\nkey Esc\n");
  std::string other = ProtectPassword("different");
  EXPECT_EQ(AskPassword(other, ""), 0);
}

TEST_F(PasswordPrompt, CancelLeavesTheArgumentAlone) {
  for (const char* prompt : {"", "Enter encryption key:", "File is encrypted, enter key:"}) {
    SCOPED_TRACE(prompt);
    Script("type abc\nkey Esc\n");
    std::string value = "kept";
    EXPECT_EQ(AskPassword(value, prompt), 0);
    EXPECT_EQ(value, "kept");
  }
}

TEST_F(PasswordPrompt, KeyKindsReturnTheTypedKeyTrimmed) {
  struct Case {
    const char* prompt;
    std::string script;
    std::string key;
  };
  for (const Case& c : std::vector<Case>{
           {"Enter encryption key:", "key Space\ntype Key 1\nkey Space\nkey Enter\n", "Key 1"},
           {"Enter encryption key:", "key Enter\n", ""},
           {"File is encrypted, enter key:", "type aBc\nkey Space\nkey Enter\n", "aBc"},
           // The case of a key matters, even when it equals the argument but for case.
           {"File is encrypted, enter key:", "type ABC\nkey Enter\n", "ABC"},
       }) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    std::string value = "abc";
    EXPECT_EQ(AskPassword(value, c.prompt), 1);
    EXPECT_EQ(value, c.key);
  }
}

TEST_F(PasswordPrompt, MaskedKindsShowOnlyAsterisksAndBackspaceRemoves) {
  Script("type pq,r\nkey Backspace\ntype s\nkey Enter\n");
  std::string value;
  ASSERT_EQ(AskPassword(value, "File is encrypted, enter key:"), 1);
  EXPECT_EQ(value, "pqs");  // the comma refused, r removed
  ASSERT_FALSE(g_field_labels.empty());
  for (const std::string& label : g_field_labels)
    EXPECT_EQ(label.find_first_not_of('*'), std::string::npos) << label;
  EXPECT_EQ(g_field_labels.back(), "***");
}

TEST_F(PasswordPrompt, AMaskedEntryStopsOnceTheAsterisksAreWiderThan169Pixels) {
  SelectFontAssignment(kTextFieldFontSlot);
  size_t limit = 0;
  while (TextWidth(std::string(limit, '*')) <= kMaskedMaxWidthPx)
    ++limit;
  Script("type " + std::string(limit + 10, 'x') + "\nkey Enter\n");
  std::string value;
  ASSERT_EQ(AskPassword(value, kFileKeyPrompt), 1);
  EXPECT_EQ(value, std::string(limit, 'x'));
}

TEST_F(PasswordPrompt, ANewKeyIsTypedUnseenAndRefusesCursorKeysAndCommaButNotCapitals) {
  // G, K, M, O and S are the second characters of Home, Left, Right, End and
  // Delete: they must still be typed.
  Script("type ab\nkey Left\nkey Home\ntype c,\nkey Del\ntype GKMOS\nkey Enter\n");
  std::string value;
  ASSERT_EQ(AskPassword(value, kNewKeyPrompt), 1);
  EXPECT_EQ(value, "abcGKMOS");
  ASSERT_FALSE(g_field_labels.empty());
  for (const std::string& label : g_field_labels)
    EXPECT_EQ(label.find_first_not_of('*'), std::string::npos) << label;
  EXPECT_EQ(g_field_labels.back(), "********");
}

TEST_F(PasswordPrompt, ALongPromptIsCutTo190PixelsAndCentred) {
  const std::string prompt =
      "Enter the password of this rather long application name, please, then OK.";
  SelectFontAssignment(kLabelFontSlot);
  ASSERT_GT(TextWidth(prompt), kPromptMaxWidthPx);
  // The field is drawn again after the key, when the prompt text is up.
  Script("type a\nkey Esc\n");
  std::string value = "x";
  EXPECT_EQ(AskPassword(value, prompt), 0);
  ASSERT_GE(g_text_columns.size(), 2u);
  const auto& [left, right] = g_text_columns.back();
  ASSERT_LE(left, right) << "no prompt text drawn";
  EXPECT_GE(left, 300 - kPromptMaxWidthPx / 2);
  EXPECT_LE(right, 300 + kPromptMaxWidthPx / 2);
  // Cut, not shrunk: the text fills most of the 190 pixels.
  EXPECT_GE(right - left, kPromptMaxWidthPx - 20);
}

TEST_F(PasswordPrompt, TheScreenAndTheOverlayBeneathAreGivenBack) {
  FillBox(0, 0, 639, 479, 5);
  g_overlay.regions[7].label = "desktop";
  g_overlay.regions[7].kind = kind::kPlain;
  Script("type abc\nkey Esc\n");
  std::string value;
  AskPassword(value, "");
  for (int y = 80; y <= 204; y += 31)
    for (int x = 200; x <= 404; x += 17)
      EXPECT_EQ(ReadPixel(x, y), 5) << x << "," << y;
  EXPECT_EQ(g_overlay.regions[7].label, "desktop");
  EXPECT_EQ(g_overlay.regions[1].kind, kind::kPlain);
}

}  // namespace
