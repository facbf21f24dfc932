// The terminal's signal handling. The handlers only record what came (and wake a poll() waiting
// for keys, which a signal arriving just before it would not interrupt); the terminal acts on it
// where it reads its keys (platform/terminal.cpp: the end, SIGTSTP, SIGCONT, SIGWINCH). A crash
// (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) or a sanitizer's report gives the terminal back at
// once, from modes and bytes prepared beforehand, then runs the crash hook once, and the process
// dies as it would have.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string_view>

// Once per process: recorders for SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT and SIGTSTP
// (an ending signal or SIGTSTP ignored when the editor started, as under nohup, stays ignored),
// SIGXFSZ ignored, the crash handlers on a stack of their own, and the sanitizers' death
// callbacks.
void signalsInstall();

// What the crash path gives back: the terminal's cooked modes (set again while the keys are
// raw), and the bytes that leave the editor's screen (written while it is shown). The terminal
// is standard input and output.
void signalsSetRestore(const struct termios& cooked, std::string_view leaveScreen);
void signalsNoteRaw(bool raw);
void signalsNoteScreen(bool shown);
// Called on the crash path; see setCrashHook (platform/system.h).
void signalsSetCrashHook(void (*hook)(int signal));

int signalWakeFd();      // readable after a signal was recorded; -1 without the pipe
void signalsDrainWake();

int signalEnd();            // the ending signal recorded last, 0 for none
void signalRecordHangUp();  // the terminal is gone: as SIGHUP, unless an end was recorded

enum class Pending : uint8_t { Resize, Stop, Continue };   // SIGWINCH, SIGTSTP, SIGCONT
bool signalPending(Pending what);
bool signalTake(Pending what);   // whether it was recorded; clears it
void signalMark(Pending what);   // as though it had come (a size to check again)

// The signal's default action (unblocked), then the signal raised.
void signalDefaultAndRaise(int s);
