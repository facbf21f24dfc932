// Operating-system services: route to the active back end.
#include "platform/system.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/display.h"
#include "platform/terminal.h"

// The headless back end's side (headless.cpp).
void headlessBell();
bool headlessFitGrid();
void headlessWriteNormal(const char* text, size_t n);
void headlessWriteNormalName(const char* name);
DateTime headlessNow();
int headlessRunProgram(const char* const argv[]);
int headlessEndSignal();
void headlessWriteCrashText(const char* text);
[[noreturn]] void headlessExit(int code);

namespace {
bool normalHeld = false;    // the normal screen is shown: its text goes into the grid too
uint32_t promptFrom = 0;    // the teletype's lines when the prompt began
uint32_t promptRows = 0;    // the prompt's rows above the field's
void (*endingHook)(int) = nullptr;
bool ending = false;        // the hook runs once, even should it read a key
}  // namespace

bool platformOpenConsole() {
    // A headless back end chosen beforehand is kept, and the terminal is not touched.
    if (activeBackend == Backend::Headless) return true;
    if (!terminalOpen()) return false;
    // Set only once terminalOpen has succeeded; after a failure the routing functions keep the
    // back end they had.
    activeBackend = Backend::Terminal;
    // The result of terminalSize is not checked, so 80 x 25 stands if it stores nothing. The grid
    // never goes below kMinCols by kMinRows, and on a smaller terminal it is larger than the
    // screen.
    uint32_t cols = 80, rows = 25;
    terminalSize(&cols, &rows);
    return displayResize(std::max(cols, kMinCols), std::max(rows, kMinRows));
}

void platformRawMode(bool raw) {
    if (activeBackend == Backend::Terminal) terminalRaw(raw);
}

void platformLeaveScreen() {
    if (activeBackend == Backend::Terminal) terminalLeaveScreen();
}

bool platformFitConsole() {
    if (activeBackend == Backend::Terminal) return terminalFitGrid();
    if (activeBackend == Backend::Headless) return headlessFitGrid();
    return true;
}

void platformHoldNormalScreen(bool hold) {
    // Recorded for every back end, since platformWriteNormal and platformWriteNormalName consult
    // it to decide whether the grid gets a copy of the text.
    normalHeld = hold;
    if (activeBackend == Backend::Terminal) terminalHoldNormalScreen(hold);
}

void platformPromptBegins() { promptFrom = displayTeletypeLines(); }

void platformPromptField(uint32_t col) {
    // The prompt starts on a line of its own: its first row is one line below where it began.
    uint32_t lines = displayTeletypeLines() - promptFrom;
    // With promptFrom at 10, a one-row prompt leaves the count at 11 and gives 0 rows above the
    // field; a two-row prompt leaves 12 and gives 1. Without the test, a prompt that added no line
    // would wrap the unsigned subtraction to a huge count.
    promptRows = lines > 0 ? lines - 1 : 0;
    if (activeBackend == Backend::Terminal) terminalPromptField(col, promptRows);
}

void platformPromptEnds(bool erase) {
    if (activeBackend == Backend::Terminal) terminalPromptEnds(erase);
    // Relies on promptRows from the last platformPromptField, so that call must come before an
    // erasing end.
    if (erase) displayTeletypeErase(promptRows);
}

bool platformOnEditorScreen() {
    return activeBackend == Backend::Terminal ? terminalOnScreen() : false;
}

void platformWriteNormal(const char* text, size_t length) {
    if (normalHeld) displayTeletype(text, length, true);
    switch (activeBackend) {
    case Backend::Terminal: terminalWriteNormal(text, length); break;
    case Backend::Headless: headlessWriteNormal(text, length); break;
    default: {
        // No console: the text goes where the user can still see it.
        int fd = isatty(1) ? 1 : 2;
        while (length > 0) {
            // write may take only part of the text: if 60 of 100 bytes go out, the loop goes on
            // with the remaining 40. An error or a zero result ends it and the rest is dropped.
            ssize_t n = write(fd, text, length);
            if (n <= 0) break;
            text += n;
            length -= size_t(n);
        }
    }
    }
}

void platformWriteNormal(const char* text) { platformWriteNormal(text, std::strlen(text)); }

void platformWriteNormalName(const char* name) {
    if (normalHeld) displayTeletype(name, std::strlen(name), false);
    switch (activeBackend) {
    case Backend::Terminal: terminalWriteNormalName(name, std::strlen(name)); break;
    case Backend::Headless: headlessWriteNormalName(name); break;
    default: platformWriteNormal(name);
    }
}

bool platformTerminalSize(uint32_t* cols, uint32_t* rows) {
    if (activeBackend == Backend::Terminal) return terminalSize(cols, rows);
    *cols = displayCols();
    *rows = displayRows();
    // The headless grid counts as a terminal of its own size. With no back end the grid's size is
    // still stored, but the result is false.
    return activeBackend == Backend::Headless;
}

void platformBell() {
    if (activeBackend == Backend::Terminal) terminalWrite("\a", 1);
    else if (activeBackend == Backend::Headless) headlessBell();
}

DateTime platformNow() {
    if (activeBackend == Backend::Headless) return headlessNow();
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024, month 1.
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int platformRunProgram(const char* const argv[]) {
    if (activeBackend == Backend::Headless) return headlessRunProgram(argv);
    if (activeBackend == Backend::Terminal) return terminalRunProgram(argv);
    return -1;
}

bool platformEndRequested() {
    if (activeBackend == Backend::Terminal) return terminalEndSignal() != 0;
    if (activeBackend == Backend::Headless) return headlessEndSignal() != 0;
    return false;
}

void platformRunEndingHook(int s) {
    if (ending) return;
    // Set before the call: a hook that reads a key can come back here through platformActOnEnd,
    // and must not start itself again. The early return skips only the hook; platformActOnEnd
    // still goes on to end the process.
    ending = true;
    if (endingHook) endingHook(s);
}

void platformActOnEnd() {
    if (activeBackend == Backend::Headless) {
        if (int s = headlessEndSignal()) {
            platformRunEndingHook(s);
            // The hook has to run first, because headlessExit does not return. SIGTERM, 15, gives
            // code 143, as a shell would report it.
            headlessExit(128 + s);
        }
        return;
    }
    if (int s = terminalEndSignal()) {
        platformRunEndingHook(s);
        terminalEndBySignal(s);
    }
}

void setEndingHook(void (*hook)(int signal)) { endingHook = hook; }
// Handed straight to the terminal code whichever back end is active, unlike the ending hook, which
// is kept here.
void setCrashHook(void (*hook)(int signal)) { terminalSetCrashHook(hook); }

void platformWriteCrashText(const char* text) {
    if (activeBackend == Backend::Headless) {
        headlessWriteCrashText(text);
        return;
    }
    size_t n = std::strlen(text);
    // Plain write calls, because stdio could hold a lock or allocate at the moment the signal
    // struck. A failed write gives up at once, so a crash cannot loop here.
    while (n > 0) {
        ssize_t w = write(1, text, n);
        if (w <= 0) return;
        text += w;
        n -= size_t(w);
    }
}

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
    // Does not return, so the lines below serve the other back ends. A test's exit hook may throw,
    // and then the exception leaves through this function.
    if (activeBackend == Backend::Headless) headlessExit(code);
    // Done before std::exit, which runs exit handlers and static destructors but does not unwind
    // the callers' locals, so no destructor up the stack can be counted on to restore the
    // terminal.
    if (activeBackend == Backend::Terminal) terminalLeaveScreen();
    std::exit(code);
}
