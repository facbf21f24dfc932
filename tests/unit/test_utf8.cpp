// UTF-8 text in text windows: the cells each kind of line draws and the byte offset of every
// cursor column, movement, typing, deletion, column blocks, undo and macros over them, the key
// decoder's characters, and the code-page display that stays for binary windows and other
// locales.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/keydecode.h"
#include "platform/utf8.h"
#include "scenario.h"

namespace {
using Lines = std::vector<std::string>;
using Keys = std::vector<uint32_t>;
using Stops = std::vector<std::pair<uint32_t, uint32_t>>;   // column, byte offset

// The raw keys that type the text: a character of several bytes is one key.
Keys keysOf(const std::string& s, uint32_t flags = 0) {
    Keys out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp, n = decodeUtf8(s.data() + i, s.size() - i, &cp);
        out.push_back((n ? charCode(cp) : uint32_t(static_cast<unsigned char>(s[i]))) | flags);
        i += n ? n : 1;
    }
    return out;
}

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string glyph(const Cell& c) {
    char buf[kGlyphMax];
    return std::string(buf, cellGlyph(c.ch, buf));
}

// The code-page glyphs of bytes, one cell each.
std::string cp(uint8_t byte) { return glyph(Cell{byte, 0x07}); }

const uint32_t kAltB = altLetterKey('B'), kAltI = altLetterKey('I');
constexpr uint32_t kUndoKey = 0x15;   // Ctl-U
constexpr uint32_t kBackspace = 0x08, kDelKey = KeyDel;

class Utf8 : public KeyedEdit {
protected:
    void SetUp() override {
        KeyedEdit::SetUp();
        setTextDisplay(TextDisplay::Utf8);
    }
    // A fresh editor on the lines, the cursor on (line, column).
    Window* open(const Lines& text, uint32_t line = 1, uint32_t column = 1,
                 const std::string& name = "text.c") {
        TearDown();
        SetUp();
        Window* w = openText(text, name);
        place(w, line, 1, line - 1);
        moveTo(w, w->curLine, 0, column);
        return w;
    }
    void press(const Keys& raw) {
        for (uint32_t k : raw) headlessQueueKey(k);
        run();
    }
    std::vector<std::string> cells(uint32_t r, uint32_t n) const {
        std::vector<std::string> out;
        for (uint32_t c = 0; c < n; c++) out.push_back(glyph(displayRow(r)[c]));
        return out;
    }
    Stops walkRight(Window* w) {
        Stops out{{w->column, w->textIndex}};
        for (int guard = 0; guard < 40 && w->textIndex < w->curLine->length; guard++) {
            command(CsrRight);
            out.emplace_back(w->column, w->textIndex);
        }
        return out;
    }
};
}  // namespace

// Each kind of line: the cells it draws, and the column and byte offset of every cursor stop
// stepping right from column 1 to the end; stepping left gives them back in reverse, End goes to
// the last one, and the status line shows its column.
TEST_F(Utf8, LinesDrawTheirCellsAndTheCursorStopsOnCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> cells;
        Stops stops;
    };
    const Case cases[] = {
        {"ASCII", "abc", {"a", "b", "c"}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        {"Latin accents", "Café", {"C", "a", "f", "é"}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}}},
        {"CJK wide", "日本語", {"日", "", "本", "", "語", ""}, {{1, 0}, {3, 3}, {5, 6}, {7, 9}}},
        {"emoji", "a😀b", {"a", "😀", "", "b"}, {{1, 0}, {2, 1}, {4, 5}, {5, 6}}},
        {"combining mark", "e\xcc\x81x", {"e\xcc\x81", "x"}, {{1, 0}, {2, 3}, {3, 4}}},
        {"mark alone at the start", "\xcc\x81" "a", {" \xcc\x81", "a"}, {{1, 0}, {2, 2}, {3, 3}}},
        {"invalid bytes", "\xff\xfe" "A", {cp(0xFF), cp(0xFE), "A"}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        {"lone continuation byte", "\xa9x", {cp(0xA9), "x"}, {{1, 0}, {2, 1}, {3, 2}}},
        {"cut sequence", "\xe6\x97" "a", {cp(0xE6), cp(0x97), "a"}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        {"C1 control", "\xc2\x85" "b", {cp(0xC2), cp(0x85), "b"}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        // The bidirectional controls would have a terminal show the line reordered.
        {"right-to-left override", "a\xe2\x80\xae" "b", {"a", cp(0xE2), cp(0x80), cp(0xAE), "b"},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}},
        {"isolate after a letter", "x\xe2\x81\xa6", {"x", cp(0xE2), cp(0x81), cp(0xA6)},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text});
        settle();
        EXPECT_EQ(cells(0, uint32_t(c.cells.size() + 1)),
                  [&] {
                      auto want = c.cells;
                      want.push_back(" ");
                      return want;
                  }());
        EXPECT_EQ(walkRight(w), c.stops);
        Stops back{{w->column, w->textIndex}};
        while (w->column > 1) {
            command(CsrLeft);
            back.emplace_back(w->column, w->textIndex);
        }
        EXPECT_EQ(Stops(back.rbegin(), back.rend()), c.stops);
        command(EndOfLine);
        EXPECT_EQ(w->column, c.stops.back().first);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        EXPECT_NE(message().find("C\x10" + std::to_string(w->column) + " "), std::string::npos);
        expectInvariants();
    }
}

