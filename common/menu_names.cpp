/*
 * Checks names by form alone; the section check passes the text between the brackets to the name
 * check.
 */
#include "common/menu_names.h"

#include <cctype>

bool IsGroupMenuName(std::string_view name) {
  if (name.empty() || name.size() > 4) return false;
  for (char c : name) {
    // toupper is undefined for negative char values.
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper < 'A' || upper > 'U') return false;
  }
  return true;
}

bool IsMenuSectionLine(std::string_view line) {
  return line.size() >= 3 && line.front() == '[' && line.back() == ']' &&
         IsGroupMenuName(line.substr(1, line.size() - 2));
}
