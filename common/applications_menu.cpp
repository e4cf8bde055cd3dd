// The "Applications" group of the Start menu from the desktop entries.
#include "common/applications_menu.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// Caps the items of one menu and so the letters that name submenus: positions 0 to 20 become 'A'
// to 'U'. The root menu, the category list and the split of a long category all keep to it.
constexpr size_t kMenuSlots = 21;

// Accepts both line endings. Blank lines stay as empty strings, but a final line break adds no
// extra entry.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Title(std::string name) {
  // A line break or other control character would end the menu line.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  // Commas separate the fields of a menu line, so none may stay in a title: "Foo, Bar" becomes
  // "Foo Bar", and any other comma turns into a blank.
  for (size_t at = name.find(", "); at != std::string::npos; at = name.find(", "))
    name.erase(at, 1);
  std::replace(name.begin(), name.end(), ',', ' ');
  // A leading "[" would make the line read as a section header. The title can end up empty here,
  // and ApplicationsMenus then skips the program.
  while (!name.empty() && (name.front() == '[' || name.front() == ' '))
    name.erase(name.begin());
  return name;
}

// An item value: in double quotes when it holds a comma; "" when no item
// can hold it.
bool ItemValue(const std::string& value, std::string& out) {
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  if (value.find(',') == std::string::npos) {
    out = value;
    return true;
  }
  // A value with both a comma and a double quote cannot be quoted, so it is refused and out stays
  // unchanged.
  if (value.find('"') != std::string::npos) return false;
  out = "\"" + value + "\"";
  return true;
}

// Has the same field layout as a program line: the number after the ninth comma is 0 for a submenu
// and 1 for a program.
std::string GroupLine(const std::string& title) {
  return title + ",,,,,,,,, 0 ,";
}

char Initial(const std::string& name) {
  const char c = name.empty() ? '?' : name.front();
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace

std::string CategoryTitle(const std::string& category) {
  static const std::map<std::string, std::string> kTitles = {
      {"AudioVideo", "Multimedia"}, {"Development", "Development"},
      {"Education", "Education"},   {"Game", "Games"},
      {"Graphics", "Graphics"},     {"Network", "Internet"},
      {"Office", "Office"},         {"Science", "Science"},
      {"Settings", "Settings"},     {"System", "System Tools"},
      {"Utility", "Accessories"}};
  const auto it = kTitles.find(category);
  return it == kTitles.end() ? "Other" : it->second;
}

std::string ApplicationsGroupLine() {
  return GroupLine(kApplicationsGroupTitle);
}

// Returns the group's own menu first, then each category menu followed directly by its parts.
// Names grow by one letter per level: group "C" gives "CA", "CB" and, for a split category, "CAA",
// "CAB". The result is empty when no program is usable.
std::vector<MenuSection> ApplicationsMenus(const std::string& group,
                                           const std::vector<DesktopApplication>& apps,
                                           const std::string& icon) {
  // Items by category title, in name order (apps come sorted by name).
  std::map<std::string, std::vector<std::string>> items;
  // Runs parallel to items, so one index finds both a program's line and its bare title for the
  // range labels.
  std::map<std::string, std::vector<std::string>> names;
  for (const DesktopApplication& app : apps) {
    const std::string title = Title(app.name);
    std::string command;
    if (title.empty() || !ItemValue(app.command, command)) continue;
    const std::string category = CategoryTitle(app.category);
    items[category].push_back(title + "," + command + ",,," + icon + ",,,,, 1 ,");
    names[category].push_back(title);
  }
  std::vector<MenuSection> menus;
  if (items.empty()) return menus;
  menus.push_back(MenuSection{group, {}});
  std::vector<MenuSection> below;
  size_t category_index = 0;
  for (const auto& [category, entries] : items) {
    if (category_index == kMenuSlots) break;
    const std::string menu = group + char('A' + category_index++);
    menus.front().lines.push_back(GroupLine(category));
    MenuSection section{menu, {}};
    if (entries.size() <= kMenuSlots) {
      section.lines = entries;
      below.push_back(section);
      continue;
    }
    const std::vector<std::string>& titles = names.at(category);
    std::vector<MenuSection> parts;
    // With 50 entries the parts cover 0-20, 21-41 and 42-49, each labelled with the initials of
    // its first and last title. At most 21 parts are made, so entries beyond 441 are left out.
    for (size_t first = 0, part = 0; first < entries.size() && part < kMenuSlots;
         first += kMenuSlots, ++part) {
      const size_t last = std::min(entries.size(), first + kMenuSlots) - 1;
      section.lines.push_back(
          GroupLine(std::string(1, Initial(titles[first])) + " - " + Initial(titles[last])));
      parts.push_back(MenuSection{menu + char('A' + part),
                                  std::vector<std::string>(entries.begin() + long(first),
                                                           entries.begin() + long(last) + 1)});
    }
    below.push_back(section);
    below.insert(below.end(), parts.begin(), parts.end());
  }
  menus.insert(menus.end(), below.begin(), below.end());
  return menus;
}

// Returns the text unchanged when "[0]" is absent, there are fewer than three lines, the root menu
// is full or already has the group, or no program is usable.
std::string AddApplicationsGroup(const std::string& config_text,
                                 const std::vector<DesktopApplication>& apps) {
  const std::vector<std::string> lines = SplitLines(config_text);
  // One CRLF anywhere makes every line of the result end in CRLF.
  const std::string eol = config_text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const auto root = std::find(lines.begin(), lines.end(), "[0]");
  if (root == lines.end() || lines.size() < 3) return config_text;
  auto root_end = root + 1;
  size_t root_count = 0;
  for (; root_end != lines.end() && (root_end->empty() || root_end->front() != '['); ++root_end) {
    if (root_end->empty()) continue;
    ++root_count;
    // The 13 characters include the comma, so a longer title such as "Applications2" does not
    // match.
    if (root_end->compare(0, 13, "Applications,") == 0) return config_text;
  }
  if (root_count >= kMenuSlots) return config_text;
  // The letter is the position the new item will take: with two root items the menu is "C". This
  // holds only because the item is inserted after the last one.
  const std::vector<MenuSection> menus =
      ApplicationsMenus(std::string(1, char('A' + root_count)), apps, lines[2]);
  if (menus.empty()) return config_text;

  std::vector<std::string> out(lines.begin(), root_end);
  // The group goes after the last item of the root menu.
  auto insert_at = out.end();
  // Steps back over trailing blank lines but stops just below "[0]", so an empty root menu works
  // too.
  while (insert_at != out.begin() + (root - lines.begin()) + 1 && (insert_at - 1)->empty())
    --insert_at;
  out.insert(insert_at, ApplicationsGroupLine());
  for (const MenuSection& menu : menus) {
    out.push_back("[" + menu.name + "]");
    out.insert(out.end(), menu.lines.begin(), menu.lines.end());
  }
  out.insert(out.end(), root_end, lines.end());
  std::string text;
  for (const std::string& line : out)
    text += line + eol;
  return text;
}
