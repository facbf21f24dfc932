// Blocks: blocking mode and its highlight, copy, delete, cut, indent, pasting, the marked line,
// BlockWrt, read-only windows and running out of memory.
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "platform/headless.h"
#include "scenario.h"
#include "text/history.h"

namespace {
using Lines = std::vector<std::string>;
using Keys = std::vector<uint32_t>;

Lines pasted() {
    Lines out;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next) out.emplace_back(p->text(), p->length);
    return out;
}

void queue(const Keys& keys) {
    for (uint32_t k : keys) headlessQueueKey(k);
}

const std::string kLineMessage = "Blocking: <ESC> to abort, <C>opy,  <D>elete,  C<u>t";
const std::string kColumnMessage = kLineMessage + ",  <I>ndent";
}  // namespace

// Blocking: the keys move the cursor from the anchor and end with the operation.
class Blocks : public KeyedEdit {
protected:
    int block(uint32_t code, const Keys& keys) {
        queue(keys);
        return command(code);
    }
};

TEST_F(Blocks, EitherCornerMarksTheSameBlock) {
    struct Case {
        const char* what;
        uint32_t code, line, column;
        Keys moves;
    };
    const Lines text = {"one", "two two", "three three", "four", "five"};
    const Case cases[] = {
        {"lines downwards", BlockingLine, 2, 1, {KeyDown, KeyDown}},
        {"lines upwards", BlockingLine, 4, 3, {KeyUp, KeyUp}},
        {"columns from the top left", BlockingBlock, 2, 2, {KeyDown, KeyDown, KeyRight, KeyRight}},
        {"columns from the bottom right", BlockingBlock, 4, 4, {KeyUp, KeyLeft, KeyUp, KeyLeft}},
        {"columns from the top right", BlockingBlock, 2, 4, {KeyDown, KeyDown, KeyLeft, KeyLeft}},
        {"columns from the bottom left", BlockingBlock, 4, 2, {KeyRight, KeyUp, KeyUp, KeyRight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart(text, c.line, c.column);
        Keys keys = c.moves;
        keys.push_back('c');
        EXPECT_EQ(block(c.code, keys), ResultDone);
        EXPECT_EQ(pasted(), (Lines{"two two", "three three", "four"}));
        EXPECT_EQ(pasteBuffer.firstLineNo, 2u);
        EXPECT_EQ(pasteBuffer.lastLineNo, 4u);
        EXPECT_EQ(lines(), text);
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_EQ(w->file->undoCount, 0u);   // a copy leaves no record
        if (c.code == BlockingLine) {
            EXPECT_EQ(pasteBuffer.kind, BlockOfLines);
            EXPECT_EQ(w->lineNo, 2u);   // a line copy ends on the block's first line
            EXPECT_EQ(w->cursorY, 1u);
        } else {
            EXPECT_EQ(pasteBuffer.kind, BlockOfColumns);
            EXPECT_EQ(pasteBuffer.startOffset, 1u);   // columns 2 to 4
            EXPECT_EQ(pasteBuffer.endOffset, 4u);
            EXPECT_EQ(w->lineNo, 6 - c.line);          // the cursor stays at the far corner
        }
    }
}

TEST_F(Blocks, ABurstOfMovesMarksALineForEachKey) {
    Lines text;
    for (int i = 1; i <= 40; i++) text.push_back("line " + std::to_string(i));
    for (uint32_t startRow : {0u, 23u}) {   // from the top, and from the window's bottom row
        SCOPED_TRACE(startRow);
        Window* w = restart(text, 25);
        place(w, 25, 1, startRow);
        for (int i = 0; i < 10; i++) headlessQueueKey(KeyDown, true);   // typed ahead
        headlessQueueKey('c', true);
        EXPECT_EQ(command(BlockingLine), ResultDone);
        EXPECT_EQ(pasteBuffer.firstLineNo, 25u);
        EXPECT_EQ(pasteBuffer.lastLineNo, 35u);
        EXPECT_EQ(pasteBuffer.lines, 11u);
    }
}

TEST_F(Blocks, DeleteCutAndIndent) {
    struct Case {
        const char* what;
        uint32_t code;
        Lines text;
        uint32_t line, column;
        Keys keys;
        Lines want, wantPasted;
        uint32_t wantLine;
    };
    const Lines mixed = {"abcdefgh", "abc", "a", "", "abcdefghij"};
    const Keys columns35 = {KeyDown, KeyDown, KeyDown, KeyDown, KeyRight, KeyRight};
    auto with = [](Keys k, uint32_t last) {
        k.push_back(last);
        return k;
    };
    const Lines earlier = {"earlier"};   // what a copy before left in the paste buffer
    const Case cases[] = {
        {"a line block in the middle", BlockingLine, {"a", "b", "c", "d"}, 2, 1,
         {KeyDown, 'd'}, {"a", "d"}, earlier, 2},
        {"a line block ending on the last line empties it", BlockingLine, {"a", "b", "c", "d"}, 3, 1,
         {KeyDown, 'D'}, {"a", "b", ""}, earlier, 3},
        {"the whole file", BlockingLine, {"a", "b"}, 2, 1, {KeyUp, 'd'}, {""}, earlier, 1},
        {"a line block cut", BlockingLine, {"a", "b", "c", "d"}, 3, 2, {KeyUp, 'u'},
         {"a", "d"}, {"b", "c"}, 2},
        {"columns of mixed lengths deleted", BlockingBlock, mixed, 1, 3, with(columns35, 'd'),
         {"abfgh", "ab", "a", "", "abfghij"}, earlier, 5},
        {"columns of mixed lengths cut", BlockingBlock, mixed, 1, 3, with(columns35, 'U'),
         {"abfgh", "ab", "a", "", "abfghij"}, mixed, 5},
        {"columns of mixed lengths indented", BlockingBlock, mixed, 1, 3, with(columns35, 'i'),
         {"ab   cdefgh", "ab   c", "a", "", "ab   cdefghij"}, earlier, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart({"earlier"});
        block(BlockingLine, {'c'});
        freeLineList(w->file->firstLine);
        fillWindowLines(w, c.text);
        place(w, c.line, c.column, c.line - 1);
        EXPECT_EQ(block(c.code, c.keys), ResultDone);
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(pasted(), c.wantPasted);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->file->lineCount, c.want.size());
        EXPECT_EQ(w->file->changeState, 1);
        EXPECT_TRUE(w->flags & WinRedraw);
    }
}

TEST_F(Blocks, Pasting) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t fromLine, fromColumn;
        Keys marking;
        uint32_t code;
        uint32_t atLine, atColumn;
        Lines want;
        uint32_t wantLine, wantRow;
    };
    const Lines seven = {"AAx", "BBx", "CCx", "DDx", "EEx", "f", "g"};
    const Case cases[] = {
        {"lines above the cursor line", {"a", "b", "c"}, 1, 1, {KeyDown, 'c'}, BlockingLine, 3, 2,
         {"a", "b", "a", "b", "c"}, 5, 4},
        {"five columns on the second-last line add four lines", seven, 1, 1,
         {KeyDown, KeyDown, KeyDown, KeyDown, KeyRight, 'c'}, BlockingBlock, 6, 1,
         {"AAx", "BBx", "CCx", "DDx", "EEx", "AAf", "BBg", "CC", "DD", "EE", ""}, 6, 5},
        {"columns past the end of short lines pad them; the last line gets one after it", {"abcdef", "ab", "abcd"}, 1, 1,
         {KeyDown, KeyRight, 'c'}, BlockingBlock, 2, 6, {"abcdef", "ab   ab", "abcd ab", ""}, 2, 1},
        {"columns inside a line push its text right", {"abcdef", "ab", "xyz", "uvw"}, 1, 2,
         {KeyDown, 'c'}, BlockingBlock, 2, 2, {"abcdef", "abb", "xbyz", "uvw"}, 2, 1},
        {"a column piece shorter than the block is padded", {"abc", "a", "xyz", "xyz", "e"}, 1, 2,
         {KeyDown, KeyRight, 'c'}, BlockingBlock, 3, 1, {"abc", "a", "bcxyz", "  xyz", "e"}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart(c.text, c.fromLine, c.fromColumn);
        block(c.code, c.marking);
        place(w, c.atLine, c.atColumn, c.atLine - 1);
        EXPECT_EQ(command(InsBlock), ResultDone);
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->cursorY, c.wantRow);
        EXPECT_EQ(w->column, c.atColumn);
        EXPECT_EQ(w->file->changeState, 1);
    }
}

