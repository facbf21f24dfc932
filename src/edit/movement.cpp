// Cursor movement (stand-in until the movement group lands).
#include "edit/movement.h"

bool scrollToggle = false;

void moveTo(Window*, LineNode*, int32_t, uint32_t) {}
void savePlace(Window*, int) {}
void gotoPlace(Window*, int) {}
int movementGroup(Window*, uint32_t) { return 7; }
void resetMovement() { scrollToggle = false; }