// The same bytes in the code-page display (another locale, -C) and in a binary window: a byte a
// cell, a column a byte, exactly as before.
TEST_F(Utf8, CodePageDisplayAndBinaryWindowsKeepAByteACell) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary window" : "code-page display");
        Window* w = open({"日本"});
        if (binary) w->flags |= WinBinary;
        else setTextDisplay(TextDisplay::CodePage);
        settle();
        EXPECT_EQ(cells(0, 6), (std::vector<std::string>{cp(0xE6), cp(0x97), cp(0xA5), cp(0xE6),
                                                         cp(0x9C), cp(0xAC)}));
        command(EndOfLine);
        EXPECT_EQ(w->column, 7u);
        EXPECT_EQ(w->textIndex, 6u);
        command(CsrLeft);
        EXPECT_EQ(w->textIndex, 5u);
    }
}

// Up and down keep the column, except where it falls on a wide character's right half: then the
// cursor stands on the character. A wide character at the right edge scrolls into view whole.
TEST_F(Utf8, TheCursorNeverStandsInsideACharacter) {
    Window* w = open({"abcdef", "日本語", "abcdef"}, 1, 4);
    command(CsrDn);
    EXPECT_EQ(w->column, 3u);
    EXPECT_EQ(w->textIndex, 3u);
    command(CsrDn);
    EXPECT_EQ(w->column, 3u);   // the column the snap left it at
    w = open({"abcdef", "日本語"}, 1, 5);
    command(CsrDn);
    EXPECT_EQ(w->column, 5u);
    EXPECT_EQ(w->textIndex, 6u);

    w = open({std::string(79, 'a') + "日x"}, 1, 79);
    command(CsrRight);
    EXPECT_EQ(w->column, 80u);
    EXPECT_EQ(w->cursorX, 78u);   // not 79: both halves are on the screen
    settle();
    EXPECT_EQ(glyph(displayRow(0)[78]), "日");
    EXPECT_TRUE(isWideTail(displayRow(0)[79]));
    command(CsrRight);
    EXPECT_EQ(w->column, 82u);
    EXPECT_EQ(w->textIndex, 82u);
    expectInvariants();

    // A column on a wide character's right half is a broken state the checker names.
    w = open({"日本"}, 1, 3);
    w->column = 2;
    w->cursorX = 1;
    w->textIndex = 0;
    EXPECT_NE(checkInvariants().find("column is not a character's start"), std::string::npos)
        << checkInvariants();
    w->column = 1;
    w->cursorX = 0;
    EXPECT_EQ(checkInvariants(), "");

    // Scrolled so the first column is a wide character's right half: that cell is blank.
    w = open({"日本語x"}, 1, 7);
    w->cursorX = 3;   // the text from column 4 (the right half of 本) at the window's left
    w->flags |= WinRedraw;
    redrawPendingWindows();
    EXPECT_EQ(cells(0, 4), (std::vector<std::string>{" ", "語", "", "x"}));
}

