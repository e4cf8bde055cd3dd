#include "assoc/store.h"

void ReserveAssocIndex() {}

DosError UpgradeAssocStore() {
  return DosError::kNone;
}
