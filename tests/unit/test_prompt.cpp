// The input field and the pick list, driven by scripted command codes.
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "platform/dirs.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "scenario.h"
#include "scripted.h"

namespace {
// Or-ed into a scripted code, it marks that code as pasted. The same NewLine that ends a field
// when typed ends nothing as NewLine | P.
constexpr uint32_t P = CodePasted;

// What one run of the input field leaves behind, gathered so that a table row can be compared with
// it field by field.
struct EditResult {
    uint32_t code;
    std::string text;   // the caller's buffer afterwards
    uint32_t bells;
};

// Runs editLine once on a private buffer, from column 9 of the last row. The codes must be
// scripted before the call, because editLine reads them until one ends it.
EditResult edit(const std::string& preset, uint32_t size, uint32_t options,
                const std::vector<uint32_t>& codes, uint32_t width = 18) {
    // The buffer has to hold the preset even where the field is told of less: "abcdef" with size 4
    // gets 7 bytes here, so the copy below stays in bounds while editLine still sees a preset too
    // long for it.
    std::vector<char> buffer(std::max<size_t>(size, preset.size() + 1), 0);
    std::memcpy(buffer.data(), preset.c_str(), preset.size() + 1);
    scriptCommands(codes);
    // The bell count runs on from test to test, so only the difference across the call belongs to
    // this run.
    uint32_t before = headlessBells();
    uint32_t code = editLine(9, lastRow, buffer.data(), size, width, options, 0x1E);
    return {code, buffer.data(), headlessBells() - before};
}
}  // namespace

// Each row of the table is one complete run. A row's codes must end with the one that closes the
// field, since the loop below also demands that none is left over.
TEST_F(Scenario, EditLineCodes) {
    openText({""});
    struct Case {
        const char* what;
        const char* preset;
        // The size counts the terminating NUL: a size of 4 takes three characters, which is why
        // "abc" is already full in the rows about the limit.
        uint32_t size, options;
        // The cursor starts after the preset's last character. In "editing keys", "hello" loses
        // its first and last letters to become "ell"; two moves left put the cursor after 'e', so
        // X gives "eXll"; the third CsrRight stops at the end, and Y gives "eXllY".
        std::vector<uint32_t> codes;
        uint32_t code;
        // With Abort this is the preset again: the edits were made on a working copy, so "hello"
        // survives DelLine and 'x'.
        const char* text;
        // One bell for each refused code: CsrUp and CsrDn without EditVertExit make 2. A move or
        // deletion that is stopped at an end of the text rings none.
        uint32_t bells;
    } cases[] = {
        {"first key replaces", "25", 7, EditDigits | EditReplace, {'3', NewLine}, NewLine, "3", 0},
        {"a move ends replacing", "25", 7, EditDigits | EditReplace, {CsrLeft, '3', NewLine},
         NewLine, "235", 0},
        {"a refused letter ends replacing", "25", 7, EditDigits | EditReplace, {'x', '3', NewLine},
         NewLine, "253", 1},
        {"a refused special key keeps replacing", "25", 7, EditReplace, {KeyNotBound, '3', NewLine},
         NewLine, "3", 1},
        {"a special key refused as no digit keeps replacing", "25", 7, EditDigits | EditReplace,
         {KeyNotBound, '3', NewLine}, NewLine, "3", 1},
        {"NullCmd keeps replacing", "25", 7, EditReplace, {NullCmd, '3', NewLine}, NewLine, "3", 0},
        {"insert into a full field beeps", "abc", 4, 0, {StartOfLine, 'x', NewLine}, NewLine, "abc", 1},
        {"typing at the limit beeps", "abc", 4, 0, {'x', NewLine}, NewLine, "abc", 1},
        {"overwrite at the last position replaces", "abc", 4, 0, {ToggleIns, CsrLeft, 'x', NewLine},
         NewLine, "abx", 0},
        {"overwrite appends up to the limit", "ab", 4, 0, {ToggleIns, 'x', 'y', NewLine}, NewLine,
         "abx", 1},
        {"editing keys", "hello", 10, 0,
         {StartOfLine, DelCurChar, EndOfLine, DelLastChar, CsrLeft, CsrLeft, 'X', CsrRight, CsrRight,
          CsrRight, 'Y', NewLine},
         NewLine, "eXllY", 0},
        {"moves and deletions stop at the ends", "", 10, 0,
         {CsrLeft, CsrRight, DelCurChar, DelLastChar, 'a', NewLine}, NewLine, "a", 0},
        {"DelLine empties", "hello", 10, 0, {DelLine, 'a', NewLine}, NewLine, "a", 0},
        {"upper case", "", 10, EditUpper, {'a', '1', 'B', NewLine}, NewLine, "A1B", 0},
        {"a preset longer than the field is dropped", "abcdef", 4, 0, {NewLine}, NewLine, "", 0},
        {"Abort keeps the caller's text", "hello", 10, 0, {DelLine, 'x', Abort}, Abort, "hello", 0},
        {"CsrUp ends with EditVertExit", "ab", 10, EditVertExit, {'c', CsrUp}, CsrUp, "abc", 0},
        {"CsrDn ends with EditVertExit", "ab", 10, EditVertExit, {CsrDn}, CsrDn, "ab", 0},
        {"vertical moves beep otherwise", "ab", 10, 0, {CsrUp, CsrDn, 'c', NewLine}, NewLine, "abc", 2},
        {"DOSToggle ends with EditShellExit", "ls", 10, EditShellExit, {DOSToggle}, DOSToggle, "ls", 0},
        {"DOSToggle beeps otherwise", "ls", 10, 0, {DOSToggle, NewLine}, NewLine, "ls", 1},
        {"pasted text is typed, a pasted line break ends nothing", "*.*", 10, EditReplace,
         {'a' | P, NewLine | P, '\r' | P, 'b' | P, NewLine}, NewLine, "ab", 0},
        {"a NUL is refused", "", 10, 0, {0, 'a', NewLine}, NewLine, "a", 1},
    };
    for (const Case& c : cases) {
        EditResult r = edit(c.preset, c.size, c.options, c.codes);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.bells, c.bells) << c.what;
        // Nothing left means the field ended on the last scripted code and not on an earlier one,
        // which the returned code alone would not show.
        EXPECT_EQ(scriptLeft(), 0u) << c.what;
    }
}

