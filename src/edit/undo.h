// Undo and redo: the recorder the dispatcher runs around every command, the recorder's hook on
// every primitive change of the text, UNDO and Redo. The history's storage is text/history.h.
//
// A classic record keeps the cursor's place, the command and what the command's replay needs (a
// byte, a line, a block's lines). UNDO first brings the cursor to the newest record's place
// (its column and line number); pressed there, it carries the edit back by issuing ordinary
// commands. A change no replay of commands carries back (a replace, an inserted file) is recorded
// as a journal of its primitive edits (text/journal.h). What an UNDO carries back is kept as a
// journal, which Redo carries forward again by the same rule: the first press goes to the place,
// the next acts. A new change leaves nothing to redo.
//
// No change escapes the history: the hook sees every primitive change. One made by a command
// that records nothing, or one whose record memory did not allow, releases the history with a
// message (its records no longer describe the text); trailing blanks cut as a save cuts them go
// with the newest records, to be put back before those are taken back.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/textedit.h"

// Phase 1 before the command, phase 2 after it (when phase 1 gave 7): always 7; a record that
// memory did not allow releases the history with a message instead. A command that changed no
// text leaves no record. closeUndoFrame ends the command's frame, after phase 2 or instead of it
// (a window command, or a command left by an unwinding), and must follow every phase 1.
int recordUndo(Window* w, uint32_t code, int phase);
void closeUndoFrame();
// Before the command runs: whether the window's state calls for the classic record its row's
// UndoKind (core/commands.h) describes.
bool shouldRecord(const Window* w, uint32_t code);
// A command of kind Journal that makes several steps (each confirmed replacement): the edits it
// made since the last step become one record. Nothing when there were none.
void endUndoStep(Window* w);
// The recorder's hook (setRecorderHook, text/textedit.h): every primitive change, before it.
void noteTextEdit(const TextEdit& edit);
// UNDO and Redo; always 7. When memory runs out the text stays as it was, the record stays for
// the next press, and "*** Not Enough Memory ***" says so.
int undoCommand(Window* w);
int redoCommand(Window* w);
void resetUndo();             // every file's history released, no frame open
