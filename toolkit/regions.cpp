/*
 * Clears the shared current overlay and fills its region table one entry at a time.
 */
#include "toolkit/regions.h"

Overlay g_overlay;

void ClearOverlay() {
  g_overlay = Overlay{};
}

HitRegion& DefineRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action,
                        int region_kind) {
  HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
  // Resetting the whole entry first keeps the label, value or shortcut of an earlier region from
  // surviving.
  r = HitRegion{};
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.button = static_cast<int16_t>(button);
  r.code = static_cast<int16_t>(code);
  r.action = static_cast<int16_t>(action);
  r.kind = static_cast<int16_t>(region_kind);
  return r;
}
