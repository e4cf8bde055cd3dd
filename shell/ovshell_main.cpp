// OVSHELL: the shell program.
#include "assoc/editor.h"
#include "editors/addtomenu.h"
#include "editors/menuedit.h"
#include "editors/scheme.h"
#include "editors/shared_dialogs.h"
#include "fileman/options.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/editor_hooks.h"
#include "shell/options.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterFileManager();
  RegisterEditorHooks();
  g_fm_hooks.association_chooser = &ShowAssocList;
  RegisterMenuEditor();
  RegisterAddToMenu();
  RegisterSharedDialogs();
  RegisterOptionsDialogs();
  g_options_hooks.file_manager_options = &FileManagerOptions;
  g_options_hooks.scheme_editor = &EditScheme;
  StartShell(CommandTail(argc, argv));
}
