// Messages, prompts and the pick list: the only ways the editor talks to the user.
//
// The last row is shared by messages and the status line; DispMsgLock gives it to a prompt.
// Input arrives as command codes from nextCommand (Enter is NewLine, Esc is Abort).
#pragma once
#include <cstddef>
#include <cstdint>

void showMessage(const char* text);
void showError(const char* text);       // beep first when sound is on
void showAborted();                     // "Command aborted"
void showPleaseWait();                  // "Please Wait..."
void reportOutOfMemory();               // "*** Not Enough Memory ***"

// Every message composed around a file name is made here: `format` takes the name for its first
// %s and `extra` (a reason) for a second one. A name too long for the columns the status fields
// leave on the message line is shortened from the left ("...dir/big.txt"), so that the words
// around it stay readable. Returns out.
const char* nameMessage(char* out, size_t size, const char* format, const char* name,
                        const char* extra = "");
// The same for a question put on the last row: nothing covers it while it waits, so it may take
// the whole row.
const char* nameQuestion(char* out, size_t size, const char* format, const char* name);
uint32_t readPromptKey();               // one code, prefixes not expanded
int askYesNo();                         // 'Y' or 'N'; pasted text never answers
int askYesNoOrAbort();                  // the same, or 0 when the user gave up (Abort: Esc)

enum EditOption : uint32_t {
    EditUpper = 0x100,      // letters typed are made upper case
    EditDigits = 0x200,     // only 0-9
    EditVertExit = 0x400,   // CsrUp and CsrDn end the input
    EditShellExit = 0x800,  // DOSToggle ends the input
    EditReplace = 0x1000,   // the first typed character replaces the preset text
};
// A key every input field leaves to the layer above (app/ gives it SaveConfig): typed in the
// field, the field's text goes back to the buffer, `act` runs with the message row free to say
// what it did, and the editing goes on.
struct FieldKey {
    uint32_t code;   // 0: none
    void (*act)();
};
FieldKey setFieldKey(FieldKey key);   // returns the key it replaces
// Edits the NUL-terminated text of `buffer` (size bytes, 2..kNameMax, else Abort at once) in a
// field `width` columns wide at (col, row), cut at the right edge of the console; returns the
// code that ended it. The buffer receives the text unless the code is Abort. Pasted characters
// are typed; a pasted line break ends nothing.
uint32_t editLine(uint32_t col, uint32_t row, char* buffer, uint32_t size, uint32_t width,
                  uint32_t options, uint8_t attr);

constexpr uint32_t kPickAborted = 0xFFFF;   // pickFromList: the user chose nothing
// Shows the list and returns the chosen index, or kPickAborted when aborted (and for an empty
// list). Item i is the record at items + i * stride, whose first field is a `const char*` name;
// names wider than `width` are cut; only the first 0xFFFF items are offered, so no index is
// taken for the abort. Pasted input is discarded. What was under the box stays covered.
uint32_t pickFromList(const void* items, const char* const* messages, uint32_t count,
                      uint32_t stride, uint32_t width);
// Acts on the platform events the idle wait reported (console/keyboard.h). A resize is laid out
// at once, also while a prompt waits: the windows are drawn again, the text of a held message row
// (DispMsgLock) moves to the new last row, and every waiting prompt draws itself again, the
// outermost first.
void applyConsoleEvents(uint32_t events);
// For as long as it lives, a prompt (or a form) waiting for keys is drawn again by `redraw`
// after a resize, the outermost first; redraw may be null when the carried message row is all
// it shows.
using PromptRedraw = void (*)(void* context);
struct PromptFrame {
    PromptFrame(PromptRedraw redraw, void* context);
    ~PromptFrame();
    PromptFrame(const PromptFrame&) = delete;
    PromptFrame& operator=(const PromptFrame&) = delete;
};
// A prompt whose redraw finds no room for it on the resized console gives up: the next read of
// the command reader returns Abort at once, without waiting for a key, and the prompts end as
// Esc would end them (their own caller says why).
void abandonPrompt();
bool takeAbandonedPrompt();   // whether a prompt gave up since the last call; clears it
void resetPrompt();
