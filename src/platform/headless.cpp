// The headless back end: grid in memory, scripted keys, settable size and clock.
#include "platform/headless.h"

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/input.h"

namespace {
struct QueuedKey {
    uint32_t raw;
    bool typeahead;
    int endSignal = 0;   // not a key: an ending signal arrives here
    uint32_t cols = 0, rows = 0;   // not a key: the terminal takes this size here
};
std::deque<QueuedKey> keys;
uint32_t pendingCols = 0, pendingRows = 0;   // a resize not laid out yet
bool tooSmall = false;                       // the last resize was below the smallest grid
uint64_t clockMs = 0;
uint32_t keyMs = 0;                          // the clock's step at each key read
uint32_t suspends = 0;
uint32_t flushes = 0;
uint32_t events = 0;
DateTime clockNow{1995, 3, 7, 13, 7, 0};
HeadlessHook endHook = nullptr;
HeadlessHook exitHook = nullptr;
uint32_t bells = 0;
std::string normalScreen;
std::string clipboardText;   // what the editor last put on the clipboard
bool mouseOn = true;         // mouse reporting as the editor last asked for it
// The shell screen: what the grid showed when it was last put away, blank at first.
std::vector<Cell> shellCells;
int (*programRunner)(const char* const argv[]) = nullptr;
int endSignal = 0;

// The script is used up where the editor waits: the end hook may queue more keys and return,
// and the wait goes on with them; otherwise the scenario ends.
void scriptUsedUp() {
    if (endHook) endHook(-1);
    // Without a hook the scenario simply ends the program.
    if (keys.empty()) platformExit(0);
}
}  // namespace

void headlessStart(uint32_t cols, uint32_t rows) {
    useBackend(headlessBackend);
    tooSmall = false;
    displayResize(cols, rows);
}

void headlessResize(uint32_t cols, uint32_t rows) {
    // As on a terminal, the grid takes the new size when the editor lays itself out anew.
    pendingCols = cols < kMinCols ? kMinCols : cols;
    pendingRows = rows < kMinRows ? kMinRows : rows;
    tooSmall = cols < kMinCols || rows < kMinRows;
    events |= EventResize;
}

void headlessQueueKey(uint32_t raw, bool typeahead) { keys.push_back({raw, typeahead}); }

void headlessQueueText(const std::string& text, bool typeahead) {
    for (unsigned char c : text) keys.push_back({c, typeahead});
}

size_t headlessQueuedKeys() { return keys.size(); }
void headlessClearKeys() { keys.clear(); }
void headlessSetClock(const DateTime& now) { clockNow = now; }
void headlessRequestEnd(int signal) { endSignal = signal; }
void headlessQueueEnd(int signal) { keys.push_back({0, false, signal}); }
void headlessQueueResize(uint32_t cols, uint32_t rows) { keys.push_back({0, false, 0, cols, rows}); }
int headlessEndSignal() { return endSignal; }
void headlessWriteCrashText(const char* text) { normalScreen += text; }
void headlessSetEndHook(HeadlessHook hook) { endHook = hook; }
void headlessSetExitHook(HeadlessHook hook) { exitHook = hook; }
uint32_t headlessBells() { return bells; }
std::string headlessClipboard() { return clipboardText; }
bool headlessMouseReporting() { return mouseOn; }

void headlessClipboardPiece(const char* text, size_t n, bool last) {
    static std::string building;
    building.append(text, n);
    if (!last) return;
    clipboardText.swap(building);
    building.clear();
}
void headlessSetKeyTime(uint32_t ms) { keyMs = ms; }
uint32_t headlessSuspends() { return suspends; }
uint32_t headlessFlushes() { return flushes; }
std::string headlessNormalScreen() { return normalScreen; }
void headlessSetProgramRunner(int (*runner)(const char* const argv[])) { programRunner = runner; }

void resetHeadless() {
    keys.clear();
    pendingCols = pendingRows = 0;
    tooSmall = false;
    clockMs = 0;
    keyMs = 0;
    suspends = flushes = 0;
    events = 0;
    clockNow = DateTime{1995, 3, 7, 13, 7, 0};
    bells = 0;
    normalScreen.clear();
    shellCells.clear();
    clipboardText.clear();
    mouseOn = true;
    programRunner = nullptr;
    endSignal = 0;
}

