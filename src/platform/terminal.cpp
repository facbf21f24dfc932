// The terminal back end (stand-in until the real one lands).
#include "platform/terminal.h"

bool terminalOpen() { return false; }
void terminalRaw(bool) {}
void terminalEnterScreen() {}
void terminalLeaveScreen() {}
bool terminalOnScreen() { return false; }
void terminalWrite(const char*, size_t) {}
bool terminalSize(uint32_t*, uint32_t*) { return false; }
void terminalFlush() {}
void terminalEncodeDiff(const Cell*, const Cell*, uint32_t, uint32_t, uint32_t, uint32_t, bool,
                        std::string&) {}
uint32_t terminalPeekKey() { return 0; }
uint32_t terminalReadKey() { return 0x1B; }
bool terminalWaitKey() { return true; }
uint32_t terminalTakeEvents() { return 0; }
void terminalInvalidate() {}
void terminalWriteNormal(const char*, size_t) {}
