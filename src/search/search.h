// Search and replace: the search codes of the movement group (0x1000), which the dispatcher
// gives to this group. One search string and one replacement string serve every window; the
// setting regexSearch picks the engine (search/plain or search/regex), caseSensitive the
// comparison.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "search/plain.h"
#include "search/regex.h"
#include "text/linestore.h"

// The group's entry: PrevMatch, NextMatch, SearchFwd, SearchRev, ReplaceFwd, ReplaceRev,
// AutoSearchFwd and AutoSearchRev. A replace in a read-only window does nothing at all; after
// the others the windows on the file follow. 7, or 5 when memory ran out while replacing.
int searchGroup(Window* w, uint32_t code);
bool isSearchCode(uint32_t code);
// One of the eight commands in w: prompts, searches, confirms and replaces. Callable while
// another command holds the screen (blocking mode), once its caller has released the message
// line. 7, or 5 when memory ran out while replacing.
int searchCommand(Window* w, uint32_t code);

// Where a search found its match, or starts from: one for the program.
struct MatchRecord {
    uint32_t lineNo;          // 1-based
    uint32_t start;           // offset of the match in its line
    LineNode* node;           // the line
    uint32_t replaceLength;   // bytes the replacement takes the place of
    uint32_t matchLength;
};

// A search string compiled for the engine the setting picked, held by the command searching
// with it; a regular expression's search keeps its step allowance here.
struct SearchPattern {
    bool regex = false;
    PlainPattern plain;
    RegexPattern expression;
    RegexSearch progress;
};
// Compiles text for the engine regexSearch picks and the direction, caseSensitive deciding the
// comparison; an expression for the characters of UTF-8 text when `characters` (a window that
// shows UTF-8), else for bytes. false when the expression is in error (the error was shown).
bool compileSearch(SearchPattern& pattern, const char* text, bool forward, bool characters = false);

enum class SearchOutcome : uint8_t { Found, NotFound, GaveUp };   // GaveUp: too much backtracking
// Searches the file from the record's line and offset with the compiled pattern, forwards
// (matches from the offset on) or backwards (matches ending at or before it); leaves a match's
// line, node, start and length in the record. With refuseEmptyAtStart an empty match right at
// the starting offset is passed over.
SearchOutcome searchFile(SearchPattern& pattern, MatchRecord& record, bool forward,
                         bool refuseEmptyAtStart = false);
// Replaces the record's replaceLength bytes at its start by the n bytes of replacement, through
// the text-edit API (a line that must grow gets exactly the room it needs); the record gets the
// line's node, which may have moved. false when out of memory, nothing changed.
bool replaceMatch(Window* w, const char* replacement, uint32_t n, MatchRecord& record);

void resetSearch();
