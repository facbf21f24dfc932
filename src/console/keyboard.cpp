// Keyboard input over the platform's key queue.
#include "console/keyboard.h"

#include "core/codes.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/system.h"

uint32_t shiftState = 0;

// Console events that came while a prompt, a pick list or a reader holding the message row
// (DispMsgLock, a key sequence) had the screen: it keeps the layout and the grid it drew, and
// they are applied when the last prompt returns or at the first wait after the row was given back.
namespace {
int eventHolds = 0;
uint32_t heldEvents = 0;

bool eventsHeld() { return eventHolds > 0 || (displayFlags & DispMsgLock); }

uint32_t takeHeldEvents() {
    uint32_t events = heldEvents;
    heldEvents = 0;
    return events;
}
}  // namespace

// 0xE0 with a scan code marks the grey keys of enhanced keyboards: they are their keypad twins.
// A character 0xE0 without one (typed or pasted text) stays a character.
static uint32_t greyKeysAsKeypad(uint32_t raw) {
    if ((raw & 0xFF) == 0xE0 && (raw & 0xFF00)) raw &= ~0xFFu;
    return raw;
}

static uint32_t lastRaw = 0;

uint32_t readKeyRaw() { return lastRaw = greyKeysAsKeypad(inputRead()); }
uint32_t lastKeyRead() { return lastRaw; }

uint32_t readKey() {
    uint32_t raw = readKeyRaw();
    uint32_t flags = raw & CodePasted;
    raw &= 0xFFFF;
    return ((raw & 0xFF) ? (raw & 0xFF) : raw) | flags;
}

uint32_t peekKey() {
    return greyKeysAsKeypad(inputPeek());
}

bool waitForKey(uint32_t* events) {
    *events = 0;
    if (heldEvents && !eventsHeld()) {
        *events = takeHeldEvents();
        return false;
    }
    if (inputWait()) return true;
    uint32_t came = inputTakeEvents();
    if (eventsHeld()) {
        heldEvents |= came & EventResize;
        // The grid still holds the prompt's picture: the terminal gets all of it again.
        if (came) displayInvalidate();
    } else {
        *events = came;
    }
    return false;
}

uint32_t holdConsoleEvents(bool hold) {
    if (hold) {
        eventHolds++;
        return 0;
    }
    if (eventHolds > 0 && --eventHolds == 0) return takeHeldEvents();
    return 0;
}

void beep() {
    if (settings.sound) platformBell();
}

void tone(uint32_t, uint32_t) {}
void setTypematic(int) {}

void resetKeyboard() {
    shiftState = 0;
    lastRaw = 0;
    eventHolds = 0;
    heldEvents = 0;
}
