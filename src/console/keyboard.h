// Keyboard input: key codes, the non-blocking peek, the idle wait and the editor's sounds.
#pragma once
#include <cstdint>

extern uint32_t shiftState;   // lock bits of the last key read or peeked (always 0 on a terminal)

uint32_t readKeyRaw();        // raw value scan << 8 | character; blocks
uint32_t readKey();           // key code: the character, else scan << 8 (CodePasted kept)
uint32_t peekKey();           // raw value of a waiting key, or 0; never blocks
uint32_t lastKeyRead();       // raw value of the key readKeyRaw returned last (0 before any)
// The idle wait of the command reader: flushes the screen and blocks until a key waits (true),
// or until a platform event (resize, repaint) came (false, *events: what the caller applies with
// handleConsoleEvents). While a prompt or pick list holds the screen (DispMsgLock) a resize is
// kept, and handed out by the first wait after it.
bool waitForKey(uint32_t* events);
// While held (a prompt is shown), the idle wait keeps a resize for later: the console already has
// its new size, the screens keep their layout until the last hold ends. Ending the last hold
// returns what was kept, for the caller to apply; else 0.
uint32_t holdConsoleEvents(bool hold);

void beep();                  // BEL when the sound setting is on
void tone(uint32_t frequency, uint32_t ms);   // no tone on a terminal
void setTypematic(int mode);  // the repeat rate belongs to the terminal: nothing

void resetKeyboard();