TEST_F(Scenario, EditLineRefusesBadSizesAtOnce) {
    openText({""});
    putString(0, lastRow, "untouched", 0x07);
    // A size of 1 has room for the NUL only, and kNameMax + 1 is the first size above the largest
    // one taken.
    for (uint32_t size : {0u, 1u, kNameMax + 1}) {
        EditResult r = edit("abc", size, 0, {NewLine});
        EXPECT_EQ(r.code, Abort) << size;
        EXPECT_EQ(r.text, "abc") << size;
        EXPECT_EQ(scriptLeft(), 1u) << size;   // nothing was read
    }
    EXPECT_EQ(row(lastRow).substr(0, 9), "untouched");
    // The largest field holds kNameMax - 1 characters.
    std::string full(kNameMax - 1, 'n');
    // The field is full, so 'x' is refused with the one bell; DelLastChar then makes room for 'y'.
    EditResult r = edit(full, kNameMax, 0, {'x', DelLastChar, 'y', NewLine});
    EXPECT_EQ(r.bells, 1u);
    // The characters of the preset are all alike, so dropping the first gives the same string as
    // dropping the last, which is what the field did.
    EXPECT_EQ(r.text, full.substr(1) + "y");
}

TEST_F(Scenario, EditLineShowsAScrolledFieldAndRestoresTheCursor) {
    openText({""});
    // The Z's on both sides of the field show whether drawing strays outside columns 5 to 14.
    fillRect(0, 3, 1, 80, 'Z', 0x07);
    setCursor(2, 2);
    // Set beforehand to show that the field hides this flag while it reads and puts it back when
    // it ends, as the checks below and after the loop demand.
    displayFlags |= DispStatusDirty;
    char buffer[40] = "abcdefghijklmnopqrst";   // 20 characters in a 10-column field
    scriptCommands({StartOfLine, CsrRight, EndOfLine, NewLine});
    EXPECT_EQ(editLine(5, 3, buffer, sizeof buffer, 10, 0, 0x1E), NewLine);
    // One state is recorded for each code read, taken before that code acts: s[0] is the field as
    // first drawn, s[1] follows StartOfLine, s[2] CsrRight and s[3] EndOfLine.
    const std::vector<ReadState>& s = readStates();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].col, 14u);   // after the last character, in the last column of the field
    EXPECT_EQ(s[1].col, 5u);
    EXPECT_EQ(s[2].col, 6u);
    EXPECT_EQ(s[3].col, 14u);
    for (const ReadState& r : s) {
        EXPECT_EQ(r.row, 3u);
        EXPECT_TRUE(r.flags & DispMsgLock);
        EXPECT_FALSE(r.flags & DispStatusDirty);
    }
    // The cursor needs a column of its own after the text, so of the 10 columns 9 show characters:
    // offsets 11 to 19, 'l' to 't', and then a blank at column 14.
    EXPECT_EQ(row(3).substr(0, 16), "ZZZZZlmnopqrst Z");
    EXPECT_EQ(attr(5, 3), 0x1E);
    EXPECT_EQ(attr(14, 3), 0x1E);
    EXPECT_EQ(attr(15, 3), 0x07);
    uint32_t col, r;
    getCursor(&col, &r);
    EXPECT_EQ(col, 2u);
    EXPECT_EQ(r, 2u);
    EXPECT_TRUE(displayFlags & DispStatusDirty);
    EXPECT_FALSE(displayFlags & DispMsgLock);

    // The start of the text brings the field back to offset 0.
    scriptCommands({StartOfLine, NewLine});
    // The buffer still holds the 20 characters, so this run opens scrolled to the end as the first
    // one did, and StartOfLine has to scroll it back.
    editLine(5, 3, buffer, sizeof buffer, 10, 0, 0x1E);
    EXPECT_EQ(row(3).substr(5, 10), "abcdefghij");
}

