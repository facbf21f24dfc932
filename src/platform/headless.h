// The headless back end: the console grid in memory, a scripted key queue, a settable size and
// clock. Used by tests and benchmarks.
//
// End of script: when the editor waits for a key and none is queued, the back end calls the end
// hook (which may queue more); platformExit calls the exit hook. Test fixtures install hooks that throw, so a scenario
// unwinds back to the fixture instead of hanging or ending the test process.
#pragma once
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/system.h"

void headlessStart(uint32_t cols = 80, uint32_t rows = 25);  // the back end from now on
// As a terminal resize would: an EventResize now, the grid resized when the editor lays itself
// out again (handleConsoleEvents). Below 50 x 8 the grid stays at that size and the console is
// too small (platformConsoleTooSmall) until the next resize.
void headlessResize(uint32_t cols, uint32_t rows);

// Queues a raw key value. Script keys are not seen by inputPeek (nothing appears to be waiting),
// so the screen is drawn before each of them as after every key a user types alone; typeahead
// keys are seen, on purpose, as a burst the reader carries out before it draws.
void headlessQueueKey(uint32_t raw, bool typeahead = false);
void headlessQueueText(const std::string& text, bool typeahead = false);  // one key per byte
size_t headlessQueuedKeys();
void headlessClearKeys();

void headlessSetClock(const DateTime& now);
// As a recorded ending signal (15 is SIGTERM; 1, SIGHUP, is also the terminal gone):
// platformEndRequested, and the next key read ends the editor (platformActOnEnd).
void headlessRequestEnd(int signal = 15);
// The same signal arriving at this point of the key script: when the editor reads this far.
void headlessQueueEnd(int signal = 15);
// A resize (headlessResize) at this point of the key script: the editor's wait for the key after
// it reports it first.
void headlessQueueResize(uint32_t cols, uint32_t rows);

using HeadlessHook = void (*)(int code);
// Script used up (code -1): the hook throws (a test's end), or queues more keys and returns.
void headlessSetEndHook(HeadlessHook hook);
void headlessSetExitHook(HeadlessHook hook);   // platformExit(code)

uint32_t headlessBells();                      // BELs rung so far
std::string headlessClipboard();               // what the editor last put on the clipboard
bool headlessMouseReporting();                 // as the editor last asked for it
// The headless clock (platformClockMs) starts at 0 and moves only as each key is read: by ms.
void headlessSetKeyTime(uint32_t ms);
uint32_t headlessSuspends();                   // platformSuspend calls (each one "continued")
uint32_t headlessFlushes();                    // displayFlush calls: the times the screen was shown
// Text written to the normal screen so far, as CP437 bytes; the control bytes of names (written
// as glyphs) appear as the UTF-8 of their glyphs, so a test can tell them from line controls.
std::string headlessNormalScreen();
void headlessSetProgramRunner(int (*runner)(const char* const argv[]));
void resetHeadless();

// The back end's side of platform/backend.h: the entries of headlessBackend.
extern const Backend headlessBackend;
uint32_t headlessPeekKey();     // typeahead keys only
uint32_t headlessReadKey();     // script used up: the end hook
bool headlessWaitKey();
uint32_t headlessTakeEvents();
bool headlessFitGrid();         // takes the size of the last headlessResize
bool headlessSetRows(uint32_t rows);
void headlessBell();
void headlessClipboardPiece(const char* text, size_t n, bool last);
void headlessWriteNormal(const char* text, size_t n);
void headlessWriteNormalName(const char* name, size_t n);
DateTime headlessNow();
int headlessRunProgram(const char* const argv[]);   // the runner's status; -1 without one
int headlessEndSignal();
void headlessWriteCrashText(const char* text);
[[noreturn]] void headlessExit(int code);   // the exit hook, then the process ends
