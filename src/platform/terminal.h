// The terminal back end: raw mode, the alternate screen, key bytes in, the grid out (through the
// encoder of platform/screendiff.h), acting on the signals platform/signals.h records, and
// running programs. Only platform/ includes this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/termcaps.h"

// The table of platform/backend.h for the terminal; its entries are the functions below.
extern const Backend terminalBackend;
// Opens the terminal, makes it the back end and sizes the grid to it (at least 50 x 8); false:
// stdin or stdout is no terminal, or its modes cannot be read.
bool terminalOpenConsole();

// isatty checks, termios saved, the capabilities read (termCapsFor TERM), signals installed
bool terminalOpen();
// What the output then asks of the terminal (the xterm set until a terminal is opened).
void terminalSetCaps(const TermCaps& caps);
void terminalRaw(bool raw);          // raw keys (true) or the saved termios (false)
void terminalEnterScreen();          // alternate screen, bracketed paste, metaSendsEscape
// The reverse; restores colours, cursor and termios. The screen is cleared first, so a terminal
// without an alternate screen does not keep the editor's.
void terminalLeaveScreen();
bool terminalOnScreen();
// true: leave, and stay off the editor's screen; the keys stay raw, as the editor still reads them
void terminalHoldNormalScreen(bool hold);
void terminalMouseReporting(bool on);   // platformMouseReporting
void terminalClipboard(const char* text, size_t n, bool last);   // platformClipboard
void terminalWrite(const char* bytes, size_t n);  // loops until every byte is written
bool terminalSize(uint32_t* cols, uint32_t* rows);

// Makes the terminal show the grid (called by displayFlush); enters the screen first if needed.
void terminalFlush();

// The bytes of the next flush for a terminal of termCols x termRows showing the grid; takes
// them as shown. Only cells inside the terminal are written; below 50 x 8 the terminal shows
// only "Terminal too small".
void terminalRender(uint32_t termCols, uint32_t termRows, std::string& out);

// Key input (the decoder of keydecode.h over the terminal's bytes); see platform/input.h.
uint32_t terminalPeekKey();
uint32_t terminalReadKey();
bool terminalWaitKey();
uint32_t terminalQueuedKeys();       // keys decoded and not taken yet (at most kKeyQueue)
bool terminalSuspend();              // see platformSuspend
bool terminalTooSmall();             // below kMinCols x kMinRows: only "Terminal too small" shows
uint32_t terminalTakeEvents();
bool terminalFitGrid();              // the grid to the terminal's size; false: out of memory
void terminalInvalidate();           // next flush repaints every cell

// Text for the user's normal screen: written now, or kept until the editor leaves its screen.
void terminalWriteNormal(const char* text, size_t n);
// A name as the editor's screen shows it: every byte as its glyph, or with the UTF-8 display
// its characters as they are.
void terminalWriteNormalName(const char* name, size_t n);

// The shell screen's input field (see platformPromptField): from grid column `col` of the
// cursor's row, shown at each flush on the terminal's cursor line; the prompt has `above` rows
// above that line. Ends(true) erases both.
void terminalPromptField(uint32_t col, uint32_t above);
void terminalPromptEnds(bool erase);

// Runs argv on the normal screen in cooked mode (see platformRunProgram).
int terminalRunProgram(const char* const argv[]);

void terminalBell();
[[noreturn]] void terminalExit(int code);   // leaves the screen, then ends the process
int terminalEndSignal();             // the ending signal recorded (SIGHUP: the terminal gone); 0
// Gives the terminal back and ends as signal s ends a process (128 + s when it is ignored).
[[noreturn]] void terminalEndBySignal(int s);

// Forgets what the terminal is taken to show and any half-read input (a fresh editor).
void resetTerminal();
