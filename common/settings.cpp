/*
 * Holds the settings object of a run, resets it and looks up role colours.
 */
#include "common/settings.h"

SharedSettings g_settings;

void ResetSharedSettings() {
  g_settings = SharedSettings{};
}

int RoleColour(int role_number) {
  if (role_number < 0 || role_number >= kColourRoleCount) return 0;
  return g_settings.colours[static_cast<size_t>(role_number)] & 15;
}
