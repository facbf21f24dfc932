// Key input: through the back end in force.
#include "platform/input.h"

#include "platform/backend.h"
#include "platform/display.h"

uint32_t inputPeek() { return backend().peekKey(); }
uint32_t inputRead() { return backend().readKey(); }

bool inputWait() {
    displayFlush();
    return backend().waitKey();
}

uint32_t inputTakeEvents() { return backend().takeEvents(); }

void resetInput() {}
