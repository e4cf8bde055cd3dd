/*
 * Defines the shared item record and empties it by assigning defaults.
 */
#include "common/item_buffer.h"

ItemBufferState g_item_buffer;

void ClearItemBuffer() {
  g_item_buffer = ItemBufferState{};
}
