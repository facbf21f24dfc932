// Cursor movement and navigation: moveTo, saved places and the movement group.
#include "edit/movement.h"

#include <algorithm>
#include <cstdlib>

#include "config/tabs.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "text/lineindex.h"
#include "text/linestore.h"

namespace {

// The GotoLine field offers the previous entry. Ten digits reach every line a file can have.
char gotoEntry[11] = "";

// --- the primitive moves, shared by the commands and the word motions ---

// Sideways by a whole character: over both cells of a wide one, over the marks joined to one.
void csrRight(Window* w) {
    // Columns on the window count from 1 and those in a TextPlace from 0. A tab filling column0 0
    // to 3 has 4 cells, so from column 1 the cursor goes to 0 + 4 + 1 = 5.
    TextPlace t = placeOfColumn(w, w->curLine, w->column - 1);
    moveTo(w, w->curLine, 0, t.column0 + t.cells + 1);
}

void csrLeft(Window* w) {
    // Column 1 is the left limit; a step from there would ask moveTo for column 0.
    if (w->column < 2) return;
    const LineNode* line = w->curLine;
    TextPlace t = placeOfColumn(w, line, w->column - 1);
    // One column back is the fallback for blank space past the text, where no character stands
    // before the cursor to be measured.
    uint32_t target = w->column - 1;
    if (t.column0 < w->column - 1) {
        target = t.column0 + 1;   // from inside a character (the text moved under it): its start
    } else if (t.offset <= line->length && t.offset > 0) {
        uint32_t start;
        // With the cursor at column 7 behind a character two cells wide, column0 is 6 and the
        // target is 6 + 1 - 2 = 5, the character's first cell.
        target = t.column0 + 1 - charBefore(w, line, t.offset, &start).cells;
    }
    moveTo(w, w->curLine, 0, target);
}

void csrUp(Window* w) {
    // The line number check also guarantees that prev exists. The column moveTo settles on is the
    // one stored, so no earlier wish for a column survives a vertical move.
    if (w->lineNo >= 2) moveTo(w, w->curLine->prev, -1, w->column);
}

void csrDn(Window* w) {
    if (w->lineNo != w->file->lineCount) moveTo(w, w->curLine->next, +1, w->column);
}

void startOfLine(Window* w) { moveTo(w, w->curLine, 0, 1); }
void endOfLine(Window* w) { moveTo(w, w->curLine, 0, lineColumns(w, w->curLine) + 1); }

// The byte index can exceed the length, because the cursor may stand in blank space past the text;
// hence >= and not ==.
bool atLineEnd(const Window* w) { return w->textIndex >= w->curLine->length; }

bool isWordByte(unsigned char c) {
    // Only ASCII letters and digits make words: an underscore or a byte from 0x80 up ends one.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool onWordChar(const Window* w) {
    // The end test must come first, as it keeps the read inside the line's text.
    return !atLineEnd(w) && isWordByte(static_cast<unsigned char>(w->curLine->text()[w->textIndex]));
}

SavedPlace currentPlace(const Window* w) {
    return SavedPlace{w->column, w->lineNo, w->cursorX, w->cursorY, w->textIndex};
}

// A word motion that found nothing goes back where it started, through the scratch place.
void returnTo(Window* w, const SavedPlace& start) {
    w->places[0] = start;
    gotoPlace(w, 0);
}

// Works in two passes: first out of the word under the cursor, then over everything that is no
// word, across line ends, to the next word character. Running out of file restores the starting
// place.
void nextWord(Window* w) {
    SavedPlace start = currentPlace(w);
    bool end = false;
    auto endOfFile = [&] { return atLineEnd(w) && w->lineNo == w->file->lineCount; };
    while (onWordChar(w)) {
        csrRight(w);
        if (endOfFile()) {
            end = true;
            break;
        }
    }
    while (!end && !onWordChar(w)) {
        csrRight(w);
        // Once the step reaches the line's end the search continues at column 1 of the next line,
        // and the loop condition tests that first character before another step is taken.
        if (atLineEnd(w)) {
            if (w->lineNo != w->file->lineCount) {
                csrDn(w);
                startOfLine(w);
            } else {
                end = true;
            }
        }
    }
    if (end) returnTo(w, start);
}

// To the last character of the previous line; false on line 1 (the start is reached).
bool toEndOfPreviousLine(Window* w) {
    if (w->lineNo == 1) return false;
    csrUp(w);
    // The end has to be measured after csrUp, since endOfLine uses the current line. On an empty
    // line the csrLeft that follows does nothing and the cursor stays at column 1.
    endOfLine(w);
    csrLeft(w);
    return true;
}

void prevWord(Window* w) {
    SavedPlace start = currentPlace(w);
    bool reached = false;
    // Stepping off first makes a cursor on a word's first letter go to the word before; from
    // inside a word the step stays in it and the last loop finds its start.
    if (onWordChar(w)) {
        if (w->column == 1) reached = !toEndOfPreviousLine(w);
        else csrLeft(w);
    }
    while (!reached && !onWordChar(w)) {
        if (w->column > 1) csrLeft(w);
        else reached = !toEndOfPreviousLine(w);
    }
    if (reached) {
        returnTo(w, start);
        return;
    }
    while (onWordChar(w) && w->column > 1) csrLeft(w);
    // The loop above stops on the separator before the word, or at column 1 on the word itself. In
    // "ab cd" from d it stops at column 3 and steps back to 4; from b it stops on a at column 1
    // and stays.
    if (!onWordChar(w)) csrRight(w);
}

void gotoLine(Window* w) {
    showMessage("Line #");
    uint32_t end = editLine(9, lastRow, gotoEntry, sizeof gotoEntry, 18, EditDigits | EditReplace,
                            settings.statusColour);
    if (end == Abort) return;
    uint64_t value = 0;   // ten digits may pass the largest line number
    for (const char* p = gotoEntry; *p >= '0' && *p <= '9'; p++) value = value * 10 + uint64_t(*p - '0');
    // An empty entry leaves value at 0, so it is refused along with a typed zero.
    if (value == 0 || value > w->file->lineCount) {
        showError("Bad line number");
        return;
    }
    uint32_t line = uint32_t(value);
    moveTo(w, lineAt(w, line), int32_t(int64_t(line) - int64_t(w->lineNo)), w->column);
}

}  // namespace

