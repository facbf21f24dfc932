// The editor's command table.
#include "app/commands.h"

#include "console/prompt.h"
#include "edit/blocks.h"
#include "edit/deletion.h"
#include "edit/movement.h"
#include "edit/typing.h"
#include "files/filecmds.h"
#include "keys/keymap.h"
#include "keys/macros.h"
#include "search/search.h"
#include "tools/cfunctions.h"
#include "tools/help.h"
#include "tools/misc.h"
#include "windows/mouse.h"
#include "windows/wincmds.h"

namespace {
// Its row has no flags, so the dispatcher's own work around a command (reading a deferred file,
// the undo calls, placing the cursor) still happens, and the text is left alone.
int nothing(Window*, uint32_t) { return ResultDone; }

// Serves the prefix code, the unbound key and the codes of group 0x0000 that have no row. It
// returns ResultDone because the message is already shown; ResultNoMemory would make the
// dispatcher report a second error.
int notDefined(Window*, uint32_t) {
    showError("Key not defined.");
    return ResultDone;
}

// The reader's answer for a recording that could not start or grow: memory ran out.
int recordFailed(Window*, uint32_t) { return ResultNoMemory; }

// The handlers from here to mouse fit functions of other shapes to the one signature a row can
// hold. Their result goes back to the dispatcher, which acts on ResultNoMemory and ResultQuit, so
// a wrapper must not swallow a result that matters.
int help(Window* w, uint32_t) { return helpToggle(w); }
int functionList(Window* w, uint32_t) { return cFunctionList(w); }
// Whatever happens in keyGroup, the dispatcher sees ResultDone, so defining or showing a key can
// neither end the editor nor raise the out of memory report from here.
int keys(Window* w, uint32_t code) {
    keyGroup(w, code);
    return ResultDone;
}
// The window is dropped here, but it has already counted: every row and group that names this
// handler carries CmdNotReadOnly, which route tests on the window before calling.
int macro(Window*, uint32_t code) { return macroCommand(code); }
int mouse(Window* w, uint32_t code) { return mouseCommand(w, code); }

// CmdUsesLines is what lets a handler rely on w->curLine: if a deferred file still has no lines
// after the attempt to read it, runCommand returns ResultNoMemory and the handler is not called. A
// handler that touches lines needs this flag in its row.
constexpr uint16_t kMove = CmdUsesLines | CmdInBlocking;
// CmdOffersWritable makes route ask about a read-only window first and drop the command, with
// ResultDone, if it stays read-only. CmdTyped hands the handler the code as it came; without it
// the handler gets commandOf(c), so typeChar would lose whatever commandOf takes off. Binary
// windows accept typing, since CmdNotBinary is absent.
constexpr uint16_t kTyping = CmdChangesText | CmdOffersWritable | CmdUsesLines | CmdTyped;
// CmdNotBinary drops the command in a binary window without a message, so deleteCommand is not
// reached there through these rows. The offer to make the window writable is tested before it.
constexpr uint16_t kDeletion = CmdChangesText | CmdOffersWritable | CmdNotBinary | CmdUsesLines;
// Carries no test for read-only or binary windows, so route calls the handler in both. Rows such
// as TabFwd and InsTime can use it although text changes, because the commands they dispatch pass
// through route with their own flags.
constexpr uint16_t kLines = CmdUsesLines;
// Marks a change but without CmdOffersWritable, so route neither asks nor refuses in a read-only
// window: the handler is called and has to deal with that case itself. The replace rows, built
// from kMove, are alike in this.
constexpr uint16_t kEdit = CmdChangesText | CmdUsesLines;
// Makes runCommand leave a deferred file unread and skip the second recordUndo call, which would
// use w after the handler. A command that may free its window needs this flag. CmdUsesLines is
// absent, so these handlers can be called while w->curLine is null.
constexpr uint16_t kWindow = CmdWindow;
// In a read-only window route returns ResultDone without calling the handler and without a
// message. This covers loading and saving macros and key maps as well as recording and playing.
constexpr uint16_t kMacro = CmdNotReadOnly;
// The dispatcher does not look at the kind itself: it calls recordUndo before the handler whatever
// the row says, and again afterwards unless the first call failed or the row is a window command.
constexpr UndoKind kNo = UndoKind::None;
constexpr UndoKind kChar = UndoKind::Character;
constexpr UndoKind kJournal = UndoKind::Journal;
// For commands that do their work by dispatching others: InsLine goes through NewLine, whose own
// row is kChar. The inner commands bring their own undo kinds, so giving the outer row a recording
// kind as well would describe the same change twice.
constexpr UndoKind kDispatched = UndoKind::Dispatched;

// In code order (rows of one name keep it in the name table).
constexpr CommandRow kRows[] = {
    {PrefixCmd, nullptr, notDefined, 0, kNo},
    {NullCmd, "NullCmd", nothing, 0, kNo},
    {RecordFailed, nullptr, recordFailed, 0, kNo},
    {KeyNotBound, "KeyNotBound", notDefined, 0, kNo},
    // movement: the search codes and two tools share the group
    {CsrRight, "CsrRight", movementGroup, kMove, kNo},
    {CsrLeft, "CsrLeft", movementGroup, kMove, kNo},
    {CsrUp, "CsrUp", movementGroup, kMove, kNo},
    {CsrDn, "CsrDn", movementGroup, kMove, kNo},
    {PageUp, "PageUp", movementGroup, kMove, kNo},
    {PageDn, "PageDn", movementGroup, kMove, kNo},
    {StartOfLine, "StartOfLine", movementGroup, kMove, kNo},
    {EndOfLine, "EndOfLine", movementGroup, kMove, kNo},
    {StartOfFile, "StartOfFile", movementGroup, kMove, kNo},
    {EndOfFile, "EndOfFile", movementGroup, kMove, kNo},
    {StartOfWindow, "StartOfWindow", movementGroup, kMove, kNo},
    {EndOfWindow, "EndOfWindow", movementGroup, kMove, kNo},
    {NextWord, "NextWord", movementGroup, kMove, kNo},
    {PrevWord, "PrevWord", movementGroup, kMove, kNo},
    {PrevMatch, "PrevMatch", searchGroup, kMove, kNo},
    {NextMatch, "NextMatch", searchGroup, kMove, kNo},
    {GotoLine, "GotoLine", movementGroup, kMove, kNo},
    {NewLine, "NewLine", typeChar, kTyping, kChar},
    {SkipLeft, "SkipLeft", movementGroup, kMove, kNo},
    {SkipRight, "SkipRight", movementGroup, kMove, kNo},
    {SearchFwd, "SearchFwd", searchGroup, kMove, kNo},
    {SearchRev, "SearchRev", searchGroup, kMove, kNo},
    // (each confirmed replacement a record; the replacements after All one together)
    {ReplaceFwd, "ReplaceFwd", searchGroup, kMove | CmdChangesText, kJournal},
    {ReplaceRev, "ReplaceRev", searchGroup, kMove | CmdChangesText, kJournal},
    {GoMark1, "GoMark1", movementGroup, kMove, kNo},
    {GoMark1 + 1, "GoMark2", movementGroup, kMove, kNo},
    {GoMark1 + 2, "GoMark3", movementGroup, kMove, kNo},
    {GoMark1 + 3, "GoMark4", movementGroup, kMove, kNo},
    {GoMark5, "GoMark5", movementGroup, kMove, kNo},
    {DropMark1, "DropMark1", movementGroup, kMove, kNo},
    {DropMark1 + 1, "DropMark2", movementGroup, kMove, kNo},
    {DropMark1 + 2, "DropMark3", movementGroup, kMove, kNo},
    {DropMark1 + 3, "DropMark4", movementGroup, kMove, kNo},
    {DropMark5, "DropMark5", movementGroup, kMove, kNo},
    {MakeTopLine, "MakeTopLine", movementGroup, kMove, kNo},
    {AutoSearchFwd, "AutoSearchFwd", searchGroup, kMove, kNo},
    {AutoSearchRev, "AutoSearchRev", searchGroup, kMove, kNo},
    {HelpToggle, "HelpToggle", help, kMove, kNo},
    {LastPlace, "LastPlace", movementGroup, kMove, kNo},
    {C_Function, "C_Function", functionList, kMove, kNo},
    {MouseAct, nullptr, mouse, kMove, kNo},   // a drag's blocking records itself
    // deletion
    {DelCurChar, "DelCurChar", deleteCommand, kDeletion, kChar},
    {DelLastChar, "DelLastChar", deleteCommand, kDeletion, kChar},
    {DelLine, "DelLine", deleteCommand, kDeletion, UndoKind::Line},
    {DelEOL, "DelEOL", deleteCommand, kDeletion, UndoKind::Line},
    {DelNextWord, "DelNextWord", deleteCommand, kDeletion, kDispatched},   // as its deletions
    // miscellaneous
    {ToggleIns, "ToggleIns", miscGroup, kLines, kNo},
    {Abort, "Abort", miscGroup, kLines, kNo},
    {Quit, "Quit", miscGroup, kLines, kNo},
    {BracketMatch, "BracketMatch", miscGroup, kLines, kNo},
    {ToggleAutoIndent, "ToggleAutoIndent", miscGroup, kLines, kNo},
    {ToggleSound, "ToggleSound", miscGroup, kLines, kNo},
    {ToggleCase, "ToggleCase", miscGroup, kLines, kNo},
    {Config, "Config", miscGroup, kLines, kNo},
    {DispValues, "DispValues", miscGroup, kLines, kNo},
    {TabFwd, "TabFwd", miscGroup, kLines, kDispatched},            // spaces
    {TabBackward, "TabBackward", miscGroup, kLines, kDispatched},  // DelLastChar
    {InsTime, "InsTime", miscGroup, kLines, kDispatched},          // its characters
    {DispTime, "DispTime", miscGroup, kLines, kNo},
    {ToggleRegExp, "ToggleRegExp", miscGroup, kLines, kNo},
    {UNDO, "UNDO", miscGroup, kEdit, UndoKind::History},
    {InsLine, "InsLine", miscGroup, kEdit, kDispatched},           // NewLine
    {ViewWord, nullptr, miscGroup, kLines, kNo},
    {Redo, "Redo", miscGroup, kEdit, UndoKind::History},
    {ToggleSyntax, "ToggleSyntax", miscGroup, kLines, kNo},
    // blocks
    {BlockWrt, "BlockWrt", blockCommand, kLines, kNo},
    {BlockLine, "BlockLine", blockCommand, kLines, kNo},
    {BlockInsLine, "InsLine", blockCommand, kEdit, kChar},
    {BlockingLine, "BlockingLine", blockCommand, kEdit, UndoKind::Blocking},
    {BlockingBlock, "BlockingBlock", blockCommand, kEdit, UndoKind::Blocking},
    {BlockAltA, nullptr, blockCommand, kLines, kNo},
    {InsBlock, "InsBlock", blockCommand, kEdit, UndoKind::Paste},
    // files
    {SaveFile, "SaveFile", fileCommand, 0, kNo},
    {LoadFile, "LoadFile", fileCommand, 0, kNo},
    {InsFile, "InsFile", fileCommand, kEdit, kJournal},
    {ReadHorz, "ReadHorz", fileCommand, 0, kNo},
    {ReadVert, "ReadVert", fileCommand, 0, kNo},
    {ReadNext, "ReadNext", fileCommand, 0, kNo},
    {ReadPrev, "ReadPrev", fileCommand, 0, kNo},
    {SaveAll, "SaveAll", fileCommand, 0, kNo},
    {SavePrompt, "SavePrompt", fileCommand, 0, kNo},
    {SaveNone, "SaveNone", fileCommand, 0, kNo},
    {SaveAllOnExit, nullptr, fileCommand, 0, kNo},
    {SaveConfig, "SaveConfig", fileCommand, 0, kNo},
    {ReadConfig, "ReadConfig", fileCommand, 0, kNo},
    {QuickSave, "QuickSave", fileCommand, 0, kNo},
    // windows
    {NextScreen, "NextScreen", windowGroup, kWindow, kNo},
    {PrevScreen, "PrevScreen", windowGroup, kWindow, kNo},
    {SplitHorz, "SplitHorz", windowGroup, kWindow, kNo},
    {SplitVert, "SplitVert", windowGroup, kWindow, kNo},
    {DOSToggle, "DOSToggle", windowGroup, kWindow, kNo},
    {PickWindow, "PickWindow", windowGroup, kWindow, kNo},
    {DelWindow, "DelWindow", windowGroup, kWindow, kNo},
    {WindUp, "WindUp", windowGroup, kWindow, kNo},
    {WindDn, "WindDn", windowGroup, kWindow, kNo},
    {WindRight, "WindRight", windowGroup, kWindow, kNo},
    {WindLeft, "WindLeft", windowGroup, kWindow, kNo},
    // keys and macros
    {QuoteKey, "QuoteKey", macro, kMacro, kNo},
    {RecToggle1, "RecToggle1", macro, kMacro, kNo},
    {RecToggle1 + 1, "RecToggle2", macro, kMacro, kNo},
    {RecToggle1 + 2, "RecToggle3", macro, kMacro, kNo},
    {RecToggle1 + 3, "RecToggle4", macro, kMacro, kNo},
    {RecToggle5, "RecToggle5", macro, kMacro, kNo},
    {Play1, "Play1", macro, kMacro, kNo},
    {Play1 + 1, "Play2", macro, kMacro, kNo},
    {Play1 + 2, "Play3", macro, kMacro, kNo},
    {Play1 + 3, "Play4", macro, kMacro, kNo},
    {Play5, "Play5", macro, kMacro, kNo},
    {LoadMacro, "LoadMacro", macro, kMacro, kNo},
    {SaveMacro, "SaveMacro", macro, kMacro, kNo},
    {LoadKeyMap, "LoadKeyMap", macro, kMacro, kNo},
    {SaveKeyMap, "SaveKeyMap", macro, kMacro, kNo},
    {DefineKey, "DefineKey", keys, 0, kNo},
    {KeyBinding, "KeyBinding", keys, 0, kNo},
    {LoadStartupMacro, nullptr, macro, kMacro, kNo},
    {PlayStartupMacro, nullptr, macro, kMacro, kNo},
};

// One row stands for all typed characters, so it has no code or name of its own. Handler, flags
// and undo kind equal those of the NewLine row; keep the two in step, or a line break will be
// offered, refused or recorded differently from the characters around it.
constexpr CommandRow kTypingRow{0, nullptr, typeChar, kTyping, kChar};

// The codes of a group that have no row: its handler ignores them (a deletion code is still
// offered, refused and recorded as one).
constexpr CommandRow kGroups[8] = {
    {0x0000, nullptr, notDefined, 0, kNo},
    {0x1000, nullptr, movementGroup, kMove, kNo},
    {0x2000, nullptr, deleteCommand, kDeletion, kChar},
    {0x3000, nullptr, miscGroup, kLines, kNo},
    {0x4000, nullptr, blockCommand, kLines, kNo},
    {0x5000, nullptr, fileCommand, 0, kNo},
    {0x6000, nullptr, windowGroup, kWindow, kNo},
    {0x7000, nullptr, macro, kMacro, kNo},
};
}  // namespace

// The tables are constants with static storage, so pointers to them stay valid for the whole run
// and a repeated call registers the same contents. The result is passed on for the caller to
// check.
bool registerCommands() {
    // The group rows are placed by position: the row at index i has base i * 0x1000, so 0x3000 for
    // miscGroup sits at index 3. A group moved or added has to keep to that.
    return registerCommandTable(CommandTable{kRows, &kTypingRow, kGroups});
}
