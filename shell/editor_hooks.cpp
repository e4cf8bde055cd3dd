// Connecting the editors to the shell.

#include "shell/editor_hooks.h"

#include "assoc/editor.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "shell/quickbuttons.h"
#include "shell/startmenu.h"

bool ReadMenuProgram(const std::string& reference, MenuProgram& item) {
  // The last character is the position and the rest is the menu name, so "TOOLSC" asks for
  // position 2 of menu "TOOLS".
  if (reference.size() < 2) return false;
  const std::string name = reference.substr(0, reference.size() - 1);
  const int position = reference.back() - 'A';
  if (!IsMenuName(name) || position < 0 || position >= kMenuSlotCount) return false;
  Result<TextReader> file = OpenTextFile(MenuFileName(name));
  if (!file.ok()) return false;
  int at = 0;
  while (!AtEnd(file.value)) {
    const std::string line = ReadLine(file.value);
    // Lines of blanks alone are passed over before the count goes up, so a gap in the file does
    // not shift the positions.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (at++ != position) continue;
    const MenuItem entry = ParseMenuLine(line);
    // The search ends here even when the entry is unusable; item is still untouched at this point.
    if (entry.title.empty() || IsGroupItem(entry)) return false;
    item.title = entry.title;
    item.commands = {entry.commands[0], entry.commands[1], entry.commands[2]};
    item.icon = entry.icon;
    return true;
  }
  return false;
}

void RegisterEditorHooks() {
  RegisterQuickButtons();
  // The setting is looked up at each question, so a later change counts without registering again.
  g_assoc_editor_hooks.confirm_removal = [] { return g_config.settings[kConfirmRemoveAssoc] == 1; };
  g_assoc_editor_hooks.read_menu_program = &ReadMenuProgram;
}
