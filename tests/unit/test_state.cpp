// Editor state: window records, the screen ring and the file-sharing rule.
#include "console/layout.h"
#include "console/screen.h"
#include "core/memory.h"
#include "core/state.h"
#include "text/linestore.h"
#include "text/textedit.h"
#include "scenario.h"

namespace {
class State : public Scenario {
protected:
    // A second window on the current window's file, in a new screen after the current one.
    Window* siblingScreen() { return sibling(currentWindow); }
    Window* otherFileScreen(const char* name) {
        Window* n = newWindow();
        snprintf(n->file->name, kNameMax, "%s", name);
        n->file->id = nextFileId++;
        n->file->firstLine = n->file->lastLine = n->curLine = allocLine(0);
        n->file->lineCount = 1;
        linkScreenAfter(currentWindow, n);
        reanchorScreens(currentWindow);
        return n;
    }
};
}  // namespace

TEST_F(State, NewWindowDefaults) {
    openText({"x"});
    Window* w = newWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nextScreen, w);
    EXPECT_EQ(w->prevInScreen, w);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(w->lineNo, 1u);
    EXPECT_EQ(w->right, 79u);
    EXPECT_EQ(w->bottom, 23u);
    EXPECT_EQ(w->width, 80u);
    EXPECT_EQ(w->height, 24u);
    EXPECT_EQ(w->flags, uint32_t(WinInsert));
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(w->windowCount, 1u);
    freeWindow(w);
}

TEST_F(State, GeometryFollowsTheConsole) {
    computeGeometry(80, 25);
    EXPECT_EQ(minSplitWidth, 20u);
    EXPECT_EQ(minSplitHeight, 6u);
    EXPECT_EQ(saveBytes, 4000u);
    computeGeometry(80, 20);
    EXPECT_EQ(saveBytes, 25u * 80 * 2);   // never below 25 rows
    computeGeometry(132, 50);
    EXPECT_EQ(saveBytes, 50u * 132 * 2);
    EXPECT_EQ(minSplitWidth, 22u);        // 132 / (132 / 20)
}

TEST_F(State, SingleScreenLinksToItself) {
    Window* w = openText({"a"});
    EXPECT_EQ(w->nextScreen, w);
    EXPECT_EQ(w->prevScreen, w);
    expectInvariants();
}

TEST_F(State, UnlinkScreenRelinksBothNeighbours) {
    Window* a = openText({"a"});
    Window* b = otherFileScreen("b");
    Window* c = nullptr;
    currentWindow = b;
    reanchorScreens(b);
    c = otherFileScreen("c");
    // Screens a, b, c; split a so the previous screen has two windows.
    currentWindow = a;
    reanchorScreens(a);
    Window* a2 = newWindow(a->file);
    *a2 = *a;
    a->windowCount++;
    linkWindowAfter(a, a2);
    splitArea(a, a2, true);
    reanchorScreens(a);
    expectInvariants();
    // Remove b (between a and c).
    currentWindow = a;
    freeLineList(b->file->firstLine);
    unlinkScreen(b);
    EXPECT_EQ(a->nextScreen, c);
    EXPECT_EQ(a2->nextScreen, c);
    EXPECT_TRUE(inSameScreen(c->prevScreen, a));
    // From the other window of a's screen, the next screen is c.
    currentWindow = a2;
    reanchorScreens(a2);
    EXPECT_EQ(a2->nextScreen, c);
    expectInvariants();
}

TEST_F(State, CountingAndFindingSkipTheShell) {
    Window* a = openText({"a"});
    Window* s = siblingScreen();
    otherFileScreen("/elsewhere/other.c");
    EXPECT_EQ(countFileWindows(a->file->id), 2u);
    EXPECT_EQ(countFileWindows(0), 0u);   // the shell window
    EXPECT_EQ(findOtherWindowOnFile(a), s);
    EXPECT_EQ(findOtherWindowOnFile(s), a);
    FileRecord probeFile{};
    Window probe{};
    probe.file = &probeFile;
    snprintf(probe.file->name, kNameMax, "%s", a->file->name);
    probe.file->name[0] ^= 0x20;   // names compare byte for byte
    EXPECT_EQ(findOtherWindowOnFile(&probe), nullptr);
}

