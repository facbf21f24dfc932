// Keyboard input over the platform's key queue.
#include "console/keyboard.h"

#include "core/codes.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/input.h"
#include "platform/system.h"

// 0xE0 with a scan code marks the grey keys of enhanced keyboards: they are their keypad twins.
// A character 0xE0 without one (typed or pasted text) stays a character.
static uint32_t greyKeysAsKeypad(uint32_t raw) {
    if ((raw & 0xFF) == 0xE0 && (raw & 0xFF00) && !isCharCode(raw) && !isMouseCode(raw)) raw &= ~0xFFu;
    return raw;
}

uint32_t readKeyRaw() { return greyKeysAsKeypad(inputRead()); }

uint32_t readKey() {
    uint32_t raw = readKeyRaw();
    if (isCharCode(raw) || isMouseCode(raw)) return raw;   // a character of UTF-8 text, a report
    uint32_t flags = raw & CodePasted;
    raw &= 0xFFFF;
    return ((raw & 0xFF) ? (raw & 0xFF) : raw) | flags;
}

uint32_t peekKey() {
    return greyKeysAsKeypad(inputPeek());
}

bool waitForKey(uint32_t* events) {
    *events = 0;
    if (inputWait()) return true;
    *events = inputTakeEvents();
    return false;
}

void beep() {
    if (settings.sound) platformBell();
}

void tone(uint32_t, uint32_t) {}
void setTypematic(int) {}

void resetKeyboard() {}