TEST_F(Scenario, EditLineWidthAndOptionsAreSeparate) {
    openText({""});
    // A width above 255 keeps its options, and its own high bits mean nothing.
    char buffer[100] = "";
    scriptCommands({'a', 'b', NewLine});
    EXPECT_EQ(editLine(0, 3, buffer, sizeof buffer, 300, EditUpper, 0x1E), NewLine);
    EXPECT_STREQ(buffer, "AB");
    EXPECT_EQ(row(3), "AB" + std::string(78, ' '));
    EXPECT_EQ(row(4), std::string(80, ' '));   // the field stops at the console's edge

    // Emptied so that the second run does not go on from "AB".
    buffer[0] = 0;
    uint32_t before = headlessBells();
    scriptCommands({'a', 'b', NewLine});
    // Option bits placed in the width must do nothing: the letters are neither raised to upper
    // case nor refused as non-digits, hence "ab" and no bell.
    editLine(0, 3, buffer, sizeof buffer, EditUpper | EditDigits | 40, 0, 0x1E);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(headlessBells(), before);
}

TEST_F(Scenario, EditLineFieldPastTheEdgeKeepsTheCursorOnScreen) {
    openText({""});
    // The "File:" field: column 7, screenCols - 6 wide.
    char buffer[200];
    std::string text(100, 'q');
    // A different last character tells which end of the text is on the screen.
    text.back() = 'Z';
    std::strcpy(buffer, text.c_str());
    scriptCommands({NewLine});
    // On 80 columns the width is 74, and 7 + 74 = 81 reaches one column too far. The field is cut
    // to columns 7 to 79, so the cursor waits at 79 with the last character just before it.
    editLine(7, lastRow, buffer, sizeof buffer, screenCols - 6, 0, 0x1E);
    EXPECT_EQ(readStates()[0].col, 79u);
    EXPECT_EQ(ch(78, lastRow), 'Z');
    EXPECT_EQ(ch(79, lastRow), ' ');
}

