// Operating-system services: the parts every back end shares, and the rest through the back end
// in force.
#include "platform/system.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/signals.h"

namespace {
bool normalHeld = false;    // the normal screen is shown: its text goes into the grid too
uint32_t promptFrom = 0;    // the teletype's lines when the prompt began
uint32_t promptRows = 0;    // the prompt's rows above the field's
void (*endingHook)(int) = nullptr;
bool ending = false;        // the hook runs once, even should it read a key
}  // namespace

bool platformOpenConsole() { return backend().open(); }
void platformRawMode(bool raw) { backend().rawMode(raw); }
void platformLeaveScreen() { backend().leaveScreen(); }
bool platformFitConsole() { return backend().fitGrid(); }
bool platformSetConsoleRows(uint32_t rows) { return backend().setRows(rows); }

void platformMouseReporting(bool on) { backend().mouseReporting(on); }
void platformClipboard(const char* text, size_t n, bool last) { backend().clipboard(text, n, last); }

void platformHoldNormalScreen(bool hold) {
    normalHeld = hold;
    backend().holdNormalScreen(hold);
}

void platformPromptBegins() { promptFrom = displayTeletypeLines(); }

void platformPromptField(uint32_t col) {
    // The prompt starts on a line of its own: its first row is one line below where it began.
    uint32_t lines = displayTeletypeLines() - promptFrom;
    promptRows = lines > 0 ? lines - 1 : 0;
    backend().promptField(col, promptRows);
}

void platformPromptEnds(bool erase) {
    backend().promptEnds(erase);
    if (erase) displayTeletypeErase(promptRows);
}

bool platformOnEditorScreen() { return backend().onEditorScreen(); }

void platformWriteNormal(const char* text, size_t length) {
    if (normalHeld) displayTeletype(text, length, true);
    backend().writeNormal(text, length);
}

void platformWriteNormal(const char* text) { platformWriteNormal(text, std::strlen(text)); }

void platformWriteNormalName(const char* name) {
    size_t n = std::strlen(name);
    if (normalHeld) displayTeletype(name, n, false);
    backend().writeNormalName(name, n);
}

void platformBell() { backend().bell(); }
DateTime platformNow() { return backend().now(); }
uint64_t platformClockMs() { return backend().clockMs(); }
bool platformSuspend() { return backend().suspend(); }
bool platformConsoleTooSmall() { return backend().tooSmall(); }
int platformRunProgram(const char* const argv[]) { return backend().runProgram(argv); }
bool platformEndRequested() { return backend().endSignal() != 0; }

void platformRunEndingHook(int s) {
    if (ending) return;
    // Set before the call: a hook that reads a key can come back here through platformActOnEnd,
    // and must not start itself again. The early return skips only the hook; platformActOnEnd
    // still goes on to end the process.
    ending = true;
    if (endingHook) endingHook(s);
}

void platformActOnEnd() {
    if (int s = backend().endSignal()) {
        platformRunEndingHook(s);
        backend().endBySignal(s);
    }
}

void setEndingHook(void (*hook)(int signal)) { endingHook = hook; }
void setCrashHook(void (*hook)(int signal)) { signalsSetCrashHook(hook); }
void platformWriteCrashText(const char* text) { backend().writeCrashText(text); }

const char* platformSignalName(int signal) {
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "a signal";
    }
}

void resetSystem() {
    normalHeld = false;
    // Lets the ending hook run again for a later end. The hook itself stays installed.
    ending = false;
    promptFrom = promptRows = 0;
}

void platformExit(int code) {
    backend().exit(code);
    std::exit(code);   // (the back end's exit does not return)
}
