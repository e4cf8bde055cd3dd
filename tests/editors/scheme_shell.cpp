// The shell for the scripted runs of the scheme editor: OVSHELL as it is,
// with the desktop's Options button opening the scheme editor directly, so
// that a run can reach the editor, and Quit then writes the configuration
// that the editor changed. Started by the start command through
// ORVANE_SHELL.
#include "assoc/editor.h"
#include "editors/addtomenu.h"
#include "editors/menuedit.h"
#include "editors/scheme.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/desktop.h"
#include "shell/editor_hooks.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterFileManager();
  RegisterEditorHooks();
  g_fm_hooks.association_chooser = &ShowAssocList;
  RegisterMenuEditor();
  RegisterAddToMenu();
  g_desktop_hooks.options_dialog = &EditScheme;
  StartShell(CommandTail(argc, argv));
}