// --- the back end's side of platform/backend.h ---

uint32_t headlessPeekKey() {
    if (!keys.empty() && keys.front().typeahead) return keys.front().raw;
    return 0;
}

// A resize the script has reached happens now: true when one did.
static bool takeScriptedResize() {
    if (keys.empty() || !keys.front().cols) return false;
    headlessResize(keys.front().cols, keys.front().rows);
    keys.pop_front();
    return true;
}

// A signal the script has reached is recorded, and acted on at once as the terminal's key reads do.
static void takeScriptedEnd() {
    if (!keys.empty() && keys.front().endSignal) {
        endSignal = keys.front().endSignal;
        keys.pop_front();
    }
    if (endSignal) {
        platformRunEndingHook(endSignal);
        headlessExit(128 + endSignal);
    }
}

uint32_t headlessReadKey() {
    for (;;) {
        takeScriptedEnd();
        if (takeScriptedResize()) continue;   // (read without a wait: seen at the next one)
        if (!keys.empty()) break;
        scriptUsedUp();
    }
    uint32_t raw = keys.front().raw;
    keys.pop_front();
    clockMs += keyMs;
    return raw;
}

bool headlessWaitKey() {
    for (;;) {
        takeScriptedEnd();
        if (takeScriptedResize()) return false;
        if (!keys.empty()) return true;
        if (events) return false;
        scriptUsedUp();
    }
}

uint32_t headlessTakeEvents() {
    uint32_t e = events;
    events = 0;
    return e;
}

bool headlessSetRows(uint32_t rows) {
    return rows == displayRows() || displayResizeKeep(displayCols(), rows);
}

bool headlessFitGrid() {
    bool ok = true;
    if (pendingCols && (pendingCols != displayCols() || pendingRows != displayRows()))
        ok = displayResize(pendingCols, pendingRows);
    pendingCols = pendingRows = 0;
    return ok;
}

void headlessBell() { bells++; }
void headlessWriteNormal(const char* text, size_t n) { normalScreen.append(text, n); }

void headlessWriteNormalName(const char* name, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(name[i]);
        if (c < 0x20) normalScreen += cp437ToUtf8(c);
        else normalScreen += char(c);
    }
}
DateTime headlessNow() { return clockNow; }

// A terminal keeps its own normal screen; here the grid stands in for it while it is shown.
void headlessHoldNormalScreen(bool hold) {
    size_t cells = size_t(displayCols()) * displayRows();
    Cell* grid = displayRow(0);
    if (hold) {
        for (size_t i = 0; i < cells; i++) grid[i] = i < shellCells.size() ? shellCells[i] : Cell{' ', 0x07};
        displayTouch(0, cells);
    } else {
        shellCells.assign(grid, grid + cells);
    }
}

int headlessRunProgram(const char* const argv[]) { return programRunner ? programRunner(argv) : -1; }

[[noreturn]] void headlessExit(int code) {
    if (exitHook) exitHook(code);
    std::exit(code);
}

const Backend headlessBackend = {
    .open = [] { return true; },   // the grid was made by headlessStart
    .peekKey = headlessPeekKey,
    .readKey = headlessReadKey,
    .waitKey = headlessWaitKey,
    .takeEvents = headlessTakeEvents,
    .suspend = [] {
        suspends++;
        events |= EventRepaint;   // as the terminal, continued
        return true;
    },
    .fitGrid = headlessFitGrid,
    .setRows = headlessSetRows,
    .tooSmall = [] { return tooSmall; },
    .flush = [] { flushes++; },
    .holdNormalScreen = headlessHoldNormalScreen,
    .mouseReporting = [](bool on) { mouseOn = on; },
    .clipboard = headlessClipboardPiece,
    .writeNormal = headlessWriteNormal,
    .writeNormalName = headlessWriteNormalName,
    .followsLocale = false,
    .bell = headlessBell,
    .now = headlessNow,
    .clockMs = [] { return clockMs; },
    .runProgram = headlessRunProgram,
    .endSignal = headlessEndSignal,
    .endBySignal = [](int s) { headlessExit(128 + s); },
    .writeCrashText = headlessWriteCrashText,
    .exit = headlessExit,
};
