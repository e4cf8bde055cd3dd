#pragma once
// Names of the Start-menu groups as "orvane.ini" keeps them: a group's menu
// name spells its path of positions from the root, one letter A-U a level,
// at most four levels below the root; its section line is the name between
// "[" and "]". The shell and the configuration converter both take only these
// lines as sections.

#include <string_view>

// "[" + one to four letters A-U + "]", either case.
bool IsMenuSectionLine(std::string_view line);
// One to four letters A-U, either case.
bool IsGroupMenuName(std::string_view name);
