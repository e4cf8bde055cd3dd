/*
 * Exercises the quick-button editor form, the restart batch and the click actions without a real
 * dialog, menu or program exit. The form and batch tests call plain functions. The action tests
 * set up g_config.buttons and the answers in `seen`, call QuickButtonAction with a slot and a
 * mouse button (1 left, 2 right), and then compare the recorded log, the button in memory and the
 * files in the program directory. SetUp has to read the configuration and install the hooks before
 * any of that works.
 */
#include "shell/quickbuttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/password.h"
#include "shell/config.h"
#include "shell/launch.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace {

// Holds the answers the hooks give as well as what they recorded. The defaults accept every
// question but pick no menu entry (-1), so a test selects Edit (0) or Clear (1) itself.
struct Seen {
  std::vector<std::string> log;
  bool password_answer = true;
  bool confirm_answer = true;
  int menu_choice = -1;
  QuickButtonForm typed;  // what the editor "types"
  bool dialog_ok = true;
  QuickButtonForm shown;  // what the editor was opened with
  int ended = 0;
};
// The hook lambdas capture nothing and reach their answers and log through this object, so it must
// be reset for each test.
Seen seen;

void UseRecordingHooks() {
  ResetQuickButtonHooks();
  QuickButtonHooks& h = g_quick_hooks;
  h.ask_password = [](const std::string& stored, const std::string& prompt) {
    // Logs only whether a stored password was passed, which keeps the expected text independent of
    // its protected form.
    seen.log.push_back("password '" + prompt + "' for " + (stored.empty() ? "none" : "stored"));
    return seen.password_answer;
  };
  h.confirm = [](const std::string& question) {
    seen.log.push_back("confirm " + question);
    return seen.confirm_answer;
  };
  h.message = [](const std::string& text) { seen.log.push_back("message " + text); };
  h.popup_menu = [](const std::vector<std::string>& items, int, int) {
    // at() throws if the menu has fewer than two entries, instead of reading past the end.
    seen.log.push_back("menu " + items.at(0) + "/" + items.at(1));
    return seen.menu_choice;
  };
  h.edit_dialog = [](QuickButtonForm& form) {
    // The form is both input and output, so it is copied before the typed values replace it. On
    // cancel it stays as it was opened.
    seen.shown = form;
    if (seen.dialog_ok) form = seen.typed;
    return seen.dialog_ok;
  };
  // Returns to the caller instead of ending the process, so the test can go on to inspect the
  // files.
  h.end_program = [] { ++seen.ended; };
}

class QuickButtons : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    seen = Seen{};
    UseFixture("default");
    // A fatal failure here makes GoogleTest skip the test body, so no action runs on an unread
    // configuration.
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    UseRecordingHooks();
  }
  void TearDown() override {
    ResetQuickButtonHooks();
    ShellTest::TearDown();
  }
  // Switches on the password rule the tests below refer to; without it, a click on a button that
  // has a password asks nothing.
  void ProtectSystem() {
    g_config.settings[kPasswordProtection] = 1;
    g_config.settings[kProtectPrograms] = 1;
  }
  std::string Ini() { return ReadHostFile(prog_ / "orvane.ini"); }
};

// ---- The editor's form -------------------------------------------------------

TEST(QuickButtonForm, PasswordsAreNeverShownAndKeptOrReplacedByTheRule) {
  const std::string stored = ProtectPassword("old");
  struct Case {
    const char* name;
    std::string stored;
    std::string field;          // what the field holds on OK
    const char* typed_matches;  // a password the stored value then accepts; null: none stored
  };
  // The third row types "new one" and checks "NEW ONE", so the password comparison has to ignore
  // letter case.
  for (const Case& c : std::vector<Case>{
           {"placeholder left as it was: the stored value stays", stored, "********", "old"},
           {"emptied: the password is removed", stored, "", nullptr},
           {"a new one: stored protected", stored, "new one", "NEW ONE"},
           {"none before, one typed", "", "abc", "abc"},
           {"none before, the placeholder's text typed", "", "********", "********"},
       }) {
    SCOPED_TRACE(c.name);
    QuickButton button;
    button.caption = "Edit";
    button.password = c.stored;
    QuickButtonForm form = FormOfButton(button);
    // The mask has eight asterisks whatever the password's length ("old" has three), so the field
    // does not reveal it.
    EXPECT_EQ(form.password, c.stored.empty() ? "" : "********");
    form.password = c.field;
    // The mask means "unchanged" only if a password was stored. In the last row there is none, so
    // the eight asterisks become a real password and must be protected like any other.
    ApplyButtonForm(form, button);
    if (c.typed_matches == nullptr) {
      EXPECT_EQ(button.password, "");
      continue;
    }
    EXPECT_TRUE(IsProtectedPassword(button.password)) << button.password;
    EXPECT_TRUE(CheckPassword(c.typed_matches, button.password));
    if (c.stored == button.password) continue;
    EXPECT_EQ(button.password.find(c.field), std::string::npos) << "stored in clear";
  }
  // The untouched placeholder keeps the very value, never protected twice.
  QuickButton button;
  button.password = stored;
  ApplyButtonForm(FormOfButton(button), button);
  EXPECT_EQ(button.password, stored);
}

