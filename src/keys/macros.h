// Keyboard macros: buffers 1 to 5 and the start-up buffer 6, recording inside the bound-key
// reader, playback as nextCommand, and macro files (the codes as unsigned 32-bit little-endian
// numbers, nothing else).
//
// One macro plays at a time, and the buffer playing can neither be recorded nor loaded over, so
// the codes being played stay valid and a macro that plays itself is refused ("Macro #%d
// already playing.") instead of starting over.
#pragma once
#include <cstdint>

constexpr uint32_t kMacroBuffers = 6;     // 1..5, and 6 for the start-up macro
constexpr uint32_t kMacroGrowth = 50;     // codes a recording starts with and grows by
constexpr uint32_t RecordFailed = 0x103;  // recordCode: the recording could not grow
// Macro commands carried out inside the prompts of others (typed while recording) beyond this
// depth are refused, so that nesting cannot exhaust the stack.
constexpr int kMacroNesting = 8;

// The bound-key reader's entry while recording, for every code it is about to return: a macro
// command is carried out at once (LoadMacro, SaveMacro and the key map files recorded first) and
// answered NullCmd (Abort when its prompt was aborted); any other code is recorded and answered
// as it is, or answered RecordFailed when it could not be recorded (the dispatcher reports that
// memory ran out). The answer is what the reader returns.
uint32_t macroGroup(uint32_t code);
// The dispatcher's entry for group 0x7000 but DefineKey and KeyBinding: carries the command out.
// Nothing is recorded here: a code that reaches the dispatcher while recording was recorded by
// whoever produced it (the reader, or the player).
// ResultNoMemory when a recording could not start, else ResultDone.
int macroCommand(uint32_t code);
// code, or RecordFailed: the buffer could not grow, so recording stopped there (the codes
// recorded so far stay the macro).
uint32_t recordCode(uint32_t code);
uint32_t playMacro();                     // nextCommand while a macro plays
bool macroRecording();
bool macroPlaying();
// Reads a macro file into the buffer and closes fd: "Macro loaded."; an empty file leaves the
// buffer as it was; a file that cannot be read whole leaves it as it was, with the error.
void loadMacroFile(uint32_t buffer, int fd);
// The buffer's codes (null when not defined) and their count.
const uint32_t* macroCodes(uint32_t buffer, uint32_t* length);
void resetMacros();
