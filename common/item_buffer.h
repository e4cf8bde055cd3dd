#pragma once
// The item record buffer: one ItemRecord shared for the whole run. It carries
// a record between a list store and its caller, and a binary icon (its icon
// field) between the icon editor, the icon files and their callers.

#include "common/item_record.h"

struct ItemBufferState {
  ItemRecord record;
};
extern ItemBufferState g_item_buffer;

// Empties the buffer: a zero icon field, blank text fields, key and mark 0.
void ClearItemBuffer();
