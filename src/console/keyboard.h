// Keyboard input: key codes, the non-blocking peek, the idle wait and the editor's sounds.
#pragma once
#include <cstdint>

extern uint32_t shiftState;   // lock bits of the last key read or peeked (always 0 on a terminal)

uint32_t readKeyRaw();        // raw value scan << 8 | character; blocks
uint32_t readKey();           // key code: the character, else scan << 8 (RawPasted kept)
uint32_t peekKey();           // raw value of a waiting key, or 0; never blocks
uint32_t lastKeyRead();       // raw value of the key readKeyRaw returned last (0 before any)
// The idle wait of the command reader: flushes the screen and blocks until a key waits (true),
// or until a platform event (resize, repaint) came and was acted on (false). A resize is laid
// out at once, also while a prompt waits: the windows are drawn again, the text of a held
// message row (DispMsgLock) moves to the new last row, and every waiting prompt draws itself
// again through the hook it registered.
bool waitForKey();
// A prompt, pick list or question that waits for keys registers how to draw itself again;
// after a resize the hooks run from the outermost prompt to the innermost. redraw may be null
// (the carried message row is all the prompt shows).
using PromptRedraw = void (*)(void* context);
void pushPromptRedraw(PromptRedraw redraw, void* context);
void popPromptRedraw();

void beep();                  // BEL when the sound setting is on
void tone(uint32_t frequency, uint32_t ms);   // no tone on a terminal
void setTypematic(int mode);  // the repeat rate belongs to the terminal: nothing

void resetKeyboard();
