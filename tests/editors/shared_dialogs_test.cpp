// The shared dialogs opened from the windows that use them, on a headless
// screen driven by scripts: the icon editor from the Start-menu entry dialog,
// the quick-access button editor and the association editor; the file dialog
// from the same three and from the font dialog's Directory...; the Start-menu
// chooser from the button editor and the association list. Each test uses
// the real dialogs, checks that the result reached its caller, and leaves
// its snapshots in the test's build directory.
#include "editors/shared_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assoc/editor.h"
#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/settings.h"
#include "editors/iconedit.h"
#include "editors/menuedit.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "shell/editor_hooks.h"
#include "shell/quickbuttons.h"
#include "tests/shell/shell_fixture.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/fontdialog.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/textfield.h"

namespace {

// In the icon editor (window at (140, 127)): the red swatch, cells (1, 1)
// and (2, 1) of the grid, and Done.
constexpr const char* kPaintTwoRedCells = "click 336 233\nclick 152 174\nclick 157 174\nwait 0.2\n";
constexpr const char* kIconDone = "click 195 301\nwait 0.3\n";

std::vector<std::string> g_told;

class SharedDialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVANE_BUILD_DATA)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), prog_ / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
    WriteHostFile(prog_ / "tool.exe", "x");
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
    ResetFontDialogState();
    SetFontDirectoryChooser(nullptr);
    RegisterFontDialogHooks();
    ResetMenuEditHooks();
    ResetQuickButtonHooks();
    ResetAssocEditorHooks();
    ResetIconEditorState();
    RegisterEditorHooks();
    RegisterSharedDialogs();
    g_told.clear();
    g_assoc_editor_hooks.message = [](const std::string& text) { g_told.push_back(text); };
    g_quick_hooks.message = [](const std::string& text) { g_told.push_back(text); };
  }

  void TearDown() override {
    SetFontDirectoryChooser(nullptr);
    ResetAssocEditorHooks();
    ResetQuickButtonHooks();
    ShellTest::TearDown();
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

  // An empty association store (not the installed one).
  void UseAssociations() {
    fs::remove(prog_ / "newassoc.dat");
    fs::remove(prog_ / "ext.dat");
    ResetAssocIndex();
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  }

  void Script(const std::string& text) {
    const fs::path path = temp_ / "script.txt";
    WriteHostFile(path, text + "wait 100\n");
    ASSERT_TRUE(StartScript(path.string(), 0));
  }

  static std::string Snap(const std::string& name) {
    return "snap " + std::string(ORVANE_SNAP_OUT) + "/" + name + ".png\n";
  }

  std::string ProgramPath(const std::string& name) const {
    return g_settings.program_directory + name;
  }
};

// The first pixels of a pixel icon text: "IDRAW", the size, then a character
// a pixel ("7" + colour).
std::string PixelsOf(const std::string& icon, size_t count) {
  return icon.size() < 11 + count ? std::string() : icon.substr(11, count);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

TEST_F(SharedDialogs, EntryDialogIconOpensTheIconEditorAndBrowseTheFileDialog) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  // Icon...: the editor opens over the entry dialog; two red cells, Done.
  // Browse: the file dialog; the program's name is typed; OK; then the
  // entry dialog's OK.
  Script(std::string("wait 0.3\nclick 192 381\nwait 0.3\n") + kPaintTwoRedCells +
         Snap("wired_entry_icon_editor") + kIconDone + Snap("wired_entry_icon_back") +
         "click 439 197\nwait 0.3\ntype tool.exe\nwait 0.2\n" + Snap("wired_entry_browse") +
         "key Enter\nwait 0.3\n" + Snap("wired_entry_browsed") + "key Enter\nwait 0.3\n");
  EXPECT_EQ(EditMenuEntry("0", 0), kEditLevelChanged);
  ASSERT_EQ(ReadMenuFile("0"), 0);
  const MenuItem& item = g_start_menu.items[0];
  EXPECT_EQ(item.icon.substr(0, 11), "IDRAW018018");
  // Red, red, then transparent: "c15" draws no pixel.
  EXPECT_EQ(PixelsOf(item.icon, 3), ";;G");
  EXPECT_EQ(item.icon.substr(item.icon.size() - 3), std::string(3, '\x10'));
  EXPECT_TRUE(SameIgnoringCase(item.commands[0], ProgramPath("tool.exe"))) << item.commands[0];
}

