#include "toolkit/regions.h"

Overlay g_overlay;

void ClearOverlay() {
  g_overlay = Overlay{};
}
