// The colour roles and the "Change Colors" dialog over a headless display:
// the role a region stands for, the swatches and the stores, and the dialog
// driven by input scripts (pending colours, OK in role order, Cancel, the
// window beneath marked for redraw, a second opening refused).
#include "toolkit/colours.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

int g_changed_calls = 0;
void CountChanged() {
  ++g_changed_calls;
}

// The role drop-down's field lies at (190, 108)-(364, 126); its list of 8
// rows opens below it with the current item first (or the last 8 items).
int RoleRowY(int current_item, int wanted_item) {
  const long first = FirstVisibleItem(current_item, kColourRoleCount, 8);
  return 126 + 16 * int(wanted_item - first + 1) - 6;
}
// The colour list shows all 16 colours below its field (131-149).
int ColourRowY(int colour) {
  return 149 + 16 * (colour + 1) - 6;
}
constexpr const char* kOpenRoles = "click 357 117\nwait 0.2\n";
constexpr const char* kOpenColours = "click 357 140\nwait 0.2\n";
constexpr const char* kOk = "click 169 163\nwait 0.2\n";

std::string ChooseRole(int current_item, int role_number) {
  return std::string(kOpenRoles) + "click 250 " +
         std::to_string(RoleRowY(current_item, role_number + 1)) + "\nwait 0.2\n";
}
std::string ChooseColour(int colour) {
  return std::string(kOpenColours) + "click 250 " + std::to_string(ColourRowY(colour)) +
         "\nwait 0.2\n";
}

class ColourDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    ResetColoursState();
    StartToolkit();
    SetColourSettingsChangedHook(&CountChanged);
    g_changed_calls = 0;
    Result<std::string> dos = MakeProgramDirectory(
        "orvane_colours_test", {"ORVANE.OVF", "colorset.ovl", "color5.ico"}, temp_, "work");
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    WriteBlankPointerShapes(temp_);
    PollEvent(1);
  }
  void TearDown() override {
    SetColourSettingsChangedHook(nullptr);
    CloseDisplay();
    fs::remove_all(temp_);
  }
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }

  // A window beneath the dialog: a list box and a button, both drawn.
  void WindowBeneath() {
    ClearOverlay();
    DefineRegion(10, 400, 300, 500, 400, 1, 10, 1, kind::kListBox).redraw = 0;
    DefineRegion(11, 400, 420, 500, 440, 1, 11, 1, kind::kButton).redraw = 0;
  }

  fs::path temp_;
  std::string dir_;
};

TEST(ColourRoles, ARegionGivesTheRoleOfItsKind) {
  ResetToolkitForTest();
  struct Case {
    int region_kind;
    int expected_role;
  };
  const Case cases[] = {
      {kind::kButton, role::kButtonBgrd},       {kind::kArrowButton, role::kButtonBgrd},
      {kind::kDropDown, role::kTextInputBgrd},  {kind::kTextField, role::kTextInputBgrd},
      {kind::kCheckBox, role::kTextInputBgrd},  {kind::kScrollBar, role::kScrollbarBgrd},
      {kind::kTitleBar, role::kTitleBarBgrd},   {kind::kShadow, role::kWindowShadow},
      {kind::kLabel, role::kWindowText},        {kind::kWindowBackground, role::kWindowBgrd},
      {kind::kDecoration, role::kObjectBorder}, {kind::kMenuTitle, role::kMenuBgrd},
      {kind::kListBox, role::kListBoxBgrd},     {kind::kStatusBar, role::kStatusBarBgrd},
      {kind::kPlain, role::kWindowBgrd},        {23, role::kWindowBgrd},
  };
  for (const Case& c : cases) {
    ClearOverlay();
    DefineRegion(7, 0, 0, 10, 10, 1, 1, 1, c.region_kind);
    double argument = -7;
    EXPECT_EQ(SettleColourRole(argument), c.expected_role) << "kind " << c.region_kind;
    EXPECT_EQ(argument, c.expected_role) << "the argument takes the role";
  }
}

TEST(ColourRoles, ZeroIsRegionZeroAndPositiveNumbersAreRoles) {
  ResetToolkitForTest();
  DefineRegion(0, 0, 0, 10, 10, 1, 1, 1, kind::kListBox);
  double zero = 0;
  EXPECT_EQ(SettleColourRole(zero), role::kListBoxBgrd);
  double help = role::kHelpTextBgrd;
  EXPECT_EQ(SettleColourRole(help), role::kHelpTextBgrd);
  double beyond = 99;  // no such role: the last one
  EXPECT_EQ(SettleColourRole(beyond), kColourRoleCount - 1);
  double no_region = -77;  // no such region: a plain area
  EXPECT_EQ(SettleColourRole(no_region), role::kWindowBgrd);
}

TEST_F(ColourDialog, SwatchesAreTheInstalledOnesAndStoresAreWrittenWhole) {
  std::ifstream installed(temp_ / "color5.ico", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(installed)), {});
  const auto swatch = SwatchIcon(5);
  ASSERT_EQ(bytes.size(), swatch.size());
  EXPECT_TRUE(std::equal(swatch.begin(), swatch.end(), bytes.begin(),
                         [](uint8_t a, char b) { return a == uint8_t(b); }));

  // A store cut short is written anew; a whole one is kept as it is.
  std::ofstream(temp_ / "clrroles.dd", std::ios::binary) << "damaged";
  ASSERT_TRUE(EnsureColourStores());
  EXPECT_EQ(fs::file_size(temp_ / "clrroles.dd"), 28u * kItemRecordSize);
  EXPECT_EQ(fs::file_size(temp_ / "clrcolrs.dd"), 16u * kItemRecordSize);
  const auto stamp = fs::last_write_time(temp_ / "clrcolrs.dd");
  fs::last_write_time(temp_ / "clrcolrs.dd", stamp - std::chrono::hours(1));
  ASSERT_TRUE(EnsureColourStores());
  EXPECT_EQ(fs::last_write_time(temp_ / "clrcolrs.dd"), stamp - std::chrono::hours(1));
}