TEST_F(SharedDialogs, ButtonEditorIconAndBrowseFillTheirFields) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  QuickButtonForm form;
  form.caption = "Notes";
  Script(std::string("wait 0.3\n") + Snap("wired_button_dialog") + "click 435 279\nwait 0.3\n" +
         kPaintTwoRedCells + Snap("wired_button_icon_editor") + kIconDone +
         "click 435 207\nwait 0.3\ntype tool.exe\nwait 0.2\n" + Snap("wired_button_browse") +
         "key Enter\nwait 0.3\n" + Snap("wired_button_filled") + "key Enter\nwait 0.3\n");
  ASSERT_TRUE(QuickButtonDialog(form));
  EXPECT_EQ(form.caption, "Notes");
  EXPECT_EQ(form.icon.substr(0, 11), "IDRAW018018");
  EXPECT_EQ(PixelsOf(form.icon, 3), ";;F");
  EXPECT_TRUE(SameIgnoringCase(form.command1, ProgramPath("tool.exe"))) << form.command1;
  EXPECT_TRUE(g_told.empty()) << g_told.front();
}

TEST_F(SharedDialogs, ButtonEditorTakesAStartMenuProgramButNotItsPassword) {
  UseMenus({{"0", {"Files,,,,,,,,, 0 ,", "Editor,c:,cd \\tools,edit %1,c4,File:,,,, 1 ,secret"}},
            {"A", {"Inner,run inner,,,c2,,,,, 1 ,"}}});
  QuickButtonForm form;
  form.password = kPasswordPlaceholder;
  // The chooser lists the programs by title: "Editor", then "Inner".
  Script(std::string("wait 0.3\nclick 200 328\nwait 0.3\n") + Snap("wired_button_chooser") +
         "click 150 132\nwait 0.1\nkey Enter\nwait 0.3\n" + Snap("wired_button_from_menu") +
         "key Enter\nwait 0.3\n");
  ASSERT_TRUE(QuickButtonDialog(form));
  EXPECT_EQ(form.caption, "Editor");
  EXPECT_EQ(form.command1, "c:");
  EXPECT_EQ(form.command2, "cd \\tools");
  EXPECT_EQ(form.command3, "edit %1");
  EXPECT_EQ(form.icon, "c4");
  EXPECT_EQ(form.password, kPasswordPlaceholder);
}

TEST_F(SharedDialogs, ButtonEditorWithoutTheWindowsHasNoHelpers) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  ResetQuickButtonHooks();
  g_quick_hooks.choose_program = nullptr;
  QuickButtonForm form;
  // Where Browse... and Icon... were, the fields take the keys.
  Script(std::string("wait 0.3\n") + Snap("wired_button_no_helpers") +
         "click 435 279\ntype c2\nclick 435 207\ntype run\nwait 0.2\nkey Enter\nwait 0.3\n");
  ASSERT_TRUE(QuickButtonDialog(form));
  EXPECT_EQ(form.icon, "c2");
  EXPECT_EQ(form.command1, "run");
}

TEST_F(SharedDialogs, AssociationEditorIconAndBrowseUseTheSharedDialogs) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  UseAssociations();
  // Change Icon...: the editor in its 18 x 16 mode, two red cells, Done.
  // Browse...: the file dialog, the program typed. Then an extension and OK.
  Script(std::string("wait 0.3\nclick 247 297\nwait 0.3\n") + kPaintTwoRedCells +
         Snap("wired_assoc_icon_editor") + kIconDone +
         "click 347 151\nwait 0.3\ntype tool.exe\nwait 0.2\n" + Snap("wired_assoc_browse") +
         "key Enter\nwait 0.3\nclick 305 225\ntype txt\nclick 358 225\nwait 0.2\n" +
         Snap("wired_assoc_filled") + "click 157 336\nwait 0.3\n");
  EditAssoc("", 0);
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  ASSERT_EQ(g_assoc.record_count, 1);
  Result<ItemRecord> record = ReadAssocRecord(1);
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(RecordText(record.value, assoc_field::kTitle).substr(0, 4), "Tool");
  EXPECT_EQ(RecordText(record.value, assoc_field::kProgram).substr(0, 8), "tool.exe");
  // The record's icon block: the top-left two pixels red (planes 2 only),
  // the third white.
  IconPixels pixels;
  pixels.height = 16;
  ASSERT_TRUE(PixelsOfBinaryIcon(record.value.icon, pixels));
  EXPECT_EQ(pixels.At(1, 1), 4);
  EXPECT_EQ(pixels.At(2, 1), 4);
  EXPECT_EQ(pixels.At(3, 1), 15);
}