void moveToOpenPlace(Window* w) {
    // An openLine of 0 means that no place is waiting.
    if (!w || !w->openLine || !w->curLine || (w->file->flags & FileNotLoaded)) return;
    uint32_t line = std::min(w->openLine, w->file->lineCount);
    // Without a requested column the window keeps its own.
    uint32_t column = w->openColumn ? w->openColumn : w->column;
    w->openLine = w->openColumn = 0;
    moveTo(w, lineAt(w, line), int32_t(line) - int32_t(w->lineNo), column);
}

void scrollView(Window* w, int32_t lines) {
    if (!w->curLine || lines == 0) return;
    int64_t row = w->cursorY - w->top;
    int64_t top = int64_t(w->lineNo) - row;
    int64_t last = w->file->lineCount;
    int64_t newTop = std::clamp<int64_t>(top + lines, 1, std::max<int64_t>(1, last));
    if (newTop == top) return;
    // The cursor's line is kept if still visible, else the nearest visible one is taken. The
    // second bound stops at the file's last line when the view shows fewer lines than it has rows.
    int64_t line = std::clamp<int64_t>(w->lineNo, newTop, std::min<int64_t>(newTop + w->height - 1, last));
    LineNode* node = lineAt(w, uint32_t(line));
    // Line and row are set directly because moveTo, given a line delta, would move the cursor
    // within the view instead of moving the view.
    w->curLine = node;
    w->lineNo = uint32_t(line);
    w->cursorY = w->top + uint32_t(line - newTop);
    moveTo(w, node, 0, w->column);   // sets the byte offset of the column on its new line
    w->flags |= WinRedraw;
}

void moveToCell(Window* w, uint32_t col, uint32_t row) {
    if (!w->curLine) return;
    col = std::clamp(col, w->left, w->right);
    row = std::clamp(row, w->top, w->bottom);
    int64_t line = std::clamp<int64_t>(int64_t(w->lineNo) + int64_t(row) - int64_t(w->cursorY), 1,
                                       w->file->lineCount);
    // The difference between column and cursorX carries the sideways scroll: column 41 shown at x
    // 20 makes x 25 column 46.
    int64_t column = int64_t(w->column) - int64_t(w->cursorX) + int64_t(col);
    if (column < 1) column = 1;
    moveTo(w, lineAt(w, uint32_t(line)), int32_t(line - int64_t(w->lineNo)), uint32_t(column));
}

