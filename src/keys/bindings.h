// The key binding store and the bound-key reader.
//
// bindingTable is sorted by key (binary search); a prefix entry's sub-table lists the keys that
// may follow, matched case-insensitively for letters. Sequences are up to five keys.
//
// Sub-tables are heap arrays ended by TableEnd. They may be shared (Alt-W and F2 by default), so
// a binding change never frees one: every sub-table stays on a list until a loaded key map
// replaces the whole table (releaseUnusedSubTables) or resetBindings.
#pragma once
#include <cstdint>

#include "core/codes.h"

constexpr uint32_t TableEnd = 0xFFFF;
constexpr int kBindingSlots = 150;   // 149 bindings and the end entry
constexpr int kMaxSequence = 5;      // keys in one binding

struct Binding {
    uint32_t key;       // key code (TableEnd ends a table)
    uint32_t command;   // command code, or PrefixCmd
    Binding* sub;       // prefix: the keys that may follow
};

extern Binding bindingTable[kBindingSlots];
extern uint32_t bindingCount;
extern bool quoteNext;
// Set while a command that holds the message row (KeyBinding) reads a command: a prefix key's
// choices are shown on the row all the same.
extern bool prefixChoicesWhileHeld;

// The 88 defaults, sorted; false when memory ran out (the prefixes it could not build are
// missing, the table is still valid).
bool buildDefaultBindings();
// The default nextCommand: one key (or sequence) looked up. Nothing is drawn while keys wait,
// but at least every 50 ms of a long burst; no key is ever dropped. An unbound character types
// itself, except a control key: Tab types a tab, Ctl-Z stops the editor (platformSuspend) and
// gives NullCmd, any other gives KeyNotBound. Abort, without a key read, when a prompt gave up
// on a resized console (abandonPrompt). While the terminal is too small to show the editor
// (platformConsoleTooSmall), a key is refused with a beep unless its command ends the editor
// (SaveAll, SavePrompt, SaveNone) or one of those runs and asks.
uint32_t readBoundCommand();
// The mouse report the reader last turned into MouseAct.
MouseReport lastMouseReport();
// The next read of the key reader gives MouseAct for the same report again (a drag that
// starts blocking moves the block's corner with it).
void repeatMouseReport();
uint32_t readSequenceRest(Binding* table);
Binding* findBinding(uint32_t key);
Binding* findSubBinding(Binding* table, uint32_t key);
void sortBindings();
// Binds keys[0..n-1] (1 <= n <= 5) to the command; false after showing the failure message.
bool bindSequence(const uint32_t* keys, int n, uint32_t command);
// The prefix key's name and the keys that may follow with their commands, on the message row.
void showPrefixPrompt(uint32_t key, const Binding* table);

// A sub-table of `slots` entries, all of them end entries, kept on the list; null when out of
// memory. releaseSubTable frees one that no binding refers to (a table being built).
Binding* allocSubTable(uint32_t slots);
void releaseSubTable(Binding* table);
// Frees every sub-table no binding of the table reaches (after a key map replaced them all).
void releaseUnusedSubTables();

void resetBindings();                        // frees every sub-table; empty table