TEST_F(State, SyncSiblingsKeepLineNumbersTrue) {
    std::vector<std::string> text(40, "line");
    Window* a = openText(text);
    Window* b = siblingScreen();
    // b shows lines 21..44 with the cursor on line 25 (row 4).
    auto moveB = [&](uint32_t lineNo) { cursorTo(b, lineNo); };
    moveB(25);
    b->cursorY = 4;
    // n empty lines right below a's cursor line.
    auto insertBelowA = [&](uint32_t n) {
        LineNode* first = allocLine(0);
        LineNode* last = first;
        for (uint32_t i = 1; i < n; i++) {
            linkAfter(last, allocLine(0));
            last = last->next;
        }
        textInsertLines(a, a->curLine->next, a->lineNo + 1, first, last, n);
    };
    // Three lines inserted above b's view shift its line number.
    insertBelowA(3);
    EXPECT_EQ(b->lineNo, 28u);
    EXPECT_EQ(b->file->lineCount, 43u);
    EXPECT_TRUE(b->flags & WinRedraw);
    expectInvariants();
    // Lines inserted inside b's view, above its cursor line, keep it on its line too.
    LineNode* p = a->file->firstLine;
    for (int i = 1; i < 26; i++) p = p->next;
    a->curLine = p;
    a->lineNo = 26;
    insertBelowA(1);
    EXPECT_EQ(b->lineNo, 29u);
    a->curLine = b->curLine->prev;
    a->lineNo = 28;
    insertBelowA(2);
    EXPECT_EQ(b->lineNo, 31u);
    // Below b's cursor line nothing moves.
    a->curLine = b->curLine->next;
    a->lineNo = 32;
    insertBelowA(1);
    EXPECT_EQ(b->lineNo, 31u);
    expectInvariants();
    // A line inserted above a window on the same line leaves that window on its node.
    moveB(10);
    a->curLine = b->curLine;
    a->lineNo = 10;
    LineNode* n = allocLine(0);
    insertLineAbove(a, n);
    EXPECT_EQ(b->lineNo, 11u);
    expectInvariants();
}

TEST_F(State, SiblingsShareOneFileRecord) {
    Window* a = openText({"one", "two"});
    Window* b = siblingScreen();
    ASSERT_EQ(b->file, a->file);
    EXPECT_EQ(a->file->windows, 2u);
    // 20 more bytes do not fit in the line: it grows, and may move.
    ASSERT_TRUE(textInsert(a, a->curLine, 1, 3, "twenty bytes of text", 20, 100));
    LineNode* moved = a->curLine;
    EXPECT_EQ(b->curLine, moved);
    EXPECT_EQ(b->file->firstLine, moved);
    EXPECT_EQ(b->file->changeState, 1);
    // A per-file field set through one window is the other's without any copying.
    b->flags &= ~uint32_t(WinRedraw);
    a->file->lineEnd = LineEndCRLF;
    EXPECT_EQ(b->file->lineEnd, LineEndCRLF);
    // What is left to do after such a change is the other window's redraw.
    syncSiblingWindows(a);
    EXPECT_TRUE(b->flags & WinRedraw);
    expectInvariants();
}