TEST_F(Blocks, EmptyBuffersAndRefusingWindows) {
    Window* w = openText({"ab", "cd"});
    uint32_t bells = headlessBells();
    for (uint32_t code : {uint32_t(InsBlock), uint32_t(BlockWrt)}) {
        EXPECT_EQ(command(code), ResultDone);
        EXPECT_TRUE(messageIs("No block marked"));
    }
    EXPECT_EQ(command(BlockInsLine), ResultDone);
    EXPECT_TRUE(messageIs("No Line Marked"));
    EXPECT_EQ(headlessBells(), bells + 3);
    EXPECT_EQ(lines(), (Lines{"ab", "cd"}));

    // Read-only and binary windows copy; Delete, Cut and Indent are ignored and blocking goes
    // on; nothing is pasted or inserted.
    command(BlockLine);
    for (uint32_t flag : {uint32_t(WinReadOnly), uint32_t(WinBinary)}) {
        SCOPED_TRACE(flag);
        freePasteBuffer();
        place(w, 1, 1, 0);
        w->flags |= flag;
        bells = headlessBells();
        EXPECT_EQ(block(BlockingBlock, {KeyDown, KeyRight, 'd', 'U', 'i', 'c'}), ResultDone);
        EXPECT_EQ(pasted(), (Lines{"ab", "cd"}));
        EXPECT_EQ(headlessBells(), bells);
        EXPECT_EQ(block(BlockingLine, {'d', 'u', 'i', KeyEsc}), ResultDone);
        EXPECT_EQ(command(InsBlock), ResultDone);
        EXPECT_EQ(command(BlockInsLine), ResultDone);
        EXPECT_EQ(lines(), (Lines{"ab", "cd"}));
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_EQ(w->file->undoCount, 0u);
        w->flags &= ~flag;
    }
}

