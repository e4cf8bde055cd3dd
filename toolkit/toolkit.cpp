#include "toolkit/toolkit.h"

#include <string>

#include "toolkit/colours.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/fontdialog.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/textfield.h"

ToolkitState g_toolkit;

namespace {

// Mode -k of the event loop reaches the saved overlays through this.
void MarkKindInSavedOverlays(int kind_number) {
  MouseOverlay(std::to_string(kind_number), 6);
}

// A list store failure the list box has no message for.
void TrapListError(DosError error) {
  RaiseUnexpectedError(error);
}

}  // namespace

void ResetToolkitState() {
  g_toolkit = ToolkitState{};
}

void StartToolkit() {
  RegisterMsgboxHooks();
  RegisterDropDownHooks();  // after the message box: it uses its arrow slot
  RegisterMenuHooks();
  RegisterTextFieldHooks();
  RegisterListBoxHooks();
  RegisterColourHooks();  // after the message box: it sets its colour dialog
  RegisterFontDialogHooks();
  SetListErrorTrap(&TrapListError);
  g_event_hooks.mark_saved_overlays = &MarkKindInSavedOverlays;
  g_toolkit.started = true;
}

void RaiseUnexpectedError(int number) {
  if (number == 0 || g_toolkit.unexpected_error != 0) return;
  g_toolkit.unexpected_error = number;
}

void RaiseUnexpectedError(DosError error) {
  RaiseUnexpectedError(static_cast<int>(error));
}

bool UnexpectedErrorPending() {
  return g_toolkit.unexpected_error != 0;
}

int TakeUnexpectedError() {
  const int number = g_toolkit.unexpected_error;
  g_toolkit.unexpected_error = 0;
  return number;
}
