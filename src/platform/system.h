// Operating-system services the editor above platform/ needs: the console's life cycle,
// the normal screen, the clock, the bell, and running programs on the terminal.
#pragma once
#include <cstddef>
#include <cstdint>

// Opens the console: the terminal back end when stdin and stdout are terminals and can be set up
// (signals installed, size read), unless the headless back end was chosen first. false = code 8.
bool platformOpenConsole();
void platformRawMode(bool raw);      // raw keyboard (true) or the saved cooked mode (false)

// The editor's screen is the alternate screen. Leaving it restores the user's terminal (colours,
// cursor, modes, termios); entering it again happens at the next display flush.
void platformLeaveScreen();
// After EventResize (platform/input.h): the console grid takes the terminal's size (at least
// 50 x 8), every cell blank. false when out of memory: the grid keeps its old size.
bool platformFitConsole();
// The editor asks for a number of rows (the settings' screen rows): a terminal's size belongs to
// the user and stays; the headless console's grid takes them, its rows kept. false: no memory.
bool platformSetConsoleRows(uint32_t rows);
bool platformOnEditorScreen();
// The shell screen: true leaves the editor's screen and keeps the user's normal screen shown
// (flushes do not bring the editor's back) until it is called with false. Meanwhile the text
// written there goes into the grid too (displayTeletype), so the grid's cursor follows it.
void platformHoldNormalScreen(bool hold);
// Mouse reports (clicks, drags, the wheel) while the editor's screen is shown; on by default.
// Never on the normal screen, while a program runs or after the end.
void platformMouseReporting(bool on);
// Puts text on the terminal's clipboard (OSC 52; the terminal may ignore it), in pieces: the
// piece with `last` ends it. Allocates nothing. Nothing is ever read back from the clipboard.
void platformClipboard(const char* text, size_t n, bool last);
// Whether the back end shows the user's normal screen itself (a terminal does); otherwise the
// grid stands for it while the shell screen is held, and the console keeps the grid's cells.
// The shell screen's command line. Begins: the next text written is a prompt. Field: the input
// field starts at column `col` of the row the prompt left the cursor on; until Ends, each flush
// shows the grid's cells of the cursor's row from that column (where the field is drawn) on the
// terminal's cursor line. Ends(true) erases the prompt and the field, the cursor left at the
// start of the line before them; Ends(false) leaves them (a command line that is run).
void platformPromptBegins();
void platformPromptField(uint32_t col);
void platformPromptEnds(bool erase);

// Writes text to the user's normal screen (CP437 bytes shown as UTF-8). While the editor's screen
// is shown the text is kept and written when the editor next leaves its screen.
void platformWriteNormal(const char* text, size_t length);
void platformWriteNormal(const char* text);
// Writes a file or directory name to the normal screen with every byte shown as its glyph, as the
// editor's screen shows it: a CR, BS or BEL in a name never moves the cursor or rings.
void platformWriteNormalName(const char* name);

void platformBell();                 // BEL

struct DateTime { int year, month, day, hour, minute, second; };
DateTime platformNow();              // local time (settable in the headless back end)
// Milliseconds on a clock that never goes back (the headless one moves as the test says).
uint64_t platformClockMs();

// Stops the editor as Ctl-Z stops a shell job: the terminal given back as for the shell screen,
// SIGTSTP to the editor's process group; continued, the keys are raw again and the next wait
// repaints everything (EventRepaint). false, at once: the editor cannot stop here (SIGTSTP was
// ignored when it started, no shell with job control runs it, or there is no terminal).
bool platformSuspend();
// The terminal is smaller than the smallest grid the editor lays out (kMinCols x kMinRows of
// platform/display.h): it shows only "Terminal too small", and the grid keeps the smallest size.
bool platformConsoleTooSmall();

// Runs argv[0] (looked up along PATH, no shell) on the normal screen in cooked mode, the editor
// ignoring SIGINT and SIGQUIT while it runs; returns its exit status, or -1 when it could not run
// (errno says why).
int platformRunProgram(const char* const argv[]);

// True once SIGTERM or SIGHUP (or another ending signal) was recorded, or the terminal was found
// gone (taken as SIGHUP): a command that repeats a step many times stops at the next step, and
// the next key read (or the main loop) then ends the editor through platformActOnEnd.
bool platformEndRequested();
// The end from outside: the ending hook (app/ registers it) saves what must be saved and says so
// on the normal screen; then the terminal is given back and the process ends as the signal ends
// it (the shell sees 128 + its number). Returns at once when no end was recorded. The key reads
// call it themselves, so a prompt waiting for an answer ends too.
void platformActOnEnd();
// For the back ends, where they act on a recorded end themselves: the ending hook, once.
void platformRunEndingHook(int signal);
void setEndingHook(void (*hook)(int signal));
// Called by the crash handler (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) and after a sanitizer's
// report, once the terminal is restored and before the process dies: it must be
// async-signal-safe (system calls only, no allocation). Not called again by a fault inside it.
void setCrashHook(void (*hook)(int signal));
// Text for the user while a crash is handled: written as it is, async-signal-safe.
void platformWriteCrashText(const char* text);
const char* platformSignalName(int signal);   // "SIGHUP", "SIGTERM"...; "a signal" for others

void resetSystem();   // the normal screen not held, no prompt

// Ends the process with the code after the terminal is restored (tests capture it in headless).
[[noreturn]] void platformExit(int code);
