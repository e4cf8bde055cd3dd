/*
 * Runs the desktop on a test screen and checks what it draws, which regions it sets up and what it
 * does with codes and keys. The windows it would open are replaced by hooks that write into one
 * shared record, so a test reads the outcome from that record, from screen pixels and from the
 * region table. A test usually calls ShowDesktop first, then feeds DispatchDesktopEvent or ends
 * the turn with FinishDesktopTurn. Configuration, events, overlays and hooks are process-wide
 * globals, so the fixture has to reset them before a test builds anything on them.
 */
#include "shell/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/launch.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "toolkit/events.h"
#include "toolkit/frames.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

namespace {

// What the replaced windows were asked to do.
struct Calls {
  // One entry per hook call, in call order. Tests mostly compare the whole vector, so an extra
  // call fails them just as a missing one does.
  std::vector<std::string> log;
  std::vector<std::string> popup_items;
  // The -1 values cannot be mistaken for a real position: they show that no popup menu was opened.
  int popup_x = -1, popup_y = -1;
  // Zero-based index of the item the popup hook will report as chosen; -1 stands for a menu closed
  // without a choice.
  int popup_answer = -1;
  bool password_answer = false;
  int passwords_asked = 0;
};
// At namespace scope because the hook lambdas capture nothing and still have to reach it.
Calls calls;

void Log(const std::string& entry) {
  calls.log.push_back(entry);
}

class Desktop : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Puts every answer back to its default as well, so a password counts as refused until a test
    // says otherwise.
    calls = Calls{};
    UseFixture("default");
    for (const char* name : {"ORVANE.OVF", "ORVNARR.OVF", "pointer.dat", "orvane2.drw"})
      fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, prog_ / name,
                    fs::copy_options::overwrite_existing);
    // A fatal failure here ends SetUp early, and the test body is then not run against a
    // half-prepared desktop.
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    // These modules keep their state in globals, which would otherwise carry over from one test to
    // the next in the same process.
    ResetEventState();
    ResetFramesState();
    ResetOverlaysState();
    ResetToolkitState();
    ResetDesktopState();
    ResetLaunchState();
    ConnectToolkit();
    LoadStartFont();
    SetGraphicsMode();
    // Comes before the assignments below, which it would otherwise undo.
    ResetDesktopHooks();
    DesktopHooks& h = g_desktop_hooks;
    // The button number that arrives here counts from 0, so code 3 is logged as "quick 2",
    // followed by the mouse button.
    h.quick_button = [](int button, int mouse) {
      Log("quick " + std::to_string(button) + " " + std::to_string(mouse));
    };
    h.open_file_manager = [](const std::string& start) { Log("file manager '" + start + "'"); };
    h.options_dialog = [] { Log("options"); };
    h.date_time_dialog = [] { Log("date and time"); };
    h.colour_dialog = [](int role) { Log("colour " + std::to_string(role)); };
    h.start_menu = [](std::string_view name, int x, int y) {
      Log("start menu " + std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
      return 0;
    };
    h.help = [](const std::string& topic, int x, int y) {
      Log("help " + topic + " " + std::to_string(x) + "," + std::to_string(y));
    };
    // Counts the question even when the answer is no, so that "not asked" and "asked and refused"
    // can be told apart.
    h.ask_system_password = [] {
      ++calls.passwords_asked;
      return calls.password_answer;
    };
    // Records items and position outside the log, which leaves the log to show just what the
    // chosen item led to.
    h.popup_menu = [](const std::vector<std::string>& items, int x, int y) {
      calls.popup_items = items;
      calls.popup_x = x;
      calls.popup_y = y;
      return calls.popup_answer;
    };
    h.message = [](const std::string& text) { Log("message " + text); };
    h.end_program = [] { Log("end"); };
  }

  void TearDown() override {
    ResetDesktopHooks();
    ShellTest::TearDown();
  }

  // The setting has to be stored before the regions are built, since it decides whether the Quick
  // Start regions exist at all. The logo is drawn last because it lies on the task bar that
  // DrawDesktop paints.
  void ShowDesktop(int show_quick_start) {
    g_config.settings[kShowQuickStart] = show_quick_start;
    BuildDesktopRegions();
    DrawDesktop();
    DrawStillLogo();
  }

  // Dispatches a key as the loop would see it when nothing consumed it.
  void DispatchKey(const std::string& key) {
    // The key is noted first because the dispatch takes it from the desktop's state; code 0 says
    // that no region was hit, which leaves the decision to the key.
    NoteDesktopKey(key);
    DispatchDesktopEvent(0);
  }
};