TEST_F(ColourDialog, AnotherRoleShowsItsStoredColourAndOkAppliesWhatWasChosen) {
  g_settings.colours[role::kListBoxBgrd] = 15;
  g_settings.colours[role::kListBoxForg] = 0;
  WindowBeneath();
  // On "List Box Forg": choose Red; look at "List Box Bgrd" (shows its own
  // White); back to "List Box Forg" (shows the stored Black, not the pending
  // Red); OK still applies Red.
  std::string text = "wait 0.2\n" + ChooseColour(4) + ChooseRole(4, role::kListBoxBgrd);
  text += "snap " + (temp_ / "other_role.png").string() + "\n";
  text += ChooseRole(3, role::kListBoxForg);
  text += "snap " + (temp_ / "back.png").string() + "\n";
  text += kOk;
  Script(text);
  ChangeColorsForRole(role::kListBoxForg);
  EXPECT_EQ(g_settings.colours[role::kListBoxForg], 4);
  EXPECT_EQ(g_settings.colours[role::kListBoxBgrd], 15);
  EXPECT_EQ(g_changed_calls, 1);
  EXPECT_FALSE(g_colours.in_use);
  // The list box beneath is drawn again; the button is not.
  EXPECT_EQ(g_overlay.regions[10].redraw, 1);
  EXPECT_EQ(g_overlay.regions[11].redraw, 0);
  for (const std::string& slot : g_overlays.slots)
    EXPECT_TRUE(slot.empty());
}

TEST_F(ColourDialog, TwoRolesChangedAreBothApplied) {
  g_settings.colours[role::kTitleBarBgrd] = 1;
  g_settings.colours[role::kTitleBarText] = 15;
  std::string text = "wait 0.2\n" + ChooseColour(2) + ChooseRole(1, role::kTitleBarText);
  text += ChooseColour(14);
  text += kOk;
  Script(text);
  double argument = -1;  // region 1 of the table is a title bar
  DefineRegion(1, 0, 0, 100, 20, 1, 0, 1, kind::kTitleBar);
  ChangeColorsDialog(argument);
  EXPECT_EQ(argument, role::kTitleBarBgrd);
  EXPECT_EQ(g_settings.colours[role::kTitleBarBgrd], 2);
  EXPECT_EQ(g_settings.colours[role::kTitleBarText], 14);
  EXPECT_EQ(g_overlay.regions[1].redraw, 1);
}

TEST_F(ColourDialog, CancelChangesNothingButCountsAsASettingsChange) {
  const auto before = g_settings.colours;
  WindowBeneath();
  const ImageBlock screen = CaptureBlock(0, 0, 639, 479);
  Script("wait 0.2\n" + ChooseColour(12) + "key Esc\nwait 0.2\n");
  ChangeColorsForRole(role::kListBoxBgrd);
  EXPECT_EQ(g_settings.colours, before);
  EXPECT_EQ(g_overlay.regions[10].redraw, 0);
  EXPECT_EQ(g_changed_calls, 1);
  EXPECT_EQ(CaptureBlock(0, 0, 639, 479), screen) << "the screen beneath is put back";
}

TEST_F(ColourDialog, ASecondOpeningIsRefusedWithAMessage) {
  g_colours.in_use = true;
  const auto before = g_settings.colours;
  Script("wait 0.2\nsnap " + (temp_ / "in_use.png").string() + "\nkey Enter\nwait 0.2\n");
  double argument = 2;
  ChangeColorsDialog(argument);
  EXPECT_TRUE(g_colours.in_use) << "the open dialog is not disturbed";
  EXPECT_EQ(g_settings.colours, before);
  EXPECT_EQ(g_changed_calls, 0);
  for (const std::string& slot : g_overlays.slots)
    EXPECT_TRUE(slot.empty()) << "nothing was saved for a second dialog";
}

TEST_F(ColourDialog, TheEventLoopsChangeColorOpensOnTheClickedRegion) {
  g_settings.colours[role::kListBoxBgrd] = 15;
  WindowBeneath();
  Script("wait 0.2\n" + ChooseColour(9) + kOk);
  ASSERT_NE(g_event_hooks.change_colour, nullptr);
  g_event_hooks.change_colour(-10);  // the list box
  EXPECT_EQ(g_settings.colours[role::kListBoxBgrd], 9);
}

TEST_F(ColourDialog, AMessageBoxOpensTheDialogOnItsBackground) {
  g_settings.colours[role::kDialogueBgrd] = 7;
  // Right click on the box, its one item "Change Color...", Cyan, OK; the
  // box is drawn again in the new colour and Enter closes it.
  Script("wait 0.2\nclick 320 260 right\nwait 0.3\nclick 360 250\nwait 0.3\n" + ChooseColour(3) +
         kOk + "wait 0.2\nkey Enter\nwait 0.2\n");
  EXPECT_EQ(MessageBox("Hello", kMessageKind), 1);
  EXPECT_EQ(g_settings.colours[role::kDialogueBgrd], 3);
  EXPECT_EQ(g_changed_calls, 1);
}

}  // namespace