TEST_F(Blocks, MarkedLineIsInsertedAboveTheCursorLine) {
    Window* w = openText({"a", "b", "c", "d"});
    place(w, 2, 1, 1);
    EXPECT_EQ(command(BlockLine), ResultDone);
    EXPECT_TRUE(messageIs("Line Marked"));
    place(w, 4, 3, 3);
    command(BlockInsLine);
    command(BlockInsLine);   // the mark stays
    EXPECT_EQ(lines(), (Lines{"a", "b", "c", "b", "b", "d"}));
    EXPECT_EQ(w->lineNo, 6u);
    EXPECT_EQ(w->cursorY, 5u);
    EXPECT_EQ(w->column, 3u);
    EXPECT_EQ(pasteBuffer.first, nullptr);   // independent of the paste buffer
}

TEST_F(Blocks, AbortChangesNothing) {
    Window* w = openText({"ab", "cd", "ef"});
    block(BlockingLine, {'c'});
    place(w, 1, 2, 0);
    EXPECT_EQ(block(BlockingBlock, {KeyDown, KeyRight, 'x', NullCmd, KeyEsc}), ResultDone);
    EXPECT_EQ(lines(), (Lines{"ab", "cd", "ef"}));
    EXPECT_EQ(pasted(), (Lines{"ab"}));
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(w->file->undoCount, 0u);
    EXPECT_EQ(displayFlags & (DispMsgLock | DispTextOnly | DispUndoActive), 0u);
    EXPECT_TRUE(displayFlags & DispLive);
}