TEST_F(Desktop, LayoutWithQuickStartHasEveryElementInItsColours) {
  ShowDesktop(1);
  const int border = RoleColour(role::kObjectBorder);
  // Single pixels, chosen next to edges where it matters: at y 262 the shadow colour is expected
  // at x 448 but plain background at x 197, which shows that the shadow is shifted to the right of
  // the window.
  struct Probe {
    int x, y, colour;
    const char* what;
  } probes[] = {
      {300, 10, RoleColour(role::kTitleBarBgrd), "title bar"},
      {50, 0, border, "title bar frame (covered by Quit at x 50)"},
      {320, 300, RoleColour(role::kMainBackground), "background"},
      {71, 451, RoleColour(role::kStatusBarBgrd) + 8, "task bar light line start"},
      {569, 451, RoleColour(role::kStatusBarBgrd) + 8, "task bar light line end"},
      {420, 470, RoleColour(role::kStatusBarBgrd), "task bar"},
      {300, 80, RoleColour(role::kTitleBarBgrd), "Quick Start title bar"},
      {300, 120, RoleColour(role::kWindowBgrd), "Quick Start body between rows"},
      {448, 262, RoleColour(role::kWindowShadow), "Quick Start shadow"},
      {197, 262, RoleColour(role::kMainBackground), "left of the shadow"},
      {205, 100, RoleColour(role::kButtonBgrd), "quick-access button 1"},
      {205, 235, RoleColour(role::kButtonBgrd), "File Manager button"},
      {276, 459, 14, "logo ring"},
      {253, 469, 6, "logo ring's near end"},
      {254, 471, 0, "logo shadow"},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(ReadPixel(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
  EXPECT_EQ(g_overlay.regions[desktop_region::kQuickTitle].label, "Quick Start");
  // The bold title: the second drawing one pixel right adds pixels.
  int title_pixels = 0;
  // The box is 105 by 15 pixels, and each pixel in the title's text colour adds 1 to the count.
  for (int x = 55; x < 160; ++x)
    for (int y = 3; y <= 17; ++y)
      title_pixels += ReadPixel(x, y) == RoleColour(role::kTitleBarText);
  EXPECT_GT(title_pixels, 60);
}

TEST_F(Desktop, WithoutQuickStartItsPlaceIsBackgroundAndItsRegionsDoNotExist) {
  ShowDesktop(0);
  // The same points show title bar, body, shadow and button 1 in the layout test above, so
  // background here means that none of them was drawn.
  for (auto [x, y] : {std::pair{300, 80}, {300, 120}, {448, 262}, {205, 100}})
    EXPECT_EQ(ReadPixel(x, y), RoleColour(role::kMainBackground)) << x << "," << y;
  // A right edge of 0 marks a region that was not set up. The loop relies on the Quick Start
  // regions being numbered without a gap from the first button to the shadow.
  for (int n = desktop_region::kFirstQuickButton; n <= desktop_region::kQuickShadow; ++n)
    EXPECT_EQ(g_overlay.regions[size_t(n)].x2, 0) << "region " << n;
  EXPECT_FALSE(g_desktop.quick_start_shown);
}

TEST_F(Desktop, RegionsCarryTheirCodesAndKeys) {
  g_config.settings[kShowQuickStart] = 1;
  BuildDesktopRegions();
  // Region keys are two characters long. A plain key is padded with a space, as in "1 ", and an
  // extended key is a zero byte followed by its code. The explicit length 2 is needed because a
  // string made from the bare literal would end at the zero byte.
  struct Expect {
    int region, code;
    std::string key;
  } table[] = {
      {desktop_region::kQuit, 27, "\x1b "},
      {desktop_region::kHelp, 72, std::string("\0;", 2)},
      {desktop_region::kStart, 6, std::string(" \0", 2)},
      {desktop_region::kOptions, 24, std::string("\0\x18", 2)},
      {QuickButtonRegion(1), 1, "1 "},
      {QuickButtonRegion(5), 5, "5 "},
      {desktop_region::kFileManager, 10, std::string("\0!", 2)},
  };
  for (const Expect& e : table) {
    const HitRegion& r = g_overlay.regions[size_t(e.region)];
    EXPECT_EQ(r.code, e.code) << "region " << e.region;
    EXPECT_EQ(std::string(r.key.data(), 2), e.key) << "region " << e.region;
  }
  const HitRegion& button5 = g_overlay.regions[size_t(QuickButtonRegion(5))];
  EXPECT_EQ(button5.y1, 205);
  EXPECT_EQ(button5.y2, 225);
  // Button 2 is the right mouse button: these two regions answer to a right click with their
  // menus.
  EXPECT_EQ(g_overlay.regions[desktop_region::kBackground].button, 2);
  EXPECT_EQ(g_overlay.regions[desktop_region::kTaskBar].button, 2);
}

TEST_F(Desktop, ADamagedStartPictureLeavesTheButtonItsName) {
  BuildDesktopRegions();
  // With the picture file whole, the label carries the picture's name instead of a text, and the
  // state is 1. Both must change once the file is damaged.
  EXPECT_EQ(g_overlay.regions[desktop_region::kStart].label, "IDRAWFILE=orvane2.drw");
  EXPECT_EQ(g_overlay.regions[desktop_region::kStart].state, 1);

  const std::string whole = ReadHostFile(prog_ / "orvane2.drw");
  // Half the file is left, so it can still be found and opened but ends too early.
  WriteHostFile(prog_ / "orvane2.drw", whole.substr(0, whole.size() / 2));
  ShowDesktop(1);
  const HitRegion& start = g_overlay.regions[desktop_region::kStart];
  EXPECT_EQ(start.label, "Start");
  EXPECT_EQ(start.state, 0);
  // The label alone would not prove that the name reached the screen, so pixels in the text colour
  // are counted inside the button.
  int ink = 0;
  for (int x = 2; x < 68; ++x)
    for (int y = 452; y < 478; ++y)
      ink += ReadPixel(x, y) == RoleColour(role::kButtonText);
  EXPECT_GT(ink, 20);
}

TEST_F(Desktop, LogoPictureDrawsTheArtPixelForPixelFromItsBottomLeft) {
  // Colour 7 serves as "nothing drawn here" in the counts below. That works only as long as the
  // art itself has no pixel of colour 7.
  FillBox(0, 0, 639, 479, 7);
  // Sets the pen to the picture's bottom left corner, so the 44 x 12 art covers x 100 to 143 and y
  // 189 to 200.
  Draw("bm100,200");
  Draw(LogoPictureText());
  Draw("bm300,200");
  Draw(LogoShadowText());
  int coloured = 0, shadow = 0, mismatched = 0;
  for (int y = 189; y <= 200; ++y) {
    for (int x = 100; x < 144; ++x) {
      // The shadow was drawn 200 pixels further right, so x + 200 is the same place in the art.
      const int picture = ReadPixel(x, y), dark = ReadPixel(x + 200, y);
      coloured += picture != 7;
      shadow += dark == 0;
      // Every pixel of the picture has a black pixel in the shadow, and no other.
      mismatched += (picture != 7) != (dark == 0);
    }
  }
  EXPECT_EQ(coloured, 242);  // the pixels of the art that are not transparent
  EXPECT_EQ(shadow, coloured);
  EXPECT_EQ(mismatched, 0);
  // Nothing outside the 44 x 12 picture.
  for (int x = 95; x < 150; ++x) {
    // The rows just above and just below the picture; the two checks after the loop take the
    // columns just left and right of it.
    EXPECT_EQ(ReadPixel(x, 188), 7);
    EXPECT_EQ(ReadPixel(x, 201), 7);
  }
  EXPECT_EQ(ReadPixel(99, 195), 7);
  EXPECT_EQ(ReadPixel(144, 195), 7);
}

TEST_F(Desktop, AnimatedLogoComesToRestAtTwoSixtyOnACleanTaskBar) {
  ShowDesktop(1);
  // Rub out the still logo first, as a fresh desktop has none.
  FillBox(71, 452, 569, 478, RoleColour(role::kStatusBarBgrd));
  AnimateLogo();
  const int bar = RoleColour(role::kStatusBarBgrd);
  int stray = 0;
  for (int y = 452; y <= 478; ++y) {
    for (int x = 71; x <= 569; ++x) {
      // Leaves out the box in which the logo comes to rest. Anything else on the bar that is not
      // in the bar's colour was left there by an earlier step of the animation.
      if (x >= 260 && x <= 386 && y >= 456 && y <= 472) continue;
      stray += ReadPixel(x, y) != bar;
    }
  }
  EXPECT_EQ(stray, 0);
  // The picture at x 260 + 15: the ring's far side at (300, 459).
  EXPECT_EQ(ReadPixel(300, 459), 14);
}

TEST_F(Desktop, DispatchOfCodesAndKeys) {
  ShowDesktop(0);
  // A code other than 0 names the region that was hit; with code 0 the key decides. Digit 2 gives
  // "quick 1 1", as if clicked with the left button. Alt with a digit counts as the right button:
  // Alt+1 is 120, so 121 gives index 1 and "quick 1 2".
  struct Case {
    int code;
    std::string key;
    int mouse_button;
    std::string expected;
  } cases[] = {
      {72, "", 1, "help General Help 60,100"},
      {24, "", 1, "options"},
      {6, "", 1, "start menu 0 0,449"},
      {3, "", 1, "quick 2 1"},
      {5, "", 2, "quick 4 2"},
      {0, "2", 1, "quick 1 1"},
      {0, std::string("\0", 1) + char(121), 1, "quick 1 2"},
      {0, std::string("\0", 1) + char(124), 1, "quick 4 2"},
      {10, "", 1, "file manager ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    calls.log.clear();
    g_events.event_buttons = c.mouse_button;
    if (c.key.empty()) {
      // Removes the key noted by an earlier case, so that the code alone decides.
      NoteDesktopKey("");
      DispatchDesktopEvent(c.code);
    } else {
      DispatchKey(c.key);
    }
    EXPECT_EQ(calls.log, std::vector<std::string>{c.expected});
  }
  // Keys that are neither digits 1-5 nor Alt with them do nothing.
  for (const std::string& key : {std::string("6"), std::string("0"), std::string("\0A", 2)}) {
    calls.log.clear();
    DispatchKey(key);
    EXPECT_TRUE(calls.log.empty()) << key;
  }
}

TEST_F(Desktop, AltDigitPutsThePointerInsideTheButtonRow) {
  ShowDesktop(1);
  DispatchKey(std::string("\0", 1) + char(122));  // Alt+3
  const MouseState m = ReadMouse();
  // Quick-access buttons are 20 pixels high, as button 5 shows with y 205 to 225, so 10 below the
  // top is the middle of the row.
  EXPECT_EQ(m.x, 212);
  EXPECT_EQ(m.y, QuickButtonTop(3) + 10);
  EXPECT_EQ(calls.log, std::vector<std::string>{"quick 2 2"});
}

TEST_F(Desktop, TabOpensTheColourRoleMenuAtItsFixedPlace) {
  ShowDesktop(1);
  // The pointer is put far away from the menu's fixed place, to show that Tab takes no notice of
  // it.
  g_events.event_x = 500;
  g_events.event_y = 30;
  // Item index and role number are the same: the 26 items stand for roles 0 to 25, and choosing
  // item 10 opens the colour dialog for role 10.
  calls.popup_answer = role::kMainBackground;
  g_settings.colours[role::kMainBackground] = 5;  // what the dialog would choose
  DispatchKey("\t");
  EXPECT_EQ(calls.popup_x, 100);
  EXPECT_EQ(calls.popup_y, 400);
  // Has to stop the test on failure, since front() and back() on an empty vector are undefined.
  ASSERT_EQ(calls.popup_items.size(), 26u);
  EXPECT_EQ(calls.popup_items.front(), "Title Bar Bgrd");
  EXPECT_EQ(calls.popup_items.back(), "Status Bar Bgrd");
  EXPECT_EQ(calls.log, std::vector<std::string>{"colour 10"});
  // The background follows its role at the next poll.
  PollEvent(3);
  EXPECT_EQ(ReadPixel(320, 300), 5);
  // A right click on the background opens the menu at the pointer.
  calls.popup_answer = -1;
  calls.log.clear();
  // The Tab from above is still noted as the last key. Without it the code counts as a click, and
  // the menu opens at the event's position.
  g_desktop.last_key.clear();
  DispatchDesktopEvent(desktop_code::kBackground);
  EXPECT_EQ(calls.popup_x, 500);
  EXPECT_EQ(calls.popup_y, 30);
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(Desktop, TaskBarMenuOffersDateAndColour) {
  ShowDesktop(1);
  // Item 1 leads to role 25, the last entry of the colour role menu, which is the task bar's
  // background.
  for (auto [answer, expected] : {std::pair{0, "date and time"}, {1, "colour 25"}}) {
    calls.log.clear();
    calls.popup_answer = answer;
    DispatchDesktopEvent(desktop_code::kTaskBar);
    EXPECT_EQ(calls.popup_items, (std::vector<std::string>{"Set Date/Time...", "Change Color..."}));
    EXPECT_EQ(calls.log, std::vector<std::string>{expected});
  }
}

TEST_F(Desktop, PasswordRulesForQuitAndTheFileManager) {
  ShowDesktop(0);
  // Both files are read before anything is dispatched, so that a refused quit can be shown to have
  // left them as they were.
  const std::string ini = ReadHostFile(prog_ / "orvane.ini");
  const std::string graphics = ReadHostFile(prog_ / "graphics.ini");
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectQuit] = 1;
  g_config.settings[kProtectPrograms] = 1;
  g_settings.colours[0] = 9;  // a quit would write it out

  // With the answer no, both requests ask once, and then nothing may follow: no window, no end, no
  // written file, and the menu file in the work directory stays.
  calls.password_answer = false;
  DispatchDesktopEvent(desktop_code::kQuit);
  DispatchDesktopEvent(desktop_code::kFileManager);
  EXPECT_EQ(calls.passwords_asked, 2);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini"), graphics);
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini);
  EXPECT_TRUE(fs::exists(temp_ / "0.ovm"));

  calls.password_answer = true;
  // The File Manager goes first because the quit that follows clears the work directory's menu
  // file.
  DispatchDesktopEvent(desktop_code::kFileManager);
  DispatchDesktopEvent(desktop_code::kQuit);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"file manager ''", "end"}));
  // Four empty lines take 8 characters, " 9 " takes 3 and its line end 2, which makes 13: the
  // changed colour 0 is in the fifth line.
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini").substr(0, 13), "\r\n\r\n\r\n\r\n 9 \r\n");
  EXPECT_FALSE(fs::exists(temp_ / "0.ovm"));

  // Without protection nothing is asked.
  calls.passwords_asked = 0;
  // The program protection is still on here. It has no effect once the general password setting is
  // off.
  g_config.settings[kPasswordProtection] = 0;
  DispatchDesktopEvent(desktop_code::kFileManager);
  EXPECT_EQ(calls.passwords_asked, 0);
}

