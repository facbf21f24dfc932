// Keyboard input over the platform's key queue.
#include "console/keyboard.h"

#include "config/settings.h"
#include "platform/input.h"
#include "platform/system.h"
#include "windows/layout.h"

uint32_t shiftState = 0;

uint32_t readKeyRaw() {
    uint32_t raw = inputRead();
    // 0xE0 marks the grey keys of enhanced keyboards; they are their keypad twins.
    if ((raw & 0xFF) == 0xE0) raw &= ~0xFFu;
    return raw;
}

uint32_t readKey() {
    uint32_t raw = readKeyRaw();
    uint32_t flags = raw & RawPasted;
    raw &= 0xFFFF;
    return ((raw & 0xFF) ? (raw & 0xFF) : raw) | flags;
}

uint32_t peekKey() {
    uint32_t raw = inputPeek();
    if ((raw & 0xFF) == 0xE0) raw &= ~0xFFu;
    return raw;
}

bool waitForKey() {
    if (inputWait()) return true;
    handleConsoleEvents(inputTakeEvents());
    return false;
}

void beep() {
    if (settings.sound) platformBell();
}

void tone(uint32_t, uint32_t) {}
void setTypematic(int) {}

void resetKeyboard() { shiftState = 0; }
