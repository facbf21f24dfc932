// Keyboard input: key codes, the non-blocking peek, the idle wait and the editor's sounds.
#pragma once
#include <cstdint>

uint32_t readKeyRaw();        // raw value scan << 8 | character; blocks
uint32_t readKey();           // key code: the character, else scan << 8 (CodePasted kept)
uint32_t peekKey();           // raw value of a waiting key, or 0; never blocks
// The idle wait of the command reader: flushes the screen and blocks until a key waits (true),
// or until a platform event (resize, repaint) came (false): *events says which, for the caller
// to act on (applyConsoleEvents, console/prompt.h) before it reads a key.
bool waitForKey(uint32_t* events);

void beep();                  // BEL when the sound setting is on
void tone(uint32_t frequency, uint32_t ms);   // no tone on a terminal
void setTypematic(int mode);  // the repeat rate belongs to the terminal: nothing

void resetKeyboard();
