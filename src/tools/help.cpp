// Help viewer (stand-in until it lands).
#include "tools/help.h"

#include "console/prompt.h"
#include "core/codes.h"
#include "core/state.h"

bool showHelp(Window*) { return true; }

int helpToggle(Window* w) {
    // While a block is marked (DispTextOnly) the viewer needs the message line and real colours;
    // the marking's flags are back afterwards.
    bool marking = displayFlags & DispTextOnly;
    DisplayScope viewer(0, marking ? uint32_t(DispTextOnly | DispMsgLock) : 0u);
    if (!showHelp(w)) reportOutOfMemory();
    return ResultDone;
}