// The message line, the highlight while the block grows and shrinks, and what the display
// flags are while blocking waits for a key.
TEST_F(Blocks, MessageAndHighlight) {
    Window* w = openText({"one", "two", "three", "four", "five", "six"});
    const uint8_t lit = settings.blockColour, text = settings.textColour;
    settle();
    // Per row: # when the columns are in the block colour, . when in the text colour.
    auto rowsLit = [&](uint32_t fromCol, uint32_t toCol) {
        std::string s;
        for (uint32_t r = 0; r < 7; r++) {
            char c = '?';
            if (attr(fromCol, r) == lit && attr(toCol, r) == lit) c = '#';
            if (attr(fromCol, r) == text && attr(toCol, r) == text) c = '.';
            s += c;
        }
        return s;
    };
    place(w, 2, 1, 1);
    EXPECT_EQ(block(BlockingLine, {KeyDown, KeyDown}), -1);   // the script ends while it waits
    EXPECT_TRUE(messageIs(kLineMessage));
    EXPECT_EQ(message().substr(kLineMessage.size()), std::string(80 - kLineMessage.size(), ' '));
    EXPECT_EQ(rowsLit(0, 79), ".###...");
    EXPECT_EQ(flagsAtScriptEnd() & (DispMsgLock | DispTextOnly | DispUndoActive),
              uint32_t(DispMsgLock | DispTextOnly | DispUndoActive));

    TearDown();
    SetUp();
    w = openText({"one", "two", "three", "four", "five", "six"});
    settle();
    place(w, 4, 3, 3);
    // Grows up and left, shrinks back down; a redraw (MakeTopLine) keeps the highlight right.
    EXPECT_EQ(block(BlockingBlock, {KeyUp, KeyUp, KeyLeft, KeyDown}), -1);
    EXPECT_TRUE(messageIs(kColumnMessage));
    EXPECT_EQ(rowsLit(1, 2), "..##...");
    EXPECT_EQ(attr(0, 2), text);
    EXPECT_EQ(attr(3, 2), text);
    // From line 3, column 2: up, and the view moves so that line 2 is on the top row.
    EXPECT_EQ(block(BlockingBlock, {KeyUp, ctlKey('P')}), -1);
    EXPECT_EQ(row(0).substr(0, 3), "two");
    EXPECT_EQ(rowsLit(1, 1), "##.....");
    EXPECT_EQ(attr(2, 0), text);
    EXPECT_EQ(attr(0, 1), text);
}

// A window waiting for its redraw when blocking starts (under the banner, after a prompt) is
// drawn in the text colours first: only the block is highlighted.
TEST_F(Blocks, WhatWasPendingIsDrawnBeforeTheHighlight) {
    Window* w = openText({"one", "two", "three"});
    settle();
    paintAttrRect(20, 5, 60, 10, settings.blockColour);   // the banner's box
    w->flags |= WinRedraw;
    EXPECT_EQ(block(BlockingLine, {}), -1);
    EXPECT_EQ(attr(0, 0), settings.blockColour);
    for (uint32_t r = 1; r <= 10; r++) EXPECT_EQ(attr(40, r), settings.textColour) << r;
}

// A jump that redraws the window (to a mark) leaves no highlight where the block was before.
TEST_F(Blocks, AJumpLeavesNoOldHighlight) {
    Lines text;
    for (int i = 1; i <= 200; i++) text.push_back("line " + std::to_string(i));
    Window* w = openText(text);
    place(w, 150, 1, 5);
    command(DropMark1);
    place(w, 100, 1, 20);
    settle();
    EXPECT_EQ(block(BlockingLine, {KeyUp, KeyUp, KeyUp, altLetterKey('J'), '1'}), -1);
    EXPECT_EQ(w->lineNo, 150u);
    for (uint32_t r = 0; r <= 23; r++)
        EXPECT_EQ(attr(0, r), r <= 5 ? settings.blockColour : settings.textColour) << r;
}

