// The match a search found, shown in the block colour until the next key. Attributes only: the
// text, the cursor and every drawing rule stay as they are.
#pragma once
#include <cstdint>

// Paints `cells` cells of row from col in attr, remembering what they showed before.
void showMatchCells(uint32_t col, uint32_t row, uint32_t cells, uint8_t attr);
// Gives the cells back their colours, where nothing has drawn over them since; the key reader
// calls it for every key.
void endMatchCells();
void resetHighlight();
