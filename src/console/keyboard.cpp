// Keyboard input over the platform's key queue.
#include "console/keyboard.h"

#include "config/settings.h"
#include "core/state.h"
#include "platform/input.h"
#include "platform/system.h"
#include "windows/layout.h"

uint32_t shiftState = 0;

// Console events that came while a prompt or pick list held the screen (DispMsgLock): it keeps
// the layout it drew, and they are applied at the first wait after it returned.
static uint32_t heldEvents = 0;

// 0xE0 with a scan code marks the grey keys of enhanced keyboards: they are their keypad twins.
// A character 0xE0 without one (typed or pasted text) stays a character.
static uint32_t greyKeysAsKeypad(uint32_t raw) {
    if ((raw & 0xFF) == 0xE0 && (raw & 0xFF00)) raw &= ~0xFFu;
    return raw;
}

uint32_t readKeyRaw() { return greyKeysAsKeypad(inputRead()); }

uint32_t readKey() {
    uint32_t raw = readKeyRaw();
    uint32_t flags = raw & RawPasted;
    raw &= 0xFFFF;
    return ((raw & 0xFF) ? (raw & 0xFF) : raw) | flags;
}

uint32_t peekKey() {
    return greyKeysAsKeypad(inputPeek());
}

bool waitForKey() {
    if (heldEvents && !(displayFlags & DispMsgLock)) {
        uint32_t events = heldEvents;
        heldEvents = 0;
        handleConsoleEvents(events);
        return false;
    }
    if (inputWait()) return true;
    uint32_t events = inputTakeEvents();
    if (displayFlags & DispMsgLock) {
        heldEvents |= events & EventResize;
        // The grid still holds the prompt's picture: a terminal that came back gets it again.
        if (events & EventRepaint) handleConsoleEvents(EventRepaint);
    } else {
        handleConsoleEvents(events);
    }
    return false;
}

void beep() {
    if (settings.sound) platformBell();
}

void tone(uint32_t, uint32_t) {}
void setTypematic(int) {}

void resetKeyboard() {
    shiftState = 0;
    heldEvents = 0;
}
