#pragma once
// Connects the editors to the shell: the quick-access buttons to the
// desktop, and the association editor to the settings and the Start-menu
// files.

#include <string>

struct MenuProgram;

// Reads the Start-menu item of a reference (a menu name and the letter of
// the item's position, "A" for the first) from the menu file in the work
// directory, without touching the loaded-menu table. False when the file or
// the item is not there, or the item is a group.
bool ReadMenuProgram(const std::string& reference, MenuProgram& item);

// The quick-access buttons as the desktop's hook; the association editor's
// removal question follows setting 14 and it reads Start-menu items.
void RegisterEditorHooks();
