#pragma once
// The five quick-access buttons of the Quick Start window: starting a
// button's program, and the button editor.
//
// A left click (or the button's digit) on a defined button starts its
// command lines through the restart batch file and ends the shell; the start
// command runs the batch file and starts the shell again, which reads its
// menus from "orvane.ini" afresh (no resume file). The batch file, written in
// the program directory (where the start command looks for it):
//   "@echo off" / "call " + command line 1 / 2 / 3 (each, even when empty) /
//   the program directory's drive / "cd " + its path / "orvane"
// A left click on an undefined button beeps and says how to set it up.
//
// A right click (or Alt with the digit) offers "Edit Button" and "Clear
// Button". The editor ("osmenucl", screen (120, 147)-(485, 348) kept as
// "osmenucl.tmp", the hit-region set as "osmnuclk") holds the caption in text
// field 0, command lines 1-3 in fields 1-3, the icon text in field 4
// and the password in field 8. The password field is masked: it opens with
// the placeholder "********" when the button has a password, and the typed
// characters never go into a region label. Left as the placeholder the
// stored value stays; emptied the password is removed; anything else is
// stored protected. Clearing a button keeps its password.
//
// What a button holds is written into "orvane.ini" items, so values that
// cannot be stored as items are refused with a message before anything
// changes: a caption with a comma, a double quote, a line break or a leading
// "["; command lines and the icon with a line break, a leading double quote,
// or both a comma and a double quote (a comma alone is written in quotes).

#include <string>
#include <string_view>
#include <vector>

#include "common/password.h"
#include "shell/config.h"
#include "shell/launch.h"

inline constexpr std::string_view kQuickButtonLayout = "osmenucl";
inline constexpr std::string_view kQuickButtonOverlay = "osmnuclk";
inline constexpr std::string_view kQuickButtonScreen = "osmenucl.tmp";
inline constexpr std::string_view kButtonPasswordPrompt = "Enter button's password.";
inline constexpr std::string_view kEditButtonHelpTopic = "Edit Button Item";
inline constexpr std::string_view kUndefinedButtonMessage =
    "Click with right mouse button to change properties.";

namespace quick_dialog {
inline constexpr int kX1 = 120, kY1 = 147, kX2 = 485, kY2 = 348;  // the screen area kept
inline constexpr int kCaptionField = 0, kCommandField1 = 1, kIconField = 4, kPasswordField = 8;
inline constexpr int kTitleRegion = 20;
inline constexpr int kOkCode = 13, kCancelCode = 27, kHelpCode = 59, kPasswordCode = 8;
// The helpers beside the fields: Browse... (command line 1), Icon... (the
// icon text) and From Start Menu... (all five from a menu entry).
inline constexpr int kBrowseCode = 60, kIconCode = 61, kFromMenuCode = 62;
inline constexpr int kBrowseX = 130, kBrowseY = 120;
inline constexpr int kHelpX = 230, kHelpY = 200;
}  // namespace quick_dialog

// What the editor shows and returns. The password field holds the typed
// text, or the placeholder when untouched.
struct QuickButtonForm {
  std::string caption, command1, command2, command3, icon;
  std::string password;
};

// The form for a button: its texts, and the placeholder when it has a
// password.
QuickButtonForm FormOfButton(const QuickButton& button);
// "" when the form can be stored, else the message that says why not.
std::string CheckButtonForm(const QuickButtonForm& form);
// Stores the form into the button by the password rule.
void ApplyButtonForm(const QuickButtonForm& form, QuickButton& button);

// The hooks for the windows the buttons use; each has a default from the
// toolkit. Tests replace them.
struct QuickButtonHooks {
  // The password prompt against a stored value: true when it was typed.
  bool (*ask_password)(const std::string& stored, const std::string& prompt) = nullptr;
  bool (*confirm)(const std::string& question) = nullptr;
  void (*message)(const std::string& text) = nullptr;
  // A pop-up menu at (x, y): the chosen item counted from 0, or -1.
  int (*popup_menu)(const std::vector<std::string>& items, int x, int y) = nullptr;
  // The button editor: true for OK, with the form changed.
  bool (*edit_dialog)(QuickButtonForm& form) = nullptr;
  // Ends the program after the hand-over was written (text mode, exit 0).
  void (*end_program)() = nullptr;
  // Browse...: the file dialog choosing a program; the DOS file name or "".
  std::string (*choose_program)(const std::string& current) = nullptr;
  // Icon...: the icon editor on the icon text; the new one, or ""
  // when it came back unchanged. Empty: the button says it is unavailable.
  std::string (*edit_icon)(const std::string& icon) = nullptr;
  // From Start Menu...: the Start-menu chooser on the programs; true when
  // one was chosen, with its title, command lines and icon in the form.
  bool (*take_menu_program)(QuickButtonForm& form) = nullptr;
};
extern QuickButtonHooks g_quick_hooks;
void ResetQuickButtonHooks();  // the toolkit defaults

// The desktop's hook: button 0-4, mouse button 1 (left) or 2 (right).
void QuickButtonAction(int button, int mouse_button);
// Makes QuickButtonAction the desktop's quick_button hook.
void RegisterQuickButtons();

// The batch file of a button started from the program directory (a DOS
// path, with or without the final "\").
RestartBatch QuickButtonBatch(const QuickButton& button, std::string_view program_directory);

// The button editor on the form: true for OK (the form then holds what was
// typed and passed CheckButtonForm), false for Esc or when the layout cannot
// be loaded. The screen and the hit-region set are as they were afterwards.
bool QuickButtonDialog(QuickButtonForm& form);
