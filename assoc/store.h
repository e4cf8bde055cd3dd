#pragma once
// The association store: "newassoc.dat" (522-byte records) and "ext.dat"
// (5-byte extension entries) in the program directory, and the index of both
// kept in memory.

#include "platform/dos_error.h"

// Sets up the empty association index for the run.
void ReserveAssocIndex();
// Converts an old "newassoc.dat" of 442-byte records to 522-byte records.
DosError UpgradeAssocStore();