// Word moves step over whole characters (only ASCII letters and digits make words); tab stops
// and the skip moves count cells.
TEST_F(Utf8, WordAndTabMovesStepOverCharacters) {
    struct Step {
        uint32_t code;
        uint32_t lineNo, column, offset;
    };
    const Step steps[] = {
        {NextWord, 1, 6, 6},     // "caf" is a word; é and the blank are not
        {NextWord, 1, 9, 9},
        {PrevWord, 1, 6, 6},
        {NextWord, 1, 9, 9},
        {NextWord, 2, 6, 7},     // past 日本 and the blank
        {StartOfLine, 2, 1, 0},
        {SkipRight, 2, 8, 9},    // eight cells on: the right half of 語, so 語 itself
        {SkipLeft, 2, 1, 0},
        {TabFwd, 2, 10, 12},     // overwrite mode: right up to the tab stop, or past a wide one
        {TabBackward, 2, 8, 9},
    };
    Window* w = open({"café au lait", "日本 x 語語z"}, 1, 1, "notes.txt");   // tabs of 8
    w->flags &= ~uint32_t(WinInsert);
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "after " << commandName(st.code));
        command(st.code);
        EXPECT_EQ(w->lineNo, st.lineNo);
        EXPECT_EQ(w->column, st.column);
        EXPECT_EQ(w->textIndex, st.offset);
    }
}

// Typing a character of several bytes inserts it whole; overwriting replaces a whole character; a
// mark joins the character before it; typing past the end pads with blanks; pasted text too.
TEST_F(Utf8, TypingInsertsWholeCharacters) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t column;
        Keys keys;
        std::string after;
        uint32_t columnAfter;
    };
    const Case cases[] = {
        {"an accent", "ab", 2, keysOf("é"), "aéb", 3},
        {"a wide character", "ab", 2, keysOf("語"), "a語b", 4},
        {"an emoji at the end", "ab", 3, keysOf("😀"), "ab😀", 5},
        {"ASCII after a wide character", "日", 3, keysOf("x"), "日x", 4},
        {"over a wide character", "日本", 1, Keys{KeyIns} + keysOf("x"), "x本", 2},
        {"a wide character over ASCII", "ab", 1, Keys{KeyIns} + keysOf("日"), "日b", 3},
        {"a mark after a letter", "e", 2, keysOf("\xcc\x81"), "e\xcc\x81", 2},
        {"a mark in overwrite mode", "ex", 2, Keys{KeyIns} + keysOf("\xcc\x81"), "e\xcc\x81x", 2},
        {"past the end", "ab", 5, keysOf("é"), "ab  é", 6},
        {"pasted", "x", 1, keysOf("日本", CodePasted), "日本x", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text}, 1, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), Lines{c.after});
        EXPECT_EQ(w->column, c.columnAfter);
        expectInvariants();
    }
    // The row shows what was typed: a mark drawn with its letter.
    open({"e"}, 1, 2);
    press(keysOf("\xcc\x81"));
    settle();
    EXPECT_EQ(cells(0, 2), (std::vector<std::string>{"e\xcc\x81", " "}));
}

// Backspace and Del take a whole character: every byte of it, its marks too.
TEST_F(Utf8, DeletionTakesWholeCharacters) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t column;
        uint32_t key;
        std::string after;
        uint32_t columnAfter;
    };
    const Case cases[] = {
        {"Backspace after a wide character", "日本語", 7, kBackspace, "日本", 5},
        {"Backspace after an accent", "éa", 2, kBackspace, "a", 1},
        {"Del on an emoji", "a😀b", 2, kDelKey, "ab", 2},
        {"Del on a letter with its mark", "e\xcc\x81x", 1, kDelKey, "x", 1},
        {"Backspace after an invalid byte", "a\xff" "b", 3, kBackspace, "ab", 2},
        {"Del on a lone continuation byte", "\xa9\xa9", 1, kDelKey, "\xa9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text}, 1, c.column);
        press({c.key});
        EXPECT_EQ(lines(), Lines{c.after});
        EXPECT_EQ(w->column, c.columnAfter);
        expectInvariants();
    }
    // A join puts the cursor after the cells of the line above.
    Window* w = open({"日本", "x"}, 2, 1);
    press({kBackspace});
    EXPECT_EQ(lines(), Lines{"日本x"});
    EXPECT_EQ(w->column, 5u);
    EXPECT_EQ(w->textIndex, 6u);
}