TEST_F(Desktop, FileManagerRequestsAfterTheDispatch) {
  ShowDesktop(0);
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  // The three ways in which a turn can end with the File Manager opening: a resume in mode 2, a
  // start request and a shortcut's path. Of these the start request alone asks for the password.
  struct Case {
    int resume_mode;
    bool requested;
    std::string shortcut;
    bool password;
    std::vector<std::string> expected;
    int asked;
  } cases[] = {
      // A return to the File Manager opens it without asking again.
      {2, false, "", false, {"file manager ''"}, 0},
      // Starting in the File Manager asks the password its button asks.
      {0, true, "", false, {}, 1},
      {0, true, "", true, {"file manager ''"}, 1},
      // A FileMan shortcut's start path.
      {0, false, "C:\\TOOLS\\*.*", false, {"file manager 'C:\\TOOLS\\*.*'"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortcut + std::to_string(c.resume_mode) + std::to_string(c.requested));
    calls.log.clear();
    calls.passwords_asked = 0;
    calls.password_answer = c.password;
    g_config.resume_mode = c.resume_mode;
    g_desktop.file_manager_requested = c.requested;
    g_launch.file_manager_start = c.shortcut;
    FinishDesktopTurn();
    EXPECT_EQ(calls.log, c.expected);
    EXPECT_EQ(calls.passwords_asked, c.asked);
    // All three requests are used up by the turn even if the password was refused, so the next
    // turn does not ask again.
    EXPECT_EQ(g_config.resume_mode, 0);
    EXPECT_FALSE(g_desktop.file_manager_requested);
    EXPECT_TRUE(g_launch.file_manager_start.empty());
  }
}

// A return to the File Manager: the File Manager opens while the resume mode
// is still 2 and finds its saved window set; a return to the desktop takes
// the set up at once. Either way its files do not outlive the turn.
TEST_F(Desktop, TheRestartSetIsLeftForAResumingFileManager) {
  struct Seen {
    int resume_mode = -1;
    bool set_saved = false;
  };
  // Static, so that the lambda below can use it without a capture; for the same reason it is
  // cleared by hand in each round.
  static Seen seen;
  g_desktop_hooks.open_file_manager = [](const std::string&) {
    seen.resume_mode = g_config.resume_mode;
    seen.set_saved = SavedOverlayExists("PAGE2DSK");
  };
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    seen = Seen{};
    // A mark in the set that is about to be saved. It must be gone at the end, when the desktop's
    // own regions are in place.
    g_overlay.regions[20].label = "window before the restart";
    ASSERT_EQ(MouseOverlay("PAGE2DSK", 1), DosError::kNone);
    ResetOverlaysState();  // a new run: no slot holds the set, only its files
    g_config.restore_region_set = "PAGE2DSK";
    g_config.resume_mode = mode;
    ShowDesktop(1);
    // In mode 1 building the desktop has already used up the saved files; in mode 2 they still
    // wait for the File Manager.
    EXPECT_EQ(SavedOverlayExists("PAGE2DSK"), mode == 2);
    FinishDesktopTurn();
    if (mode == 2) {
      EXPECT_EQ(seen.resume_mode, 2);
      EXPECT_TRUE(seen.set_saved);
      EXPECT_EQ(g_config.resume_mode, 0);
    }
    EXPECT_FALSE(SavedOverlayExists("PAGE2DSK"));
    EXPECT_TRUE(g_config.restore_region_set.empty());
    EXPECT_EQ(g_overlay.regions[desktop_region::kQuickTitle].label, "Quick Start");
    EXPECT_TRUE(g_overlay.regions[20].label.empty());
  }
}

