// OVSHELL: the shell program.
#include "assoc/editor.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "shell/quickbuttons.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterFileManager();
  RegisterQuickButtons();
  g_fm_hooks.association_chooser = &ShowAssocList;
  g_assoc_editor_hooks.confirm_removal = [] { return g_config.settings[kConfirmRemoveAssoc] == 1; };
  StartShell(CommandTail(argc, argv));
}
