// What the syntax colouring knows of a file (FileRecord::syntax): its language, and the states
// some of its lines start in, so that the rows of a window are coloured right however far above
// it a comment or a string began, without scanning from the top of the file each time.
//
// The states are kept sparsely: at the line index's anchors (text/lineindex.h), about every
// thousand lines, and for the few stretches of lines drawn last. The state of any other line is
// worked out from the nearest known one above it, and what the scan passes is kept. A change to
// the text makes what is known below it unknown, lazily: the text-edit API reports every change,
// and the first time a line below is wanted the change's lines are scanned again; when they end
// in the state they ended in before (typing inside a line nearly always does), nothing below
// changed and nothing is forgotten.
#pragma once
#include <cstdint>
#include <string>

#include "core/state.h"
#include "text/syntax.h"
#include "text/textedit.h"

// Before a file's lines are first drawn (once they are read): the memory of what is known of
// them, made now, since drawing allocates nothing. false when memory ran out: the file is then
// shown without syntax colours.
bool syntaxPrepare(FileRecord* f);
// The language w shows its file in: Plain when syntax colours are off, in a binary window, for
// a file never to be coloured (the help text), and for a file not prepared.
Language syntaxLanguageOf(const Window* w);
// The state line lineNo (node `line`) of w's file starts in; syntaxLanguageOf(w) said it is
// coloured.
SyntaxState syntaxStateAt(const Window* w, const LineNode* line, uint32_t lineNo);
// After scanning line lineNo: `next` is the state line lineNo + 1 starts in. true when that is not
// what it was: the lines below look different now and are to be drawn again.
bool syntaxLineScanned(const Window* w, uint32_t lineNo, SyntaxState next);

// The text-edit API's reports of every change, before it is made and after.
bool syntaxWatchesEdits();
void syntaxBeforeEdit(const TextEdit& edit);
void syntaxAfterEdit(const TextEdit& edit);

// The file's lines were replaced, or its name changed: everything is worked out afresh.
void syntaxForget(FileRecord* f);
// The file is never coloured (the help text).
void syntaxNeverColour(FileRecord* f);

// For the invariant checker: what is wrong with what is known of w's file ("" when every state
// kept is the state its line starts in, as a scan from the top gives it; those below a change
// not settled yet are left out). Files of more than 50,000 lines are not checked.
std::string checkSyntaxStates(const Window* w);

void resetSyntaxState();