TEST_F(Scenario, EditLineSaveConfigKeepsEditing) {
    openText({""});
    findHomeDir();
    char buffer[20] = "old";
    scriptCommands({DelLine, 'n', 'e', 'w', SaveConfig, Abort});
    EXPECT_EQ(editLine(7, lastRow, buffer, sizeof buffer, 10, 0, 0x1E), Abort);
    EXPECT_STREQ(buffer, "new");   // copied at SaveConfig, kept by the Abort after it
    // The message starts at column 0 and the field is drawn again over it from column 7, so only
    // its first seven characters remain visible.
    EXPECT_EQ(row(lastRow).substr(0, 7), "Config ");
    EXPECT_EQ(row(lastRow).substr(7, 4), "new ");
    const std::vector<ReadState>& s = readStates();
    ASSERT_EQ(s.size(), 6u);
    // s[5] is the read of Abort, the first one after SaveConfig: the lock, given up for the
    // message, must be held again by then.
    EXPECT_TRUE(s[5].flags & DispMsgLock);   // the row is the field's again
    EXPECT_FALSE(displayFlags & DispMsgLock);
}

// The field's extra key is whatever the layer above registers: the field knows no command.
TEST_F(Scenario, EditLineLeavesItsExtraKeyToWhoRegisteredIt) {
    openText({""});
    // Static, so that the lambda below can write to it without a capture.
    static bool rowFree;
    // A static keeps its value when the test is repeated in one process, so it is reset here.
    rowFree = false;
    char buffer[20] = "old";
    // setFieldKey hands back the key registered before. It has to be registered again after the
    // run, or later tests would find DispTime in place of SaveConfig.
    FieldKey editors = setFieldKey(FieldKey{DispTime, [] {
        // Reads the lock at the moment the key acts: the field must have let go of the last row by
        // then, so that the action can show a message there.
        rowFree = !(displayFlags & DispMsgLock);
        showMessage("acted");
    }});
    EXPECT_EQ(editors.code, uint32_t(SaveConfig));
    scriptCommands({'x', DispTime, SaveConfig, 'y', NewLine});
    EXPECT_EQ(editLine(7, lastRow, buffer, sizeof buffer, 10, 0, 0x1E), NewLine);
    setFieldKey(editors);
    EXPECT_TRUE(rowFree);
    EXPECT_STREQ(buffer, "oldxy");   // SaveConfig is no longer the field's: ignored
    EXPECT_EQ(row(lastRow).substr(0, 6), "acted ");
}

// --- the pick list ---------------------------------------------------------------------------

