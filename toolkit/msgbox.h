#pragma once
// Buttons, scroll-bar arrow buttons and check boxes (region kinds 1, 5 and
// 11), and the message box: the system's one way of telling the user
// something or asking a yes/no question.
//
// Button (kind 1): state 0 a text button showing its label, state 1 an icon
// button showing the icon text in its label. The value is the label's offset
// from x1; 0 means "not yet computed" and is replaced at the first drawing by
// floor((x2 - x1 - w) / 2), w the label's width in the button font.
//
// Arrow button (kind 5): the value names its scroll-bar region; an arrow whose
// y2 lies above the bar's y2 points up, any other down.
//
// Check box (kind 11): value 1 checked, 0 not; a state other than 0 shows it
// greyed (it still toggles). An x2 of 0 becomes x1 + w + 5 at the first
// drawing, w the label's width.
//
// The event loop draws these kinds through the drawers registered here, and
// redraws buttons and arrows pressed or raised through its draw_pressed hook.
// Its release steps (kind 1 redraws raised, kind 5 steps the scroll bar,
// kind 11 toggles and redraws) need nothing more from this module.

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "toolkit/regions.h"

// Drawing texts of the arrow glyphs; the desktop sets them up at start-up.
inline constexpr std::string_view kUpArrowText = "br6bu3u5g2r2nur4h3d6ru4";
inline constexpr std::string_view kDownArrowText = "a2bd11bl14br6bu3u5g2r2nur4h3d6ru4a0";

// Message box kinds.
inline constexpr int kQuestionBox = 1;  // "Yes" (Enter) / "No" (Esc)
inline constexpr int kMessageKind = 2;  // "OK" (Enter); any kind but 1 behaves so

// Where the message box lies for a given text width: the box, its buttons and
// its shadow.
struct MessageBoxGeometry {
  int width = 0;  // w of the box: the wider line, at least 215, plus 20
  int left = 0, right = 0;
  int button_x1[2] = {0, 0};  // one or two buttons, each 100 pixels wide
  int buttons = 1;
};

// Draws the drop-down list's arrow pressed or raised (the drop-down module
// registers it; it decides itself whether the arrow accepts the buttons).
using DropDownArrowDrawer = void (*)(int region, int buttons, bool pressed);
// The colour settings dialog on a role (an argument above 0) or on the role of
// region -argument.
using ColourDialog = void (*)(int argument);

struct MsgboxState {
  std::string up_arrow{kUpArrowText};
  std::string down_arrow{kDownArrowText};
  bool open = false;  // a message box is on the screen
  DropDownArrowDrawer dropdown_arrow = nullptr;
  ColourDialog colour_dialog = nullptr;
};
extern MsgboxState g_msgbox;
// Back to the start: default arrows, no box open, no hooks.
void ResetMsgboxState();

// Registers the drawers of kinds 1, 5 and 11 with the frames module and the
// pressed/raised hook with the event loop. Called once at start-up (and again
// after the event hooks were replaced as a whole).
void RegisterMsgboxHooks();
void SetArrowTexts(std::string_view up, std::string_view down);
void SetDropDownArrowDrawer(DropDownArrowDrawer drawer);
// The dialog the message box opens for "Change Color..."; without one the
// event loop's colour hook gets the role.
void SetMessageBoxColourDialog(ColourDialog dialog);

// A button body on the rectangle (also the arrow of a drop-down list).
void DrawButtonBody(int x1, int y1, int x2, int y2, bool pressed);
// Draws region n of the current overlay as its kind says (1, 5 or 11);
// `pressed` draws buttons and arrows in their pressed look with the press
// offset. The first drawing (from the event loop) is DrawButtonRegion(n).
void DrawButtonRegion(int region);
void DrawButtonPressed(int region, bool pressed);
void DrawCheckBoxRegion(int region);

// The geometry for the wider line's width.
MessageBoxGeometry MessageBoxLayout(int text_width, bool question);
// Splits a message text at its first "||".
void SplitMessageText(std::string_view text, std::string& line1, std::string& line2);

// What a small window keeps of what lies beneath it: the overlay saved under
// a name and the covered screen rectangle saved under a file name, through the
// overlay and screen stores, each with a copy in memory for when the work
// directory cannot take it (the window then still closes cleanly).
struct KeptOverlay {
  std::string name;
  bool saved = false;
  Overlay overlay{};
};
struct KeptScreenArea {
  std::string name;
  bool saved = false;
  int x1 = 0, y1 = 0;
  ImageBlock image;
};
KeptOverlay KeepOverlay(std::string_view name);
void PutBackOverlay(const KeptOverlay& kept);
KeptScreenArea KeepScreenArea(std::string_view name, int x1, int y1, int x2, int y2);
void PutBackScreenArea(const KeptScreenArea& kept);

// Shows the message box and waits for the answer: 1 for OK or Yes, 0 for No,
// Esc, any other key, or when a box is already open (that beeps).
int MessageBox(std::string_view text, int kind);
