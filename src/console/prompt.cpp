// Messages and prompts (stand-ins write straight to the last row until prompts land).
#include "console/prompt.h"

#include "config/settings.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/state.h"
#include "platform/system.h"

void showMessage(const char* text) {
    if ((displayFlags & DispMsgLock) || (currentWindow && currentWindow == shellWindow)) return;
    putChars(0, lastRow, blankRow(), screenCols, settings.statusColour);
    putString(0, lastRow, text, settings.statusColour);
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

uint32_t readPromptKey() { return nextCommand ? nextCommand() : Abort; }
int askYesNo() { return 'N'; }

uint32_t editLine(uint32_t, uint32_t, char*, uint32_t, uint32_t, uint32_t, uint8_t) {
    return Abort;
}

uint32_t pickFromList(const void*, const char* const*, uint32_t, uint32_t, uint32_t) {
    return 0xFFFF;
}

void resetPrompt() {}