TEST_F(State, TheRecordGoesWithTheLastWindowOnIt) {
    Window* a = openText({"one"});
    FileRecord* f = a->file;
    Window* b = newWindow(f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(f->windows, 2u);
    freeWindow(b);   // the other window still holds the record
    EXPECT_EQ(f->windows, 1u);
    EXPECT_EQ(f->name, std::string(a->file->name));
    // A window that shares another record leaves its own, freed (the sanitizer sees a leak
    // or a use after free otherwise).
    Window* c = newWindow();
    ASSERT_NE(c, nullptr);
    shareFileRecord(c, f);
    EXPECT_EQ(c->file, f);
    EXPECT_EQ(f->windows, 2u);
    freeWindow(c);
    EXPECT_EQ(f->windows, 1u);
    // Out of memory for the record or for the window: no window, nothing held.
    for (long fail = 0; fail < 2; fail++) {
        memFailAfter(fail);
        EXPECT_EQ(newWindow(), nullptr) << fail;
        memFailNever();
    }
    // Sharing a record asks only for the window.
    memFailAfter(0);
    EXPECT_EQ(newWindow(f), nullptr);
    memFailNever();
    EXPECT_EQ(f->windows, 1u);
    expectInvariants();
}

TEST_F(State, InvariantCheckerCatchesBrokenState) {
    Window* w = openText({"a", "b", "c"});
    expectInvariants();
    struct Case {
        const char* what;
        void (*breakIt)(Window*);
        void (*mendIt)(Window*);
    } cases[] = {
        {"lineCount", [](Window* w) { w->file->lineCount = 4; }, [](Window* w) { w->file->lineCount = 3; }},
        {"curLine", [](Window* w) { w->lineNo = 2; }, [](Window* w) { w->lineNo = 1; }},
        {"textIndex", [](Window* w) { w->textIndex = 5; }, [](Window* w) { w->textIndex = 0; }},
        {"cursor", [](Window* w) { w->cursorY = 30; }, [](Window* w) { w->cursorY = 0; }},
        {"windowCount", [](Window* w) { w->windowCount = 2; }, [](Window* w) { w->windowCount = 1; }},
        {"ring", [](Window* w) { w->nextInScreen = shellWindow; },
         [](Window* w) { w->nextInScreen = w; }},
        {"changeState", [](Window* w) { w->file->changeState = 0; }, [](Window* w) { w->file->changeState = 2; }},
        {"record's window count", [](Window* w) { w->file->windows = 2; }, [](Window* w) { w->file->windows = 1; }},
        {"undo count", [](Window* w) { w->file->undoCount = 1; }, [](Window* w) { w->file->undoCount = 0; }},
    };
    for (const Case& c : cases) {
        c.breakIt(w);
        EXPECT_NE(checkInvariants(), "") << c.what;
        c.mendIt(w);
        EXPECT_EQ(checkInvariants(), "") << c.what;
    }
}

TEST_F(State, ActivateWindowSavesAndRestoresTheShellScreen) {
    Window* w = openText({"text"});
    putString(0, 3, "shell output", 0x07);
    currentWindow = shellWindow;
    activateWindow(shellWindow, w);
    putString(0, 3, "editor text!", 0x17);
    activateWindow(w, shellWindow);
    EXPECT_EQ(row(3).substr(0, 12), "shell output");
    EXPECT_EQ(currentWindow, shellWindow);
}

TEST_F(State, WindowsMustTileTheirScreen) {
    struct Edges {
        uint32_t left, top, right, bottom;
    };
    struct Case {
        const char* what;
        Edges a, b;   // on the 80 x 24 editing area
        bool tiles;
    } cases[] = {
        {"side by side, one column between", {0, 0, 39, 23}, {41, 0, 79, 23}, true},
        {"one above the other, one row between", {0, 0, 79, 11}, {0, 13, 79, 23}, true},
        {"overlapping", {0, 0, 41, 23}, {41, 0, 79, 23}, false},
        {"touching, no separator", {0, 0, 39, 23}, {40, 0, 79, 23}, false},
        {"two columns between", {0, 0, 38, 23}, {41, 0, 79, 23}, false},
        {"a gap at the right edge", {0, 0, 39, 23}, {41, 0, 78, 23}, false},
        {"a gap along the bottom", {0, 0, 39, 22}, {41, 0, 79, 22}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* a = openText({"a"});
        Window* b = newWindow(a->file);
        *b = *a;
        a->windowCount++;
        linkWindowAfter(a, b);
        reanchorScreens(a);
        setEdges(a, c.a.left, c.a.top, c.a.right, c.a.bottom);
        setEdges(b, c.b.left, c.b.top, c.b.right, c.b.bottom);
        EXPECT_EQ(checkInvariants().empty(), c.tiles) << checkInvariants();
    }
}

TEST_F(State, DisplayScopesNestAndGiveBackWhatTheyTook) {
    openText({"x"});
    displayFlags = DispLive | DispMsgLock;
    {
        DisplayScope prompt(DispMsgLock | DispRawKey);
        EXPECT_EQ(displayFlags, uint32_t(DispLive | DispMsgLock | DispRawKey));
        {
            DisplayScope message(0, DispMsgLock);   // a message shown from inside the prompt
            EXPECT_EQ(displayFlags, uint32_t(DispLive | DispRawKey));
            displayFlags |= DispStatusDirty;       // a bit the scope does not own stays
        }
        EXPECT_EQ(displayFlags, uint32_t(DispLive | DispMsgLock | DispRawKey | DispStatusDirty));
    }
    // The caller's lock is still on; only the raw-key bit the prompt added is gone.
    EXPECT_EQ(displayFlags, uint32_t(DispLive | DispMsgLock | DispStatusDirty));
}
