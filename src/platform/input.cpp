// Key input: routes to the active back end.
#include "platform/input.h"

#include "platform/display.h"
#include "platform/terminal.h"

// The headless back end's side of the input contract (headless.cpp).
uint32_t headlessPeekKey();
uint32_t headlessReadKey();
bool headlessWaitKey();
uint32_t headlessTakeEvents();

uint32_t inputPeek() {
    switch (activeBackend) {
    case Backend::Terminal: return terminalPeekKey();
    case Backend::Headless: return headlessPeekKey();
    default: return 0;
    }
}

uint32_t inputRead() {
    switch (activeBackend) {
    case Backend::Terminal: return terminalReadKey();
    case Backend::Headless: return headlessReadKey();
    // With no back end the read returns ESC at once instead of blocking; 0 would mean that no key
    // is waiting.
    default: return 0x1B;
    }
}

bool inputWait() {
    // Flushed before blocking, so what was drawn so far is visible while the user decides;
    // inputRead does no flush here.
    displayFlush();
    switch (activeBackend) {
    case Backend::Terminal: return terminalWaitKey();
    case Backend::Headless: return headlessWaitKey();
    // Reports a key because inputRead, without a back end, has one to give at once.
    default: return true;
    }
}

uint32_t inputTakeEvents() {
    switch (activeBackend) {
    case Backend::Terminal: return terminalTakeEvents();
    case Backend::Headless: return headlessTakeEvents();
    default: return 0;
    }
}

void resetInput() {}