TEST_F(Blocks, TheStatusLineComesBackAfterBlocking) {
    Window* w = openText({"one", "two"});
    drawStatusLine();
    std::string status = message();
    block(BlockingLine, {KeyDown, 'c'});
    EXPECT_EQ(message().substr(30), status.substr(30));
    EXPECT_TRUE(w->flags & WinRedraw);
}

// Commands that talk on the message line get it while they run; the blocking message and its
// lock come back afterwards.
TEST_F(Blocks, SearchAndGotoLineInsideBlocking) {
    Window* w = openText({"one", "two", "three", "four", "five", "six"});
    settle();
    // SearchFwd for "two", then DropMark1, whose "Location Marked" the lock keeps off the
    // message line.
    EXPECT_EQ(block(BlockingLine, {KeyF3, 't', 'w', 'o', KeyEnter, KeyAlt1}), -1);
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_TRUE(messageIs(kLineMessage));
    TearDown();
    SetUp();
    w = openText({"one", "two", "three", "four", "five", "six"});
    settle();
    EXPECT_EQ(block(BlockingLine, {altLetterKey('G'), '4', KeyEnter, 'c'}), ResultDone);
    EXPECT_EQ(pasted(), (Lines{"one", "two", "three", "four"}));
    EXPECT_EQ(w->lineNo, 1u);
}

TEST_F(Blocks, ThePasteBufferIsTheProgramsOwn) {
    writeFile("a.txt", "from a\nsecond\n");
    writeFile("b.txt", "in b\n");
    start({"a.txt", "b.txt"});
    keys({altLetterKey('L'), 'c', KeyF10, altLetterKey('I')});
    run();
    EXPECT_EQ(lines(), (Lines{"from a", "in b", ""}));
}

TEST_F(Blocks, BlockWrtWritesThePasteBufferWithLineFeeds) {
    Window* w = openText({"abcdef", "a", "abcdefgh"});
    uint32_t bells = headlessBells();
    place(w, 1, 3, 0);
    block(BlockingBlock, {KeyDown, KeyDown, KeyRight, 'c'});   // columns 3 and 4
    text("out.txt\r");
    command(BlockWrt);
    EXPECT_EQ(readFile("out.txt"), "cd\n\ncd\n");
    EXPECT_TRUE(messageIs("Write complete"));

    // An existing file is replaced only when the user says so.
    block(BlockingLine, {KeyUp, KeyUp, 'c'});
    text("out.txt\rn");
    command(BlockWrt);
    EXPECT_EQ(readFile("out.txt"), "cd\n\ncd\n");
    EXPECT_TRUE(messageIs("Command aborted"));
    text("out.txt\ry");
    command(BlockWrt);
    EXPECT_EQ(readFile("out.txt"), "abcdef\na\nabcdefgh\n");
    EXPECT_EQ(headlessBells(), bells);

    // Abort at the prompt writes nothing.
    keys({KeyEsc});
    command(BlockWrt);
    EXPECT_EQ(listNames(dir), (Lines{"out.txt"}));
}

TEST_F(Blocks, AFailedBlockWrtSaysWhyAndKeepsTheOldFile) {
    Window* w = openText({"abc", "def"});
    block(BlockingLine, {KeyDown, 'c'});
    writeFile("old.txt", "old");
    {
        ScopedFileSizeLimit limit(4);
        text("old.txt\ry");
        command(BlockWrt);
    }
    EXPECT_EQ(readFile("old.txt"), "old");
    EXPECT_TRUE(messageIs("Cannot write old.txt: File too large")) << message();
    text("no/such/dir.txt\r");
    command(BlockWrt);
    EXPECT_TRUE(messageIs("Cannot write")) << message();
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(pasted(), (Lines{"abc", "def"}));
}

