// Messages, prompts and the pick list (the input field and the pick list are stand-ins).
#include "console/prompt.h"

#include <cctype>

#include "config/settings.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/state.h"
#include "platform/system.h"

void showMessage(const char* text) {
    if ((displayFlags & DispMsgLock) || (currentWindow && currentWindow == shellWindow)) return;
    putChars(0, lastRow, blankRow(), screenCols, settings.statusColour);
    uint32_t n = 0;
    while (text[n] && n < screenCols) n++;
    putChars(0, lastRow, text, n, settings.statusColour);
    displayFlags |= DispStatusDirty;
}

void showError(const char* text) {
    beep();
    showMessage(text);
}

void showAborted() { showMessage("Command aborted"); }
void showPleaseWait() { showMessage("Please Wait..."); }

void reportOutOfMemory() {
    if (currentWindow && currentWindow != shellWindow) {
        showError("*** Not Enough Memory ***");
        return;
    }
    beep();
    platformWriteNormal("\r\n*** Not Enough Memory ***");
}

uint32_t readPromptKey() {
    displayFlags |= DispMsgLock | DispRawKey;
    uint32_t code = nextCommand();
    displayFlags &= ~(DispMsgLock | DispRawKey);
    return code;
}

int askYesNo() {
    for (;;) {
        uint32_t code = readPromptKey();
        if (code & CodePasted) continue;   // a paste never answers a question
        if (code < 0x100) {
            int c = std::toupper(int(code));
            if (c == 'Y' || c == 'N') return c;
        }
        beep();
    }
}

uint32_t editLine(uint32_t, uint32_t, char*, uint32_t, uint32_t, uint32_t, uint8_t) {
    return Abort;
}

uint32_t pickFromList(const void*, const char* const*, uint32_t, uint32_t, uint32_t) {
    return 0xFFFF;
}

void resetPrompt() {}