// A column block is a rectangle of cells: a line's part of it is the characters that start
// inside it. Delete, paste and undo over wide and narrow lines.
TEST_F(Utf8, ColumnBlocksCountCells) {
    const Lines text = {"日本語", "abcdef", "x"};
    Window* w = open(text, 1, 3);
    press({kAltB, KeyDown, KeyRight, 'c'});
    EXPECT_EQ(pasteBuffer.startOffset, 2u);
    EXPECT_EQ(pasteBuffer.endOffset, 4u);
    w = open(text, 1, 3);
    press({kAltB, KeyDown, KeyRight, 'd'});
    EXPECT_EQ(lines(), (Lines{"日語", "abef", "x"}));
    press({kUndoKey, kUndoKey});
    EXPECT_EQ(lines(), text);

    // Pasted at column 1 of the last line: each piece padded to the block's width.
    w = open(text, 1, 3);
    press({kAltB, KeyDown, KeyRight, 'c'});
    moveTo(w, w->file->lastLine, int32_t(w->file->lineCount - w->lineNo), 1);
    press({kAltI});
    EXPECT_EQ(lines(), (Lines{"日本語", "abcdef", "本x", "cd", ""}));
    undoAll(w);   // the padding and the lines the paste added go too
    EXPECT_EQ(lines(), text);

    // Pasted into a line whose column there is a wide character's right half: after it.
    w = open({"ab", "日本"}, 1, 1);
    press({kAltB, 'c'});
    moveTo(w, w->file->lastLine, 1, 2);   // snaps to 日 at column 1
    EXPECT_EQ(w->column, 1u);
    press({kAltI});
    EXPECT_EQ(lineText(2), "a日本");
    expectInvariants();
}

// Undo takes each edit back exactly, however many bytes its character had.
TEST_F(Utf8, UndoGivesTheBytesBack) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t column;
        Keys keys;
        std::string edited;
    };
    const Case cases[] = {
        {"typed characters", "ab", 2, keysOf("é語😀"), "aé語😀b"},
        {"typed over", "日本", 1, Keys{KeyIns} + keysOf("xy"), "xy"},
        {"typed over a letter with its mark", "e\xcc\x81z", 1, Keys{KeyIns} + keysOf("o"), "oz"},
        {"a typed mark", "e", 2, keysOf("\xcc\x81"), "e\xcc\x81"},
        {"Backspace of a wide character", "日本語", 7, {kBackspace, kBackspace}, "日"},
        {"Del of a letter with its mark", "e\xcc\x81x", 1, {kDelKey}, "x"},
        {"Del of an invalid byte", "\xff" "a", 1, {kDelKey}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text}, 1, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), Lines{c.edited});
        undoAll(w);
        EXPECT_EQ(lines(), Lines{c.text});
        expectInvariants();
    }
}