// Every allocation of a block command may fail: the text is then as before, or the operation
// is whole, or (indent, column paste) the lines before the failing one are done and the rest
// are as before.
TEST_F(Blocks, OutOfMemoryLeavesWholeLines) {
    struct Case {
        const char* what;
        uint32_t code;
        Keys keys;
        uint32_t copyCode;   // a block copied first, for the paste
        Keys copyKeys;
        bool byLine;         // lines done one by one: a prefix of them may be done
        Lines want, wantPasted;
    };
    const Lines text = {"abcd", "efgh", "ijkl", "mnop"};
    const Keys columns = {KeyDown, KeyDown, KeyRight};
    auto with = [](Keys k, uint32_t last) {
        k.push_back(last);
        return k;
    };
    const Case cases[] = {
        {"copy", BlockingLine, {KeyDown, 'c'}, 0, {}, false, text, {"abcd", "efgh"}},
        {"line cut", BlockingLine, {KeyDown, 'u'}, 0, {}, false, {"ijkl", "mnop"}, {"abcd", "efgh"}},
        {"line cut to the end", BlockingLine, {KeyDown, KeyDown, KeyDown, 'u'}, 0, {}, false, {""}, text},
        {"column cut", BlockingBlock, with(columns, 'u'), 0, {}, false, {"cd", "gh", "kl", "mnop"},
         {"abcd", "efgh", "ijkl"}},
        {"indent", BlockingBlock, with(columns, 'i'), 0, {}, true,
         {"  abcd", "  efgh", "  ijkl", "mnop"}, {}},
        {"column paste", InsBlock, {}, BlockingBlock, with(columns, 'c'), true,
         {"ababcd", "efefgh", "ijijkl", "mnop"}, {}},
        {"line paste", InsBlock, {}, BlockingLine, {KeyDown, 'c'}, false,
         {"abcd", "efgh", "abcd", "efgh", "ijkl", "mnop"}, {}},
        {"marked line", BlockLine, {}, 0, {}, false, text, {}},
    };
    for (const Case& c : cases) {
        for (long k = 0;; k++) {
            SCOPED_TRACE(std::string(c.what) + ", failing allocation " + std::to_string(k));
            Window* w = restart(text);
            if (c.copyCode) block(c.copyCode, c.copyKeys);
            place(w, 1, 1, 0);
            queue(c.keys);
            long before = memFailuresInjected();
            memFailAfter(k, true);
            int result = command(c.code);
            bool failed = memFailuresInjected() > before;
            memFailNever();
            Lines got = lines();
            if (!failed) {
                EXPECT_EQ(result, ResultDone);
                EXPECT_EQ(got, c.want);
                if (!c.wantPasted.empty()) {
                    EXPECT_EQ(pasted(), c.wantPasted);
                }
                if (c.code == BlockLine) {
                    EXPECT_NE(markedLine, nullptr);
                }
                break;
            }
            // Reported, by the command or by the recorder after it.
            EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << result;
            if (c.byLine) {
                ASSERT_EQ(got.size(), text.size());
                bool rest = false;
                for (size_t i = 0; i < got.size(); i++) {
                    if (!rest && got[i] == c.want[i]) continue;
                    EXPECT_EQ(got[i], text[i]);
                    rest = true;
                }
            } else {
                EXPECT_TRUE(got == text || got == c.want);
            }
            if (!c.wantPasted.empty()) {
                // A copy is whole or not there; what a cut took is in the paste buffer.
                EXPECT_TRUE(pasted().empty() || pasted() == c.wantPasted);
                if (got == c.want && got != text) {
                    EXPECT_EQ(pasted(), c.wantPasted);
                }
            }
            if (c.code == BlockLine) {
                EXPECT_EQ(markedLine, nullptr);
            }
            ASSERT_LT(k, 40);
        }
    }
}