// The caller must pass a node that really lies d lines from the current one, and c of at least 1;
// neither is checked. Screen positions are worked out against the old line and column, so those
// fields are stored only afterwards.
void moveTo(Window* w, LineNode* node, int32_t d, uint32_t c) {
    // Never inside a character: a column on a wide character's right half is its left half.
    TextPlace at = placeOfColumn(w, node, c - 1);
    if (at.column0 < c - 1) c = at.column0 + 1;
    uint32_t oldColumn = w->column;
    // Widening before the negation keeps the most negative delta from overflowing.
    uint32_t n = d < 0 ? uint32_t(-int64_t(d)) : uint32_t(d);
    bool redraw = false, sideRedraw = false, edgeScroll = false;

    if (d < 0) {
        uint32_t target = w->lineNo - n;
        if (n <= w->cursorY - w->top) {
            w->cursorY -= n;
        } else if (n == 1) {
            edgeScroll = true;
        } else {
            redraw = true;
            if (w->cursorY - w->top > target - 1) w->cursorY = w->top + target - 1;
        }
    } else if (d > 0) {
        if (n <= w->bottom - w->cursorY) w->cursorY += n;
        else if (n == 1) edgeScroll = true;
        else redraw = true;
    }

    if (c > oldColumn) {
        if (c - oldColumn > w->right - w->cursorX) {
            w->cursorX = w->right;
            sideRedraw = true;
        } else {
            w->cursorX += c - oldColumn;
        }
    } else if (c < oldColumn) {
        if (oldColumn - c > w->cursorX - w->left) {
            w->cursorX = w->left;
            sideRedraw = true;
        } else {
            w->cursorX -= oldColumn - c;
        }
    }

    // A wide character or a tab under the cursor shows whole: the view goes as many columns
    // further as it reaches past the right edge (a tab wider than the window starts at its left).
    if (at.cells > 1 && at.offset < node->length && w->right - w->cursorX < at.cells - 1) {
        // With 8 cells and enough room, x becomes right - 7, so that the last cell falls on the
        // right edge.
        uint32_t room = w->right - w->left + 1;
        uint32_t x = at.cells <= room ? w->right - (at.cells - 1) : w->left;
        if (x < w->cursorX) {
            w->cursorX = x;
            sideRedraw = true;
        }
    }

    if (edgeScroll && (displayFlags & DispLive))
        scrollRegion(w->left, w->top, w->right, w->bottom, d > 0, settings.textColour);

    w->lineNo = uint32_t(int64_t(w->lineNo) + d);
    w->column = c;
    w->textIndex = at.offset;
    w->curLine = node;

    if (edgeScroll) {
        // The scroll has shifted the other rows, so only the cursor's row needs drawing, now that
        // the window describes the new line. A sideways shift changes the other rows too and still
        // needs the full redraw.
        drawWindowRow(w, w->cursorY);
        if (sideRedraw) w->flags |= WinRedraw;
    } else if (redraw || sideRedraw) {
        w->flags |= WinRedraw;
    }
}

// Slot 0 is scratch space that returnTo overwrites, slot 1 is what LastPlace returns to, and the
// marks start at slot 2.
void savePlace(Window* w, int k) { w->places[k] = currentPlace(w); }

void gotoPlace(Window* w, int k) {
    // Works on a copy, so fitting the place to the present text and window leaves the stored one
    // as it was.
    SavedPlace p = w->places[k];
    if (p.lineNo == 0) return;
    // Lines may have gone since the place was stored, and the window may have been resized.
    if (p.lineNo > w->file->lineCount) p.lineNo = w->file->lineCount;
    if (p.column == 0) p.column = 1;
    w->curLine = lineAt(w, p.lineNo);
    w->lineNo = p.lineNo;
    // The byte offset is worked out afresh from the column, because the saved one may not suit the
    // line as it is now.
    TextPlace at = placeOfColumn(w, w->curLine, p.column - 1);
    w->column = at.column0 + 1;
    w->textIndex = at.offset;
    uint32_t x = p.cursorX, y = p.cursorY;
    uint32_t back = p.column - w->column;   // the place lay on a wide character's right half
    x = x - w->left > back ? x - back : w->left;
    if (x < w->left) x = w->left;
    if (x > w->right) x = w->right;
    if (y < w->top) y = w->top;
    if (y > w->bottom) y = w->bottom;
    if (y - w->top > w->lineNo - 1) y = w->top + w->lineNo - 1;
    if (x - w->left > w->column - 1) x = w->left + w->column - 1;
    w->cursorX = x;
    w->cursorY = y;
    w->flags |= WinRedraw;
}