TEST(QuickButtonForm, ValuesThatCannotBeStoredAsItemsAreRefused) {
  struct Case {
    const char* name;
    QuickButtonForm form;
    bool refused;
  };
  // A command may hold a comma or an inner double quote, but not both. Captions are stricter and
  // refuse either one. A line break is refused because the rest would land on its own line of the
  // file, as "[0]" would in the command 2 row.
  for (const Case& c : std::vector<Case>{
           {"plain", {"Editor", "vi", "", "", "", ""}, false},
           {"comma in a command (written in quotes)",
            {"Sort", "sort -t, -k2", "", "", "", ""},
            false},
           {"double quote inside a command", {"Echo", "echo \"hi\"", "", "", "", ""}, false},
           {"comma in the caption", {"A,B", "x", "", "", "", ""}, true},
           {"double quote in the caption", {"A\"B", "x", "", "", "", ""}, true},
           {"line break in the caption", {"A\nB", "x", "", "", "", ""}, true},
           {"caption starting with [", {"[0]", "x", "", "", "", ""}, true},
           {"line break in command 2", {"A", "x", "rm -rf ~\r\n[0]", "", "", ""}, true},
           {"comma and double quote in command 3", {"A", "x", "", "a,\"b", "", ""}, true},
           {"leading double quote in the icon", {"A", "x", "", "", "\"IDRAW", ""}, true},
           {"comma in a new password", {"A", "x", "", "", "", "a,b"}, true},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!CheckButtonForm(c.form).empty(), c.refused);
  }
}

TEST(QuickButtonBatch, CallsEveryCommandLineAndComesBackToTheProgramDirectory) {
  QuickButton button;
  button.caption = "One";
  button.command1 = "touch a";
  // Each of the three commands gets a line even when empty. `call` lets a command that is itself a
  // batch file return here, so the closing lines still run. `cd` does not switch drives, hence the
  // separate "C:" line.
  EXPECT_EQ(RestartBatchLines(QuickButtonBatch(button, "C:\\prog\\")),
            (std::vector<std::string>{"@echo off", "call touch a", "call ", "call ",
                                      "C:", "cd \\prog", "orvane"}));
  // At a drive's root the shell changes to that drive and its root.
  EXPECT_EQ(RestartBatchLines(QuickButtonBatch(button, "D:\\")),
            (std::vector<std::string>{"@echo off", "call touch a", "call ", "call ", "D:", "cd \\",
                                      "orvane"}));
}

// ---- The button actions --------------------------------------------------------

TEST_F(QuickButtons, AnUndefinedButtonSaysHowToSetItUp) {
  g_config.buttons[2] = QuickButton{};
  QuickButtonAction(2, 1);
  EXPECT_EQ(
      seen.log,
      (std::vector<std::string>{"message Click with right mouse button to change properties."}));
  EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
  EXPECT_EQ(seen.ended, 0);
}

TEST_F(QuickButtons, ALeftClickWritesTheBatchSavesTheConfigurationAndEnds) {
  g_config.buttons[1] = {"Marker", "touch m", "", "echo done", "", ""};
  QuickButtonAction(1, 1);
  EXPECT_EQ(seen.ended, 1);
  EXPECT_EQ(
      ReadHostFile(prog_ / "ovheltmp.bat"),
      CrLf({"@echo off", "call touch m", "call ", "call echo done", "C:", "cd \\prog", "orvane"}));
  // Five items make up the line: caption, three commands and icon. The empty second command keeps
  // its place, and the line breaks in the pattern pin the whole line.
  EXPECT_NE(Ini().find("\r\nMarker,touch m,,echo done,\r\n"), std::string::npos);
  // No resume file: the next start reads its menus from "orvane.ini".
  EXPECT_FALSE(fs::exists(prog_ / "Page2Dsk.rsm"));
}