// Edits whose bytes do not end where a cell does: a cursor left on the right half of a wide
// character, a mark at the start of a line that joins what is typed or joined in front of it.
TEST_F(Utf8, UndoOfEditsInsideCellsGivesTheBytesBack) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t line, column;
        Keys keys;
        Lines edited;
    };
    const std::string mark = "\xcc\x81", wide = "\xe6\x97\xa5\xe6\x9c\xac";   // a mark; 日本
    const Case cases[] = {
        {"typed on the right half of a wide character, left there by a deleted line",
         {"ab", wide}, 1, 2, {ctlKey('Y'), 'm'}, {"m" + wide}},
        {"typed in front of a mark", {mark + "x"}, 1, 1, keysOf("q"), {"q" + mark + "x"}},
        {"Backspace on the right half of a wide character that starts its line",
         {"a", "xy", wide}, 2, 2, {ctlKey('Y'), kBackspace}, {"a" + wide}},
        {"a join that puts a mark behind a letter", {"ab", mark + "c"}, 1, 3, {kDelKey}, {"ab" + mark + "c"}},
        {"a join from the start of a line with a mark", {"ab", mark + "c"}, 2, 1, {kBackspace},
         {"ab" + mark + "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open(c.text, c.line, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), c.edited);
        undoAll(w);
        EXPECT_EQ(lines(), c.text);
        redoAll(w);
        EXPECT_EQ(lines(), c.edited);
        expectInvariants();
    }
}

// A macro records a typed character as one code and plays it back whole.
TEST_F(Utf8, MacrosReplayCharactersExactly) {
    open({""});
    press(Keys{KeyF6} + keysOf("é日") + Keys{KeyF6, KeyF5});
    EXPECT_EQ(lines(), Lines{"é日é日"});
}

// Search compares bytes: a UTF-8 string typed at the prompt finds its bytes, and the cursor goes
// to the column after the match.
TEST_F(Utf8, SearchFindsTheBytesOfWhatWasTyped) {
    Window* w = open({"x 日本語 y"});
    press(Keys{KeyF3} + keysOf("本") + Keys{KeyEnter});
    EXPECT_EQ(w->column, 7u);
    EXPECT_EQ(w->textIndex, 8u);
    // Replaced: the cursor goes past each replacement's characters.
    w = open({"日本語本x"});
    press(Keys{ctlKey('R'), 'F'} + keysOf("本") + Keys{KeyEnter} + keysOf("é") + Keys{KeyEnter, 'y', 'y'});
    EXPECT_EQ(lines(), Lines{"日é語éx"});
    EXPECT_EQ(w->column, 7u);
    EXPECT_EQ(w->textIndex, 10u);
    // The field shows what was typed as characters, and steps over them whole.
    open({"abc"});
    press(Keys{KeyF3} + keysOf("日éa") + Keys{KeyLeft, KeyLeft, kBackspace});
    std::vector<std::string> row = cells(lastRow, 80);
    size_t at = 0;
    while (at < row.size() && row[at] != "é") at++;
    ASSERT_LT(at, row.size());
    EXPECT_EQ(row[at + 1], "a");
    EXPECT_NE(row[at - 1], "");   // 日 went whole: no right half is left before é
    uint32_t col, r;
    displayGetCursor(&col, &r);
    EXPECT_EQ(col, at);
}

// Names on the status line show as the text does.
TEST_F(Utf8, FileNamesShowAsCharacters) {
    Window* w = open({"x"});
    snprintf(w->file->name, kNameMax, "/tmp/日本.txt");
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    EXPECT_EQ(cells(lastRow, 13), (std::vector<std::string>{"/", "t", "m", "p", "/", "日", "", "本", "",
                                                            ".", "t", "x", "t"}));
    // A bidirectional control in a name shows as its bytes, on the status line and in a message.
    snprintf(w->file->name, kNameMax, "/tmp/a\xe2\x80\xaetxt.exe");
    const std::vector<std::string> shown = {"/", "t", "m", "p", "/", "a", cp(0xE2), cp(0x80), cp(0xAE), "t"};
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    EXPECT_EQ(cells(lastRow, 10), shown);
    char text[kNameMax + 64];
    showMessage(nameMessage(text, sizeof text, "%s", w->file->name));
    EXPECT_EQ(cells(lastRow, 10), shown);
}

// The code points that are never text: controls, C1 controls, the bidirectional embeddings,
// overrides and isolates; their neighbours are.
TEST(CharacterWidths, ControlsAreNotText) {
    setTextDisplay(TextDisplay::Utf8);
    const std::pair<uint32_t, int> widths[] = {
        {0x09, -1}, {0x41, 1}, {0x85, -1}, {0xE9, 1}, {0x2029, -1}, {0x202A, -1}, {0x202B, -1},
        {0x202C, -1}, {0x202D, -1}, {0x202E, -1}, {0x202F, 1}, {0x2066, -1}, {0x2067, -1},
        {0x2068, -1}, {0x2069, -1}, {0x65E5, 2}, {0x301, 0},
    };
    for (auto [cp, width] : widths) EXPECT_EQ(charWidth(cp), width) << std::hex << cp;
    resetUtf8();
}

// The key decoder: a valid sequence is one character code, typed or pasted, even when it comes
// in pieces; any other byte of the upper half comes as itself.
TEST(KeyDecoderUtf8, SequencesBecomeCharacters) {
    struct Case {
        const char* what;
        std::vector<std::string> feeds;
        Keys keys;
    };
    const Case cases[] = {
        {"an accent", {"é"}, {charCode(0xE9)}},
        {"a wide character and ASCII", {"日a"}, {charCode(0x65E5), 'a'}},
        {"an emoji in pieces", {"\xf0\x9f", "\x98\x80"}, {charCode(0x1F600)}},
        {"a lone continuation byte", {"\xa9x"}, {0xA9, 'x'}},
        {"a cut sequence", {"\xe6\x97x"}, {0xE6, 0x97, 'x'}},
        {"an overlong form", {"\xc0\xaf"}, {0xC0, 0xAF}},
        {"a surrogate", {"\xed\xa0\x80"}, {0xED, 0xA0, 0x80}},
        {"pasted", {"\x1b[200~é\r\x1b[201~"}, {charCode(0xE9) | CodePasted, KeyEnter | CodePasted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyDecoder d;
        d.utf8 = true;
        for (const std::string& f : c.feeds) decoderFeed(d, f);
        Keys got;
        while (decoderQueued(d)) got.push_back(decoderTake(d));
        EXPECT_EQ(got, c.keys);
        EXPECT_FALSE(decoderWaitsForEsc(d));
    }
    // The first bytes of a character wait; when nothing follows they are bytes after all.
    KeyDecoder d;
    d.utf8 = true;
    decoderFeed(d, "\xe6\x97");
    EXPECT_TRUE(decoderWaitsForEsc(d));
    EXPECT_EQ(decoderQueued(d), 0u);
    decoderTimeout(d);
    EXPECT_EQ(decoderTake(d), 0xE6u);
    EXPECT_EQ(decoderTake(d), 0x97u);
    // Without UTF-8 every byte is a key, as before.
    KeyDecoder bytes;
    decoderFeed(bytes, "é");
    EXPECT_EQ(decoderTake(bytes), 0xC3u);
    EXPECT_EQ(decoderTake(bytes), 0xA9u);
}

// The codes themselves: the plane survives, CodePasted is free, and none is a command.
TEST(CharacterCodes, RoundTripAndStayApartFromCommands) {
    for (uint32_t cp : {0x80u, 0xE9u, 0x4E00u, 0x6000u, 0x1F600u, 0x10FFFFu}) {
        uint32_t code = charCode(cp);
        EXPECT_EQ(codePointOf(code), cp);
        EXPECT_EQ(code & CodePasted, 0u);
        EXPECT_EQ(codePointOf(commandOf(code | CodePasted)), cp);
        EXPECT_TRUE(isTypedChar(code));
    }
    EXPECT_FALSE(isCharCode(CsrRight));
    EXPECT_FALSE(isCharCode(0xE9));
}

// -U and -C choose the display whatever the locale; without them the headless console, like any
// locale that is not UTF-8, shows a byte a cell. They are options, never names.
TEST_F(Scenario, TheOptionsChooseTheDisplay) {
    struct Case {
        std::vector<std::string> args;
        bool utf8;
    };
    const Case cases[] = {
        {{"a.txt"}, false}, {{"-U", "a.txt"}, true}, {{"-u", "a.txt"}, true},
        {{"-C", "a.txt"}, false}, {{"-UC", "a.txt"}, false}, {{"-RU", "a.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TearDown();
        SetUp();
        writeFile("a.txt", "日本\n");
        EXPECT_EQ(start(c.args), -1);
        EXPECT_EQ(utf8Display(), c.utf8);
        EXPECT_EQ(lineColumns(currentWindow, currentWindow->file->firstLine), c.utf8 ? 4u : 6u);
        EXPECT_EQ(countFileWindows(currentWindow->file->id), 1u);   // no file named "-U"
    }
}

// On a long line the mapping remembers how far its text is ASCII: random edits and moves there
// must keep every figure what a walk from the line's start gives.
TEST_F(Utf8, ALongLineMapsAsAWalkFromItsStart) {
    // The offset of a column, by walking the characters from the start.
    auto walkedOffset = [](const LineNode* line, uint32_t column0) {
        uint32_t offset = 0, col = 0;
        while (offset < line->length) {
            CharSpan c = charAt(line->text() + offset, line->length - offset, true);
            if (col + c.cells > column0) return offset;
            offset += c.bytes;
            col += c.cells;
        }
        return offset + (column0 - col);
    };
    Window* w = open({std::string(300, 'a') + "z", "short"}, 1, 280);
    const Keys moves[] = {{KeyRight}, {KeyLeft}, {KeyEnd}, {KeyHome}, {KeyDown}, {KeyUp}, {kBackspace},
                          {kDelKey}, keysOf("é"), keysOf("日"), {'x'}, {KeyIns}};
    std::mt19937 rng(7);
    for (int round = 0; round < 400; round++) {
        const Keys& k = moves[rng() % std::size(moves)];
        if (rng() % 8 == 0) moveTo(w, w->curLine, 0, 1 + rng() % 320);
        press(k);
        SCOPED_TRACE(round);
        ASSERT_EQ(w->textIndex, walkedOffset(w->curLine, w->column - 1));
        uint32_t cells = 0;
        for (uint32_t o = 0; o < w->curLine->length;) {
            CharSpan c = charAt(w->curLine->text() + o, w->curLine->length - o, true);
            cells += c.cells;
            o += c.bytes;
        }
        ASSERT_EQ(lineColumns(w, w->curLine), cells);
    }
}

// Another window on the line keeps its column while text changes before it, and its byte offset
// follows; where that column comes to lie inside a character (a wide one, an emoji), the window
// stands on the character, its cursor as many cells further left.
TEST_F(Utf8, OtherWindowsKeepTheirColumnAsTheTextMoves) {
    Window* w = open({"ab😀x"}, 1, 3);
    Window* other = sibling(w);
    moveTo(other, other->curLine, 0, 5);   // on x
    struct Step {
        Keys keys;
        std::string text;
        uint32_t column, offset;   // the other window's
    };
    const Step steps[] = {
        {{'Z'}, "abZ😀x", 4, 3},           // column 5 is 😀's right half now
        {{kBackspace}, "ab😀x", 3, 2},     // and column 4 is
        {keysOf("é"), "abé😀x", 3, 2},
        {keysOf("\xcc\x81"), "abé\xcc\x81😀x", 3, 2},
        {{kBackspace}, "ab😀x", 3, 2},
        {Keys{KeyHome} + keysOf("日"), "日ab😀x", 3, 3},
    };
    uint32_t x = other->cursorX;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.text);
        press(st.keys);
        EXPECT_EQ(lines(), Lines{st.text});
        EXPECT_EQ(other->column, st.column);
        EXPECT_EQ(other->textIndex, st.offset);
        EXPECT_EQ(other->cursorX, x - (5 - st.column));
        expectInvariants();
    }
}

// Two windows on "ab", the cursors on b; one types 日 at the line's start, which puts the
// other's column on the wide character's right half. What the other window does next starts
// from the character's start (these once read before the line's text, or typed a cell left).
TEST_F(Utf8, AWideCharacterTypedInOneWindowLeavesTheOtherOnACharacter) {
    const uint32_t kAltS = altLetterKey('S'), kAltW = altLetterKey('W');
    struct Case {
        const char* what;
        Keys keys;   // in the other window
        std::string after;
        uint32_t column;
    };
    const Case cases[] = {
        {"Backspace", {kBackspace}, "日ab", 1},
        {"Shift-Tab", {KeyBackTab}, "日ab", 1},
        {"typing", {'x'}, "x日ab", 2},
        {"Del", {kDelKey}, "ab", 1},
        {"Right", {KeyRight}, "日ab", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* first = open({"ab"});
        press({KeyRight, kAltS, 'h', KeyHome});
        Window* typing = currentWindow;
        press(keysOf("日"));
        EXPECT_EQ(typing->column, 3u);
        press({kAltW, KeyUp});
        Window* other = currentWindow;
        ASSERT_NE(other, typing);
        ASSERT_EQ(other->file, first->file);
        EXPECT_EQ(other->column, 1u);
        EXPECT_EQ(other->textIndex, 0u);
        expectInvariants();
        press(c.keys);
        EXPECT_EQ(lines(), Lines{c.after});
        EXPECT_EQ(other->column, c.column);
        expectInvariants();
    }
}
