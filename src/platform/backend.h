// The console's back end: one table of functions, chosen when the console opens. The rest of
// platform/ (input.h, system.h, display.h) routes every call that differs between back ends
// through the table in force, and nothing else asks which back end that is.
//
// Implementations: terminalBackend (platform/terminal.h), the real terminal; headlessBackend
// (platform/headless.h), the grid in memory with scripted keys, for tests and benchmarks. Until a
// console opens (or when none could be opened) the no-console table below is in force: no keys,
// text for the user on the standard output, and opening the console opens the terminal.
//
// A new function that differs between back ends is a new entry here, filled in by each table (or
// given a default that does nothing), and called from the platform function the layers above use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/system.h"

struct Backend {
    // Opens the console and makes this (or the terminal) the back end; false: no console (code 8).
    bool (*open)();

    // --- keys (platform/input.h), as raw PC key values
    uint32_t (*peekKey)();       // the next waiting key, 0 when none; never blocks
    uint32_t (*readKey)();       // the next key; blocks, and acts on a recorded end
    bool (*waitKey)();           // blocks until a key waits (true) or an event came (false)
    uint32_t (*takeEvents)();    // EventResize, EventRepaint since the last call; clears them
    // Stops the editor as a shell job stops (platformSuspend); false where it cannot stop.
    bool (*suspend)() = [] { return false; };

    // --- the screen
    bool (*fitGrid)();                  // the grid to the console's size; false: out of memory
    bool (*setRows)(uint32_t rows);     // the editor asks for a number of rows; false: no memory
    // The console is smaller than the smallest grid the editor lays out (platformConsoleTooSmall).
    bool (*tooSmall)() = [] { return false; };
    // A table without a terminal screen of its own leaves these out: they then do nothing.
    void (*flush)() = [] {};            // shows the grid (displayFlush)
    void (*invalidate)() = [] {};       // what is shown is unknown: the next flush repaints all
    void (*rawMode)(bool raw) = [](bool) {};
    void (*leaveScreen)() = [] {};      // gives the user's terminal back (platformLeaveScreen)
    bool (*onEditorScreen)() = [] { return false; };
    void (*holdNormalScreen)(bool hold) = [](bool) {};
    void (*mouseReporting)(bool on) = [](bool) {};   // while the editor's screen is shown
    void (*clipboard)(const char* text, size_t n, bool last) = [](const char*, size_t, bool) {};
    // The shell screen's input field, `above`: the prompt's rows above it (platformPromptField).
    void (*promptField)(uint32_t col, uint32_t above) = [](uint32_t, uint32_t) {};
    void (*promptEnds)(bool erase) = [](bool) {};
    void (*writeNormal)(const char* text, size_t n);     // CP437 bytes for the normal screen
    void (*writeNormalName)(const char* name, size_t n); // every byte a glyph
    // Automatic text display follows the locale; the headless console follows none, so a test
    // is the same everywhere unless it asks.
    bool followsLocale;

    // --- services (platform/system.h)
    void (*bell)();
    DateTime (*now)();
    uint64_t (*clockMs)();              // a clock in milliseconds that never goes back
    int (*runProgram)(const char* const argv[]);
    int (*endSignal)();                 // the ending signal recorded, 0 for none
    void (*endBySignal)(int signal);    // gives the console back and ends; does not return
    void (*writeCrashText)(const char* text);   // async-signal-safe
    void (*exit)(int code);             // ends the process; does not return
};

namespace backendState {
extern const Backend* active;
}
inline const Backend& backend() { return *backendState::active; }
// Makes b the back end in force: headlessStart, and the terminal when it opens.
void useBackend(const Backend& b);

extern const Backend noConsoleBackend;

// For the implementations: the local time, and text written as it is to the standard output
// (async-signal-safe).
DateTime localNow();
uint64_t monotonicMs();
void writeStandardOutput(const char* text);