TEST_F(Desktop, TurningQuickStartOnShowsTheWindowWithoutARestart) {
  ShowDesktop(0);
  EXPECT_EQ(ReadPixel(300, 80), RoleColour(role::kMainBackground));
  g_config.settings[kShowQuickStart] = 1;
  // The changed setting takes effect at the end of the turn: the regions are rebuilt and the
  // screen is painted, including the logo, which the repainted task bar would otherwise hide.
  FinishDesktopTurn();
  EXPECT_TRUE(g_desktop.quick_start_shown);
  EXPECT_EQ(ReadPixel(300, 80), RoleColour(role::kTitleBarBgrd));
  EXPECT_EQ(ReadPixel(276, 459), 14);
  g_config.settings[kShowQuickStart] = 0;
  FinishDesktopTurn();
  EXPECT_EQ(ReadPixel(300, 80), RoleColour(role::kMainBackground));
}

TEST_F(Desktop, UnexpectedErrorIsShownAndTheDesktopRebuilt) {
  ShowDesktop(1);
  // Saves a region set as an open dialog would, so that the recovery has something to throw away.
  ASSERT_EQ(MouseOverlay("SOMEDLG", 1), DosError::kNone);
  ClearOverlay();
  FillBox(0, 0, 639, 479, 4);  // a window half drawn when the error came
  RaiseUnexpectedError(DosError::kDeviceIo);
  RaiseUnexpectedError(DosError::kDiskFull);  // the first one counts
  FinishDesktopTurn();
  // 57 belongs to the first error, kDeviceIo. The later kDiskFull must not replace it or add a
  // second message.
  EXPECT_EQ(calls.log, std::vector<std::string>{"message Unexpected error #57, aborting."});
  EXPECT_FALSE(UnexpectedErrorPending());
  EXPECT_FALSE(SavedOverlayExists("SOMEDLG"));
  EXPECT_EQ(g_overlay.regions[desktop_region::kQuickTitle].label, "Quick Start");
  EXPECT_EQ(ReadPixel(320, 300), RoleColour(role::kMainBackground));
  EXPECT_EQ(ReadPixel(276, 459), 14);
  EXPECT_TRUE(g_events.clock_and_saver);
}