TEST_F(QuickButtons, AButtonPasswordIsAskedOnlyUnderThePasswordRule) {
  g_config.buttons[0] = {"Locked", "touch m", "", "", "", ProtectPassword("pw")};
  seen.password_answer = false;
  QuickButtonAction(0, 1);  // rule off: no question
  EXPECT_EQ(seen.ended, 1);
  EXPECT_TRUE(seen.log.empty());

  // Both traces of the first click are cleared, or the checks below would see its batch file and
  // its count. The fresh Seen accepts passwords again, so the refusal has to be set a second time.
  fs::remove(prog_ / "ovheltmp.bat");
  seen = Seen{};
  seen.password_answer = false;
  ProtectSystem();
  QuickButtonAction(0, 1);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"password 'Enter button's password.' for stored"}));
  EXPECT_EQ(seen.ended, 0);
  EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
}

TEST_F(QuickButtons, EditingStoresTheFormAndWritesTheConfiguration) {
  g_config.buttons[3] = {"Old", "old", "", "", "", ProtectPassword("pw")};
  seen.menu_choice = 0;
  seen.typed = {"New Name", "sort -t, -k2", "", "", "IDRAWFILE=x.drw", "********"};
  QuickButtonAction(3, 2);
  EXPECT_EQ(seen.shown.password, "********");
  EXPECT_EQ(seen.shown.caption, "Old");
  EXPECT_EQ(g_config.buttons[3].caption, "New Name");
  EXPECT_TRUE(CheckPassword("pw", g_config.buttons[3].password));
  const std::string ini = Ini();
  // The comma in "sort -t, -k2" forces quotes around that item only. The password is not on this
  // line but is looked for elsewhere in the file.
  EXPECT_NE(ini.find("\r\nNew Name,\"sort -t, -k2\",,,IDRAWFILE=x.drw\r\n"), std::string::npos);
  EXPECT_NE(ini.find(g_config.buttons[3].password), std::string::npos);
  EXPECT_EQ(ini.find("pw\r\n"), std::string::npos);
}

TEST_F(QuickButtons, ARefusedFormOrACancelChangesNothing) {
  g_config.buttons[0] = {"Keep", "keep", "", "", "", ""};
  const std::string before = Ini();
  seen.menu_choice = 0;
  seen.typed = {"Bad,Name", "x", "", "", "", ""};
  QuickButtonAction(0, 2);
  // The menu is entry 0 and the refusal message entry 1; the dialog itself logs nothing. rfind
  // with position 0 succeeds only if the message starts with the text.
  ASSERT_EQ(seen.log.size(), 2u);
  EXPECT_EQ(seen.log[1].rfind("message A caption may not hold a comma", 0), 0u) << seen.log[1];
  seen.dialog_ok = false;
  QuickButtonAction(0, 2);
  EXPECT_EQ(g_config.buttons[0].caption, "Keep");
  EXPECT_EQ(Ini(), before);
}

TEST_F(QuickButtons, EditAndClearAskForTheSystemPasswordUnderTheRule) {
  g_config.buttons[4] = {"Guarded", "x", "", "", "", ""};
  ProtectSystem();
  seen.password_answer = false;
  // The password question comes after the menu choice, for Edit and Clear alike. A refusal ends
  // the action there: Clear logs no "confirm" entry.
  for (int choice : {0, 1}) {
    seen.menu_choice = choice;
    QuickButtonAction(4, 2);
  }
  EXPECT_EQ(seen.log,
            (std::vector<std::string>{"menu Edit Button/Clear Button", "password '' for none",
                                      "menu Edit Button/Clear Button", "password '' for none"}));
  EXPECT_EQ(g_config.buttons[4].caption, "Guarded");
}

TEST_F(QuickButtons, ClearingAsksThenKeepsOnlyThePassword) {
  const std::string stored = ProtectPassword("pw");
  g_config.buttons[2] = {"Gone", "a", "b", "c", "IDRAW", stored};
  seen.menu_choice = 1;
  seen.confirm_answer = false;
  QuickButtonAction(2, 2);
  EXPECT_EQ(g_config.buttons[2].caption, "Gone");
  seen.confirm_answer = true;
  QuickButtonAction(2, 2);
  // Entry 1 belongs to the first, declined click, since the log runs on across both clicks.
  EXPECT_EQ(seen.log[1], "confirm Remove quick-access item 'Gone' ?");
  const QuickButton& b = g_config.buttons[2];
  // The joined text is empty only if each of the five fields is.
  EXPECT_EQ(b.caption + b.command1 + b.command2 + b.command3 + b.icon, "");
  EXPECT_EQ(b.password, stored);
  EXPECT_NE(Ini().find(stored), std::string::npos);
  // A later edit shows that a password exists, never the password.
  seen.menu_choice = 0;
  // Cancelling is enough here, because the hook records the opened form before it returns.
  seen.dialog_ok = false;
  QuickButtonAction(2, 2);
  EXPECT_EQ(seen.shown.password, "********");
}

}  // namespace