int movementGroup(Window* w, uint32_t code) { return moveCommand(w, code); }

// Sideways and word moves record where they end in slot 1; vertical moves, page moves and jumps
// leave that slot alone.
int moveCommand(Window* w, uint32_t code) {
    bool recordsPlace = false;
    switch (code) {
    case CsrRight:
        csrRight(w);
        recordsPlace = true;
        break;
    case CsrLeft:
        csrLeft(w);
        recordsPlace = true;
        break;
    case CsrUp: csrUp(w); break;
    case CsrDn: csrDn(w); break;
    case PageUp: {
        LineNode* p = w->curLine;
        int32_t count = 0;
        // Counting the lines actually walked keeps the delta in step with the node when the file
        // ends before a full page.
        while (count < int32_t(w->height) && p->prev) {
            p = p->prev;
            count++;
        }
        if (count) moveTo(w, p, -count, w->column);
        break;
    }
    case PageDn: {
        // A file that fits in the window has no further page to show.
        if (w->file->lineCount <= w->height) break;
        LineNode* p = w->curLine;
        int32_t count = 0;
        while (count < int32_t(w->height) && p->next) {
            p = p->next;
            count++;
        }
        if (count) moveTo(w, p, count, w->column);
        break;
    }
    case StartOfLine:
        startOfLine(w);
        recordsPlace = true;
        break;
    case EndOfLine:
        endOfLine(w);
        recordsPlace = true;
        break;
    case StartOfFile:
        moveTo(w, w->file->firstLine, 1 - int32_t(w->lineNo), w->column);
        w->cursorY = w->top;
        break;
    case EndOfFile: {
        moveTo(w, w->file->lastLine, int32_t(w->file->lineCount) - int32_t(w->lineNo), w->column);
        // A file of 5 lines puts its last line at top + 4; a longer one puts it on the bottom row.
        // The row is changed behind moveTo's back, hence the redraw flag.
        uint32_t y = w->top + w->file->lineCount - 1;
        w->cursorY = y < w->bottom ? y : w->bottom;
        w->flags |= WinRedraw;
        break;
    }
    case StartOfWindow:
        // The count is taken before the loop, as each step changes cursorY.
        for (uint32_t i = 0, n = w->cursorY - w->top; i < n; i++) dispatch(w, CsrUp);
        break;
    case EndOfWindow:
        for (uint32_t i = 0, n = w->bottom - w->cursorY; i < n; i++) dispatch(w, CsrDn);
        break;
    case NextWord:
        nextWord(w);
        recordsPlace = true;
        break;
    case PrevWord:
        prevWord(w);
        recordsPlace = true;
        break;
    case GotoLine: gotoLine(w); break;
    case SkipLeft: {
        // Columns are cells: a wide character or a tab is not several steps.
        uint32_t n = tabStopsOf(w->file);
        // The comparison prevents unsigned wrap-around: with a step of 8, column 5 goes to 1.
        moveTo(w, w->curLine, 0, w->column > n ? w->column - n : 1);
        recordsPlace = true;
        break;
    }
    case SkipRight:
        moveTo(w, w->curLine, 0, w->column + tabStopsOf(w->file));
        recordsPlace = true;
        break;
    case MakeTopLine:
        // The current line stays the same and only its row changes, which shifts the whole view.
        w->cursorY = w->top;
        w->flags |= WinRedraw;
        break;
    case LastPlace: gotoPlace(w, 1); break;
    default:
        if (code >= GoMark1 && code <= GoMark5) {
            gotoPlace(w, int(code - GoMark1) + 2);
        } else if (code >= DropMark1 && code <= DropMark5) {
            savePlace(w, int(code - DropMark1) + 2);
            showMessage("Location Marked");
        }
        break;
    }
    // Saved after the move, so the slot holds the destination and not the starting point.
    if (recordsPlace) savePlace(w, 1);
    return ResultDone;
}

void resetMovement() {
    gotoEntry[0] = 0;
}