TEST_F(SharedDialogs, AssociationEditorIconStartsFromTheStoredBlock) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  UseAssociations();
  // An association whose block is all green.
  IconPixels green;
  green.height = 16;
  FillPixels(green, 2);
  const int16_t id = NewAssocId();
  ASSERT_EQ(AddExtension("txt", id), DosError::kNone);
  ASSERT_EQ(SaveAssocForm({"Green", "tool.exe", ProgramPath(""), ""}, 0, id, BinaryIconOf(green)),
            "");
  const ItemRecord buffer_before = g_item_buffer.record;
  // Change Icon...: the grid shows the green block; Abort keeps it.
  Script(std::string("wait 0.3\nclick 247 297\nwait 0.3\n") + Snap("wired_assoc_icon_stored") +
         "click 365 301\nwait 0.3\nkey Enter\nwait 0.3\nclick 157 336\nwait 0.3\n");
  EditAssoc("", id);
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  const std::string shot = std::string(ORVANE_SNAP_OUT) + "/wired_assoc_icon_stored.png";
  ASSERT_TRUE(fs::exists(shot));
  Result<ItemRecord> record = ReadAssocRecord(1);
  ASSERT_TRUE(record.ok());
  IconPixels pixels;
  pixels.height = 16;
  ASSERT_TRUE(PixelsOfBinaryIcon(record.value.icon, pixels));
  EXPECT_EQ(pixels.At(1, 1), 2);
  EXPECT_EQ(pixels.At(18, 16), 2);
  EXPECT_EQ(g_item_buffer.record.icon, buffer_before.icon);
}

TEST_F(SharedDialogs, AssociationListTakesProgramsFromTheStartMenuUntilTheChooserCloses) {
  UseMenus(
      {{"0", {"Editor,c:,cd \\prog,tool.exe %1,c4,,,,, 1 ,", "Viewer,tool.exe,,,c2,,,,, 1 ,"}}});
  UseAssociations();
  // "From the Start Menu...": the chooser; Editor opens in the association
  // editor, which is saved with an extension; the chooser stays open for
  // Viewer, which is cancelled; Cancel closes the chooser, Close the list.
  Script(std::string("wait 0.3\nclick 174 266\nwait 0.3\n") + Snap("wired_assoc_chooser") +
         "click 150 132\nwait 0.1\nkey Enter\nwait 0.3\n" + Snap("wired_assoc_from_menu") +
         "click 305 225\ntype doc\nclick 358 225\nclick 157 336\nwait 0.3\n" +
         "click 150 148\nwait 0.1\nkey Enter\nwait 0.3\n" + Snap("wired_assoc_second_program") +
         "key Esc\nwait 0.3\n" + "key Esc\nwait 0.3\n" + Snap("wired_assoc_list_after") +
         "key Esc\nwait 0.3\n");
  ShowAssocList();
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  ASSERT_EQ(g_assoc.record_count, 1);
  AssocMatch match = FindAssocByExtension(AssocExtensionOf("notes.doc"));
  EXPECT_EQ(match.record, 1);
  EXPECT_EQ(match.title, "Editor");
}

TEST_F(SharedDialogs, FontDialogDirectoryChoosesWithTheFileDialog) {
  UseMenus({{"0", {"Editor,run,,,c15,,,,, 1 ,"}}});
  fs::create_directories(root_ / "fonts");
  fs::copy_file(prog_ / "ORVANE.OVF", root_ / "fonts" / "OTHER.OVF");
  // Directory...: the file dialog in its Change Dir mode; the directory is
  // typed and taken with OK; the list then shows its font.
  Script("wait 0.3\nclick 384 105\nwait 0.3\n" +
         std::string("type C:\nwait 0.2\ntype fonts\\\nwait 0.2\n") +
         Snap("wired_font_change_dir") + "key Enter\nwait 0.3\n" + Snap("wired_font_directory") +
         "key Esc\nwait 0.3\n");
  EXPECT_EQ(ChangeFontDialog("", 1), "");
  EXPECT_TRUE(SameIgnoringCase(g_font_dialog.directory, "C:\\fonts\\")) << g_font_dialog.directory;
}

}  // namespace
