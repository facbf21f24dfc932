// The command table: one row per command code, with its name, its handler and the facts the
// dispatcher, undo, blocking, the name lookups and the DefineKey picker read. The rows (with their
// handlers, which live in the layers above) are the top layer's (app/commands.h), registered here
// at start-up, so that every layer reads the same facts.
#pragma once
#include <cstdint>
#include <span>

#include "core/codes.h"
#include "core/state.h"

// Carries out the command: ResultDone, ResultNoMemory or ResultQuit.
using CommandHandler = int (*)(Window* w, uint32_t code);

enum CommandFlag : uint16_t {
    CmdChangesText = 0x01,      // may change the file's text itself
    CmdOffersWritable = 0x02,   // a read-only window is first offered to become writable; the
                                // command does nothing while the window stays read-only
    CmdNotReadOnly = 0x04,      // does nothing in a read-only window (no offer)
    CmdNotBinary = 0x08,        // does nothing in a binary window
    CmdUsesLines = 0x10,        // works on the window's lines: refused while they could not be read
    CmdWindow = 0x20,           // a window command: never looks at the text, never recorded,
                                // and the window may be gone after it
    CmdInBlocking = 0x40,       // inside blocking, moves the block's free corner
    CmdTyped = 0x80,            // the handler takes the code as typed, a paste's mark kept
};

// What undo keeps of the command (undo decides from the window whether a record is due). Every
// command that changes text says how that change is recorded: a change the recorder meets in a
// command of kind None releases the history, which no longer describes the text.
enum class UndoKind : uint8_t {
    None,         // no record: the command changes no text
    Character,    // the place and the character under the cursor
    Line,         // and a copy of the cursor's line
    Paste,        // and the shape of the paste buffer
    Blocking,     // the lines the blocking's operation took away
    Journal,      // the edits as they are made (one record, or one a step the command marks)
    Dispatched,   // its text changes are commands it dispatches, each recorded as itself
    History,      // takes a record back or carries one forward (UNDO, Redo)
};

struct CommandRow {
    uint32_t code;
    const char* name;   // null: none (neither in the name table nor offered by DefineKey)
    CommandHandler handler;
    uint16_t flags;     // CommandFlag bits
    UndoKind undo;
};

struct CommandTable {
    std::span<const CommandRow> rows;   // one a command code, each code once
    const CommandRow* typing;           // characters to type (bytes and character codes)
    // A code without a row of its own takes its group's: [1]..[7] for 0x1nnn..0x7nnn, [0] for
    // the codes of no group (0x0100-0x0FFF and 0x8000 up).
    std::span<const CommandRow, 8> groups;
};

// Indexes the table and sorts its names; the table must outlive every use. false (and nothing
// changed) when two rows share a code, a code does not fit the index, or more than 256 rows
// have names.
bool registerCommandTable(const CommandTable& table);
const CommandTable& commandTable();

// The row that carries the code out (CodePasted ignored): the typing row for a character, the
// code's own row, else its group's. (Inline, on the index below: every command asks it.)
inline const CommandRow& commandRow(uint32_t code);
// Name of the code's own row, or null.
const char* commandName(uint32_t code);
// The named rows' names and codes, sorted by the bytes of the names (rows of the same name keep
// the table's order: the 0x3011 InsLine before 0x400C).
std::span<const NameRow> commandNames();

// The index registerCommandTable builds: the row of each code by its group digit and low byte
// (null: none; a code of group 0 must still match the row's, 0x01nn and 0x02nn share a slot).
struct CommandIndex {
    const CommandRow* byCode[16][256];
    const CommandRow* typing;
    const CommandRow* groups[8];
};
extern CommandIndex commandIndex;

inline const CommandRow& commandRow(uint32_t code) {
    uint32_t c = commandOf(code);
    if (isTypedChar(c)) return *commandIndex.typing;
    const CommandRow* row = commandIndex.byCode[(c >> 12) & 0xF][c & 0xFF];
    if (row && row->code == c) return *row;
    uint32_t group = c >> 12;
    return *commandIndex.groups[group < 8 ? group : 0];
}