namespace {
// Items with a second field, so the stride is the record's size and not a pointer's.
struct Item {
    // Has to come first: pickFromList gets only the array's start and the stride, so it looks for
    // the name pointer at the beginning of each record.
    const char* name;
    uint64_t payload;
};

// The items point into the strings of names, so names must stay unchanged for as long as the items
// are in use.
struct ItemList {
    std::vector<std::string> names;
    std::vector<Item> items;
    // The pointers are taken from the member after the move, not from the parameter, whose strings
    // are gone once the constructor returns.
    explicit ItemList(std::vector<std::string> n) : names(std::move(n)) {
        for (size_t i = 0; i < names.size(); i++) items.push_back({names[i].c_str(), i});
    }
};

// Two digits keep each name six characters long, the length item() reads back, and make the number
// in a name equal to its index.
ItemList numbered(int n) {
    std::vector<std::string> names;
    char b[16];
    for (int i = 0; i < n; i++) {
        std::snprintf(b, sizeof b, "item%02d", i);
        names.push_back(b);
    }
    return ItemList(names);
}

// Scripts the codes, then runs the list over them. The result is the chosen index, or 0xFFFF when
// nothing was chosen.
uint32_t pick(const ItemList& l, const std::vector<uint32_t>& codes, uint32_t width = 20,
              const char* const* messages = nullptr) {
    scriptCommands(codes);
    return pickFromList(l.items.data(), messages, uint32_t(l.items.size()), sizeof(Item), width);
}

std::vector<uint32_t> times(int n, uint32_t code) { return std::vector<uint32_t>(size_t(n), code); }
// Joins two scripts, as in twenty CsrDn followed by PageUp. A braced list cannot be an operand of
// +, so the callers spell out the vector type for the second part.
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

class PickList : public Scenario {
protected:
    // On 80 x 25 with width 20: frame rows 1-22, columns 28-50; items on rows 2-21 from column 30.
    std::string shown(uint32_t k) { return row(2 + k).substr(29, 21); }
    std::string item(uint32_t k) { return row(2 + k).substr(30, 6); }
    // Finds the selection by its colour in the first column inside the frame. The result is 99,
    // which no row can have, when no row is coloured.
    uint32_t selectedRow() {
        uint32_t found = 99;
        for (uint32_t k = 0; k < 20; k++)
            if (attr(29, 2 + k) == settings.blockColour) found = k;
        return found;
    }
};

TEST_F(PickList, BoxGeometryAndDrawing) {
    openText({""});
    ItemList l({"short", std::string(30, 'w') + "END", "third"});
    setCursor(3, 4);
    EXPECT_EQ(pick(l, {CsrDn, NewLine}), 1u);
    // The casts to uint8_t below matter for codes above 0x7F, which would compare as negative
    // numbers where char is signed.
    uint8_t border = settings.borderColour;
    EXPECT_EQ(uint8_t(ch(28, 1)), 0xC9);
    EXPECT_EQ(uint8_t(ch(50, 1)), 0xBB);
    EXPECT_EQ(uint8_t(ch(28, 22)), 0xC8);
    EXPECT_EQ(uint8_t(ch(50, 22)), 0xBC);
    EXPECT_EQ(uint8_t(ch(28, 10)), 0xBA);
    EXPECT_EQ(uint8_t(ch(50, 10)), 0xBA);
    EXPECT_EQ(uint8_t(ch(29, 1)), 0xCD);
    EXPECT_EQ(attr(28, 1), border);
    EXPECT_EQ(attr(50, 22), border);
    EXPECT_NE(uint8_t(ch(27, 1)), 0xC9);
    EXPECT_EQ(ch(28, 23), ' ');
    // The interior is 21 columns wide: a blank and then the 20 columns of the requested width.
    EXPECT_EQ(shown(0), " short               ");
    EXPECT_EQ(shown(1), " " + std::string(20, 'w'));   // cut inside the frame
    EXPECT_EQ(uint8_t(ch(50, 3)), 0xBA);
    EXPECT_EQ(shown(19), std::string(21, ' '));
    EXPECT_EQ(attr(29, 2), settings.textColour);
    // The bar covers the whole interior, columns 29 to 49, and leaves the frame at column 50 in
    // its own colour.
    EXPECT_EQ(attr(29, 3), settings.blockColour);
    EXPECT_EQ(attr(49, 3), settings.blockColour);
    EXPECT_EQ(attr(50, 3), border);
    EXPECT_EQ(attr(29, 21), settings.textColour);
    const std::vector<ReadState>& s = readStates();
    EXPECT_EQ(s[0].col, 30u);
    EXPECT_EQ(s[0].row, 2u);
    EXPECT_EQ(s[1].row, 3u);
    uint32_t col, r;
    getCursor(&col, &r);
    EXPECT_EQ(col, 3u);
    EXPECT_EQ(r, 4u);
}

TEST_F(PickList, PagesOfFortyFiveItems) {
    openText({""});
    ItemList l = numbered(45);
    struct Case {
        const char* what;
        std::vector<uint32_t> codes;
        // Paging keeps the selected row where it can. Seven CsrDn and two PageDn would lead to 7 +
        // 40 = 47, so the last item, 44, is taken. After twenty CsrDn the list starts at item 1;
        // PageDn then goes to the page starting at 20, not 21, and row 19 there is item 39.
        uint32_t result, first;   // the chosen index and the first item shown
    } cases[] = {
        {"PageDn from the top", {PageDn, NewLine}, 20, 20},
        {"PageDn to the short page", {PageDn, PageDn, NewLine}, 40, 40},
        {"PageDn on the last page", {PageDn, PageDn, PageDn, NewLine}, 40, 40},
        {"PageUp from the last page", {PageDn, PageDn, PageUp, NewLine}, 20, 20},
        {"PageUp on the first page", {CsrDn, PageUp, NewLine}, 1, 0},
        {"the selected row is kept", times(3, CsrDn) + std::vector<uint32_t>{PageDn, PageDn, NewLine},
         43, 40},
        {"the selection stays on the last item", times(7, CsrDn) + std::vector<uint32_t>{PageDn, PageDn, NewLine},
         44, 40},
        {"scrolled by one, PageUp", times(20, CsrDn) + std::vector<uint32_t>{PageUp, NewLine}, 19, 0},
        {"scrolled by one, PageDn", times(20, CsrDn) + std::vector<uint32_t>{PageDn, NewLine}, 39, 20},
        {"EndOfLine on a full page", {EndOfLine, NewLine}, 19, 0},
        {"EndOfLine on the short page", {PageDn, PageDn, EndOfLine, NewLine}, 44, 40},
        {"StartOfLine", {CsrDn, CsrDn, StartOfLine, NewLine}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick(l, c.codes), c.result) << c.what;
        char want[16];
        std::snprintf(want, sizeof want, "item%02u", c.first);
        EXPECT_EQ(item(0), want) << c.what;
        // The row on the screen is the index less the first item shown: 43 - 40 = row 3.
        EXPECT_EQ(selectedRow(), c.result - c.first) << c.what;
        // The page starting at 40 has only 45 - 40 = 5 items; the rows after them must be blank,
        // with nothing left of the page before.
        uint32_t rows = std::min(20u, 45 - c.first);
        std::snprintf(want, sizeof want, "item%02u", c.first + rows - 1);
        EXPECT_EQ(item(rows - 1), want) << c.what;
        for (uint32_t k = rows; k < 20; k++) EXPECT_EQ(shown(k), std::string(21, ' ')) << c.what << k;
    }
}

TEST_F(PickList, ScrollingByOneLine) {
    openText({""});
    ItemList l = numbered(45);
    // Down past the last row: the list moves up by one.
    EXPECT_EQ(pick(l, times(21, CsrDn) + std::vector<uint32_t>{NewLine}), 21u);
    // Nineteen moves reach the last row and the other two scroll, so item 2 is now on top.
    EXPECT_EQ(item(0), "item02");
    EXPECT_EQ(item(18), "item20");
    EXPECT_EQ(item(19), "item21");
    EXPECT_EQ(selectedRow(), 19u);
    // The row above the selection: the bar moves up with the scrolled text and must be taken off
    // there.
    EXPECT_EQ(attr(29, 20), settings.textColour);
    // Back up past the first row: the list moves down by one.
    EXPECT_EQ(pick(l, times(20, CsrDn) + times(20, CsrUp) + std::vector<uint32_t>{NewLine}), 0u);
    // Twenty moves down left item 1 on top. Nineteen moves up reach it, and the twentieth scrolls
    // item 0 in.
    EXPECT_EQ(item(0), "item00");
    EXPECT_EQ(item(1), "item01");
    EXPECT_EQ(item(19), "item19");
    EXPECT_EQ(selectedRow(), 0u);
    EXPECT_EQ(attr(29, 3), settings.textColour);
    // The ends do not move.
    EXPECT_EQ(pick(l, {CsrUp, NewLine}), 0u);
    EXPECT_EQ(pick(l, times(50, CsrDn) + std::vector<uint32_t>{NewLine}), 44u);
    EXPECT_EQ(item(0), "item25");
    EXPECT_EQ(item(19), "item44");
}

TEST_F(PickList, TypeAhead) {
    openText({""});
    ItemList l({"alpha", "Beta", "MAKE", "mango", "main.c", "zeta"});
    uint32_t before = headlessBells();
    // Case is ignored and the first match wins: "ma" finds "MAKE" at 2 before "mango" at 3.
    EXPECT_EQ(pick(l, {'m', 'a', NewLine}), 2u);
    EXPECT_EQ(pick(l, {'m', 'a', 'x', 'n', NewLine}), 3u);   // "max" matches nothing
    EXPECT_EQ(headlessBells(), before + 1);
    EXPECT_EQ(readStates()[3].col, 32u);   // the cursor follows the two typed characters
    // "mai" selects "main.c" at 4; with the 'i' taken back, the search for "ma" starts from the
    // top again and returns to 2.
    EXPECT_EQ(pick(l, {'m', 'a', 'i', DelLastChar, NewLine}), 2u);
    EXPECT_EQ(pick(l, {'z', DelLastChar, NewLine}), 5u);   // an empty prefix moves nothing
    before = headlessBells();
    // DelLastChar on an empty prefix and the unbound key ring once each.
    EXPECT_EQ(pick(l, {DelLastChar, KeyNotBound, 'm' | CodePasted, NewLine}), 0u);
    EXPECT_EQ(headlessBells(), before + 2);   // the paste is dropped without a sound

    // A match below the shown rows becomes the first one shown, on a blanked interior.
    ItemList many = numbered(45);
    // "item3" first matches item 30. It was not on the screen, so the list starts there, with the
    // 15 items up to 44.
    EXPECT_EQ(pick(many, {'i', 't', 'e', 'm', '3', NewLine}), 30u);
    EXPECT_EQ(item(0), "item30");
    EXPECT_EQ(item(14), "item44");
    EXPECT_EQ(shown(15), std::string(21, ' '));
    EXPECT_EQ(selectedRow(), 0u);
    // A match already shown is selected where it stands.
    EXPECT_EQ(pick(many, {'i', 't', 'e', 'm', '1', '2', NewLine}), 12u);
    EXPECT_EQ(item(0), "item00");
    EXPECT_EQ(selectedRow(), 12u);
}

TEST_F(PickList, TypeAheadTakesCharactersOfSeveralBytesWhole) {
    setTextDisplay(TextDisplay::Utf8);
    openText({""});
    ItemList l({"cafard", "café", "日記", "日本"});
    const uint32_t e = charCode(0xE9), nichi = charCode(0x65E5), hon = charCode(0x672C);
    // "caf" alone stops at "cafard"; only the whole last character leads on to index 1.
    EXPECT_EQ(pick(l, {'c', 'a', 'f', e, NewLine}), 1u);
    EXPECT_EQ(pick(l, {nichi, hon, NewLine}), 3u);
    EXPECT_EQ(readStates()[2].col, 34u);   // after two wide characters: four cells
    // DelLastChar takes the whole character back: the prefix is "日" again, whose first name is
    // "日記".
    EXPECT_EQ(pick(l, {nichi, hon, DelLastChar, NewLine}), 2u);
    EXPECT_EQ(pick(l, {'c', 'a', 'f', e, DelLastChar, 'a', NewLine}), 0u);
    // A character no name goes on with is refused and leaves the prefix as it was.
    uint32_t before = headlessBells();
    EXPECT_EQ(pick(l, {nichi, e, hon, NewLine}), 3u);
    EXPECT_EQ(headlessBells(), before + 1);
}

TEST_F(PickList, AbortLeavesTheBox) {
    openText({""});
    ItemList l = numbered(3);
    // Abort returns 0xFFFF whatever is selected, and leaves the list drawn as it stood.
    EXPECT_EQ(pick(l, {CsrDn, Abort}), 0xFFFFu);
    EXPECT_EQ(uint8_t(ch(28, 1)), 0xC9);
    EXPECT_EQ(item(1), "item01");
    EXPECT_EQ(selectedRow(), 1u);
}

TEST_F(PickList, EmptyList) {
    openText({""});
    ItemList l({});
    // NewLine has no item to choose here, so it gives the same result as Abort.
    EXPECT_EQ(pick(l, {CsrDn, CsrUp, PageDn, PageUp, EndOfLine, 'a', NewLine}), 0xFFFFu);
    EXPECT_EQ(uint8_t(ch(28, 1)), 0xC9);
    EXPECT_EQ(uint8_t(ch(50, 22)), 0xBC);
    for (uint32_t k = 0; k < 20; k++) {
        EXPECT_EQ(shown(k), std::string(21, ' '));
        // With no items there is no selection bar either, not even on the first row.
        EXPECT_EQ(attr(29, 2 + k), settings.textColour);
    }
    EXPECT_EQ(pick(l, {Abort}), 0xFFFFu);
}

TEST_F(PickList, NoChoiceLooksLikeAnAbort) {
    // 0xFFFF means "aborted": a longer list offers its first 0xFFFF items only, so that no
    // index chosen is ever taken for an abort.
    openText({""});
    std::vector<std::string> names;
    char b[16];
    // 0x10001 is 65537 names, two more than the list offers.
    for (int i = 0; i < 0x10001; i++) {
        std::snprintf(b, sizeof b, "n%05d", i);
        names.push_back(b);
    }
    ItemList l(names);
    uint32_t bells = headlessBells();
    // The last index offered, 0xFFFF - 1.
    EXPECT_EQ(pick(l, {'n', '6', '5', '5', '3', '4', NewLine}), 65534u);
    // "n6553" selects its first match, 65530. The final '5' would need item 65535, so it is
    // refused with a bell and the selection stays.
    EXPECT_EQ(pick(l, {'n', '6', '5', '5', '3', '5', NewLine}), 65530u);   // 65535 is not offered
    EXPECT_EQ(headlessBells(), bells + 1);
    EXPECT_EQ(pick(l, {'n', '6', '5', '5', '3', '4', CsrDn, CsrDn, NewLine}), 65534u);
    EXPECT_EQ(pick(l, {Abort}), 0xFFFFu);
}

TEST_F(PickList, MessagesFollowTheSelection) {
    openText({""});
    ItemList l = numbered(3);
    const char* const messages[] = {"first item", "second item", "third item"};
    // The caller's lock must not keep the list from showing its own messages, and must still be on
    // while the list reads.
    displayFlags |= DispMsgLock;
    EXPECT_EQ(pick(l, {CsrDn, NewLine}, 20, messages), 1u);
    EXPECT_EQ(row(lastRow).substr(0, 12), "second item ");
    EXPECT_TRUE(readStates()[1].flags & DispMsgLock);
}

TEST_F(PickList, FormulasScaleWithTheConsole) {
    // The console has to get its new size before the text is opened on it.
    headlessStart(120, 40);
    openText({""});
    ItemList l = numbered(50);
    // h = 37, w = 23: left = 59 - 11, top = 19 - 18, 35 items shown.
    EXPECT_EQ(pick(l, {PageDn, NewLine}), 35u);
    EXPECT_EQ(uint8_t(ch(48, 1)), 0xC9);
    EXPECT_EQ(uint8_t(ch(70, 37)), 0xBC);
    EXPECT_EQ(row(2).substr(50, 6), "item35");
}

TEST_F(PickList, AListWiderThanTheConsoleFillsItsWidth) {
    openText({""});
    ItemList wide({std::string(200, 'x')});
    EXPECT_EQ(pick(wide, {NewLine}, 200), 0u);
    EXPECT_EQ(uint8_t(ch(0, 1)), 0xC9);
    EXPECT_EQ(uint8_t(ch(79, 1)), 0xBB);
    // The blank after \xBA also ends the hex escape, which would otherwise take in any hex digit
    // that followed.
    EXPECT_EQ(row(2).substr(0, 3), "\xBA x");
    EXPECT_EQ(uint8_t(ch(79, 2)), 0xBA);
    EXPECT_EQ(readStates()[0].col, 2u);
}

// A prompt run from inside another (the configuration screen's fields, DefineKey's question, a
// search while a block is marked) gives its caller's hold on the last row back.
TEST_F(Scenario, NestedPromptsLeaveTheCallersLockOn) {
    openText({""});
    findHomeDir();
    struct Item {
        const char* name;
    } items[] = {{"one"}, {"two"}};
    const char* const messages[] = {"first", "second"};
    struct Case {
        const char* what;
        std::vector<uint32_t> script;
        // A plain function pointer takes only lambdas without captures, so the items and messages
        // are handed over as arguments.
        void (*run)(Item* items, const char* const* messages);
    } cases[] = {
        {"an input field", {'a', NewLine}, [](Item*, const char* const*) {
             char buffer[20] = "";
             editLine(7, lastRow, buffer, sizeof buffer, 10, 0, 0x1E);
         }},
        {"an input field that saves the settings", {SaveConfig, NewLine},
         [](Item*, const char* const*) {
             char buffer[20] = "";
             editLine(7, lastRow, buffer, sizeof buffer, 10, 0, 0x1E);
         }},
        {"a question", {'y'}, [](Item*, const char* const*) { askYesNo(); }},
        {"a pick list with messages", {CsrDn, NewLine}, [](Item* items, const char* const* messages) {
             pickFromList(items, messages, 2, sizeof(Item), 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both states are tried: a prompt that simply cleared the lock would pass with it off and
        // fail with it on.
        for (bool held : {true, false}) {
            if (held) displayFlags |= DispMsgLock;
            else displayFlags &= ~DispMsgLock;
            scriptCommands(c.script);
            c.run(items, messages);
            EXPECT_EQ(scriptLeft(), 0u);
            EXPECT_EQ(bool(displayFlags & DispMsgLock), held) << (held ? "held" : "not held");
            EXPECT_FALSE(displayFlags & DispRawKey);
        }
    }
}
