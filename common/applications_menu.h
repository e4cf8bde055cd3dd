#pragma once
// The Start-menu group "Applications", made from the desktop's own
// applications (platform/xdg.h) into the text of an "orvane.ini".
//
// The group is the next free entry of the root menu; inside it one group a
// main category ("Accessories", "Development", "Games", "Graphics",
// "Internet", "Multimedia", "Office", ... and "Other"), in name order, each
// holding its applications by name as items of the kind "DOS program"
// (graphical programs open their own window while the shell waits). A
// category with more entries than a menu holds (21) is split into
// sub-groups of 21 named after their first and last entries' initials
// ("A - F"). Titles lose commas (", " becomes a blank) and a leading "["; an entry whose command
// could not be stored as an item is left out. The user's own groups and
// items are never changed.

#include <string>
#include <vector>

#include "platform/xdg.h"

inline constexpr const char* kApplicationsGroupTitle = "Applications";

// One menu of the group: its menu name ("H", "HA", "HAB") and its item
// lines in the menu-file format.
struct MenuSection {
  std::string name;
  std::vector<std::string> lines;
};

// The group's menus, the group's own first (named `group`), then each
// category and its parts; none when there are no applications. `icon` is
// the items' icon.
std::vector<MenuSection> ApplicationsMenus(const std::string& group,
                                           const std::vector<DesktopApplication>& apps,
                                           const std::string& icon);
// The root menu's line of the group.
std::string ApplicationsGroupLine();

// The configuration text with the group added, or unchanged when the root
// menu is full, already has an "Applications" group, or there are no
// applications.
std::string AddApplicationsGroup(const std::string& config_text,
                                 const std::vector<DesktopApplication>& apps);
// The display name of a main category ("" for none: "Other").
std::string CategoryTitle(const std::string& category);
