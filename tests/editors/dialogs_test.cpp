// The editor's dialogs on a headless screen, driven by scripts: the entry
// dialog laid out for a FileMan shortcut, and the Start-menu chooser adding
// a File Manager item into a new folder. Each run leaves its snapshot in the
// test's build directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings.h"
#include "editors/addtomenu.h"
#include "editors/menuedit.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "tests/shell/shell_fixture.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/textfield.h"

namespace {

class EditorDialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVANE_BUILD_DATA)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".OVF" || extension == ".ovl" || extension == ".ini")
        fs::copy_file(entry.path(), prog_ / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
    ResetInputForTest();
    SetGraphicsMode();
    ResetScreenState();
    ClearScreen();
    ResetFramesState();
    ResetOverlaysState();
    ClearOverlay();
    ResetEventState();
    g_event_hooks = EventHooks{};
    RegisterMsgboxHooks();
    RegisterTextFieldHooks();
    RegisterListBoxHooks();
    RegisterDropDownHooks();
    RegisterMenuHooks();
    ResetMenuEditHooks();
  }

  void UseMenus(const std::vector<std::pair<std::string, std::vector<std::string>>>& menus) {
    std::string ini = ReadHostFile(prog_ / "orvane.ini");
    ini = ini.substr(0, ini.find("[0]\r\n"));
    for (const auto& [name, lines] : menus)
      ini += "[" + name + "]\r\n" + CrLf(lines);
    WriteHostFile(prog_ / "orvane.ini", ini);
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    ASSERT_EQ(ReadToolkitConfig().status, ConfigStatus::kOk);
    SetFontDirectory(g_settings.program_directory);
    SetIconDirectory(g_settings.program_directory);
    FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
    PollEvent(1);
  }

  void Script(const std::string& text) {
    const fs::path path = temp_ / "script.txt";
    WriteHostFile(path, text + "wait 100\n");
    ASSERT_TRUE(StartScript(path.string(), 0));
  }

  static std::string Snap(const std::string& name) {
    return std::string(ORVANE_SNAP_OUT) + "/" + name + ".png";
  }
};

// Pixels read while the dialog is open (through its Icon button).
std::vector<int> g_pixels;
std::string ReadPixelsOfOpenDialog(const std::string&) {
  g_pixels = {ReadPixel(300, 240), ReadPixel(300, 300), ReadPixel(300, 340), ReadPixel(205, 197)};
  return {};
}

TEST_F(EditorDialogs, FileManShortcutShowsOnlyItsFields) {
  UseMenus({{"0", {"Files,c:\\data\\*.*,,,c15,,,,, 3 ,", "Other,run,,,c15,,,,, 1 ,"}}});
  g_menu_edit_hooks.edit_icon = ReadPixelsOfOpenDialog;
  g_pixels.clear();
  Script("wait 0.3\nsnap " + Snap("entry_dialog_shortcut") +
         "\nclick 190 381\nwait 0.2\nkey Esc\n");
  EXPECT_EQ(EditMenuEntry("0", 0), kEditUnchanged);
  // Command lines 2 and 3, the prompts (rows 240, 300) and the space below
  // are plain window background; the file field is there.
  const int window = RoleColour(role::kWindowBgrd);
  const int field = RoleColour(role::kTextInputBgrd);
  EXPECT_EQ(g_pixels, (std::vector<int>{window, window, window, field}));
}

// The icon's well at (130, 371)-(153, 394): dark above and left, lit below
// and right in a colour the window's background does not hide.
std::string ReadIconWell(const std::string&) {
  g_pixels = {ReadPixel(130, 383), ReadPixel(142, 371), ReadPixel(153, 383), ReadPixel(142, 394)};
  return {};
}

TEST_F(EditorDialogs, TheIconWellShowsAllFourEdges) {
  UseMenus({{"0", {"Other,run,,,c15,,,,, 1 ,"}}});
  g_menu_edit_hooks.edit_icon = ReadIconWell;
  g_pixels.clear();
  Script("wait 0.3\nclick 190 381\nwait 0.2\nkey Esc\n");
  EXPECT_EQ(EditMenuEntry("0", 0), kEditUnchanged);
  const int window = RoleColour(role::kWindowBgrd);
  ASSERT_EQ(g_pixels.size(), 4u);
  EXPECT_EQ(g_pixels[0], 8);
  EXPECT_EQ(g_pixels[1], 8);
  for (int lit : {g_pixels[2], g_pixels[3]}) {
    EXPECT_NE(lit, window);
    EXPECT_EQ(lit, window == 15 ? 7 : 15);
  }
}

TEST_F(EditorDialogs, ChoosingFileManShortcutHidesTheProgramFieldsAndSavesOnlyItsOwn) {
  UseMenus({{"0", {"Editor,cd work,edit notes.txt,,c15,File:,,,, 1 ,"}}});
  g_menu_edit_hooks.edit_icon = ReadPixelsOfOpenDialog;
  g_pixels.clear();
  // The kind's arrow, then the third kind of the list that opens below it.
  Script("wait 0.3\nclick 345 175\nwait 0.3\nsnap " + Snap("entry_dialog_kinds") +
         "\nclick 250 225\nwait 0.3\nclick 190 381\nwait 0.2\nkey Enter\nwait 0.3\n");
  EXPECT_EQ(EditMenuEntry("0", 0), kEditLevelChanged);
  const int window = RoleColour(role::kWindowBgrd);
  const int field = RoleColour(role::kTextInputBgrd);
  EXPECT_EQ(g_pixels, (std::vector<int>{window, window, window, field}));
  ASSERT_EQ(ReadMenuFile("0"), 0);
  const MenuItem& item = g_start_menu.items[0];
  EXPECT_EQ(item.kind, menu_kind::kFileManShortcut);
  EXPECT_EQ(item.commands[0], "cd work");
  EXPECT_EQ(item.commands[1], "");
  EXPECT_EQ(item.prompts[0], "");
}

TEST_F(EditorDialogs, ChooserAddsAFileIntoANewFolder) {
  UseMenus({{"0", {"P0,run,,,c15,,,,, 1 ,", "Tools,,,,,,,,, 0 ,"}},
            {"B", {"Inner,run inner,,,c15,,,,, 1 ,"}}});
  MenuAddSource source;
  source.directory = "C:\\DATA\\";
  source.file_name = "NOTES.TXT";
  source.type_text = "Text File";
  // The list shows "{root menu}" and "Tools"; the second row is Tools.
  Script("wait 0.3\nclick 150 163\ntype Docs\nclick 150 235\nwait 0.2\nsnap " +
         Snap("chooser_add_file") + "\nkey Enter\nwait 0.3\n");
  EXPECT_EQ(AddToStartMenu(kChooseAddFile, source), 1);
  ASSERT_EQ(ReadMenuFile("B"), 1);
  EXPECT_EQ(g_start_menu.items[1].title, "Docs");
  ASSERT_EQ(ReadMenuFile("BB"), 0);
  EXPECT_EQ(g_start_menu.items[0].title, "NOTES.TXT");
  EXPECT_EQ(g_start_menu.items[0].commands[2], "./\"NOTES.TXT\"");
  EXPECT_FALSE(fs::exists(prog_ / "asoovmnu.dat"));
}

}  // namespace