TEST_F(Desktop, TheToolkitsRepaintBringsBackTitleAndLogo) {
  ShowDesktop(1);
  // Nothing has been painted over yet, so there is nothing to repaint and the result is false.
  EXPECT_FALSE(RepaintDesktopIfTouched());
  // A redraw of everything paints the task bar over the logo.
  g_events.redraw_all = true;
  // The toolkit paints its regions again but knows nothing of the logo, which lies on top of one
  // of them.
  PollEvent(3);
  EXPECT_NE(ReadPixel(276, 459), 14);
  EXPECT_TRUE(RepaintDesktopIfTouched());
  EXPECT_EQ(ReadPixel(276, 459), 14);
  // A colour change marks the title bar for redraw.
  g_settings.colours[role::kTitleBarBgrd] = 4;
  MarkKindForRedraw(kind::kTitleBar);
  EXPECT_TRUE(RepaintDesktopIfTouched());
  EXPECT_EQ(ReadPixel(300, 10), 4);
  EXPECT_EQ(ReadPixel(276, 459), 14);
}

TEST_F(Desktop, AReturnFromAProgramDeletesTheBatchFileAndShowsTheLogoAtOnce) {
  g_config.settings[kShowQuickStart] = 1;
  // A batch file left in the program directory is how the start recognises a return from a
  // launched program: it is then not a fresh start, and the logo appears without its animation.
  WriteHostFile(prog_ / "ovheltmp.bat", "@echo off\r\n");
  StartDesktop();
  EXPECT_FALSE(g_desktop.fresh_start);
  EXPECT_TRUE(g_desktop.logo_drawn);
  EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
  EXPECT_EQ(ReadPixel(276, 459), 14);
  EXPECT_TRUE(g_events.clock_and_saver);
  EXPECT_FALSE(g_desktop.file_manager_requested);
}

}  // namespace
