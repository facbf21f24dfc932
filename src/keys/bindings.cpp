// Key bindings (stand-in: the reader returns key codes unchanged until the store lands).
#include "keys/bindings.h"

#include "console/keyboard.h"
#include "console/render.h"
#include "core/codes.h"

Binding bindingTable[kBindingSlots];
uint32_t bindingCount = 0;
bool quoteNext = false;

void buildDefaultBindings() { bindingTable[0] = Binding{TableEnd, 0, nullptr}; }

uint32_t readBoundCommand() {
    while (!peekKey()) {
        idleRefresh();
        if (waitForKey()) break;
    }
    drawStatusLine();
    uint32_t k = readKey();
    if (k == KeyEsc) return Abort;
    if (k == KeyEnter) return NewLine;
    return k >= 0x100 ? uint32_t(KeyNotBound) : k;
}

uint32_t readSequenceRest(Binding*) { return KeyNotBound; }
Binding* findBinding(uint32_t) { return nullptr; }
Binding* findSubBinding(Binding*, uint32_t) { return nullptr; }
void sortBindings() {}
bool bindSequence(const uint32_t*, int, uint32_t) { return false; }
void showPrefixPrompt(uint32_t, const Binding*) {}
void resetBindings() {
    bindingCount = 0;
    quoteNext = false;
    bindingTable[0] = Binding{TableEnd, 0, nullptr};
}
