// Keyboard input over the platform's key queue.
#include "console/keyboard.h"

#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/system.h"
#include "windows/layout.h"

uint32_t shiftState = 0;

namespace {
// The prompts waiting for keys, outermost first.
struct PromptHook {
    PromptRedraw redraw;
    void* context;
};
constexpr int kPromptDepth = 8;
PromptHook prompts[kPromptDepth];
int promptDepth = 0;

// The message row a prompt or a key sequence holds, carried over a resize.
constexpr uint32_t kCarriedCells = 1024;
char carriedChars[kCarriedCells];
uint8_t carriedAttrs[kCarriedCells];

void applyConsoleEvents(uint32_t events) {
    bool carry = (events & EventResize) && (displayFlags & DispMsgLock) && currentWindow &&
                 currentWindow != shellWindow;
    uint32_t carried = 0;
    if (carry) {
        carried = screenCols < kCarriedCells ? screenCols : kCarriedCells;
        for (uint32_t c = 0; c < carried; c++)
            readCell(c, lastRow, reinterpret_cast<uint8_t*>(&carriedChars[c]), &carriedAttrs[c]);
    }
    handleConsoleEvents(events);
    if (!(events & EventResize) || (promptDepth == 0 && !carry)) return;
    if (currentWindow && currentWindow != shellWindow) {
        // The text under the prompt first, then the prompt's row, then the prompts themselves.
        redrawPendingWindows();
        if (carry) {
            uint32_t n = carried < screenCols ? carried : screenCols;
            for (uint32_t c = 0; c < n; c++) putChars(c, lastRow, &carriedChars[c], 1, carriedAttrs[c]);
        }
        for (int i = 0; i < promptDepth && i < kPromptDepth; i++)
            if (prompts[i].redraw) prompts[i].redraw(prompts[i].context);
    }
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
    uint32_t flags = raw & RawPasted;
    raw &= 0xFFFF;
    return ((raw & 0xFF) ? (raw & 0xFF) : raw) | flags;
}

uint32_t peekKey() {
    return greyKeysAsKeypad(inputPeek());
}

bool waitForKey() {
    if (inputWait()) return true;
    applyConsoleEvents(inputTakeEvents());
    return false;
}

void pushPromptRedraw(PromptRedraw redraw, void* context) {
    if (promptDepth < kPromptDepth) prompts[promptDepth] = PromptHook{redraw, context};
    promptDepth++;
}

void popPromptRedraw() {
    if (promptDepth > 0) promptDepth--;
}

void beep() {
    if (settings.sound) platformBell();
}

void tone(uint32_t, uint32_t) {}
void setTypematic(int) {}

void resetKeyboard() {
    shiftState = 0;
    lastRaw = 0;
    promptDepth = 0;
}
