// Helpers for the editing scenarios: placing the cursor, a second window on the same file, and
// the message line.
#pragma once
#include <string>

#include "console/render.h"
#include "core/state.h"
#include "scenario.h"

class Edit : public Scenario {
protected:
    // Puts the cursor on `lineNo` at `column`, on screen row `rowY`, with text offset `h` shown
    // in the window's first column.
    void place(Window* w, uint32_t lineNo, uint32_t column, uint32_t rowY, uint32_t h = 0) {
        LineNode* p = w->firstLine;
        for (uint32_t i = 1; i < lineNo; i++) p = p->next;
        w->curLine = p;
        w->lineNo = lineNo;
        w->cursorY = w->top + rowY;
        w->column = column;
        w->textIndex = column - 1;
        w->cursorX = w->left + (column - 1 - h);
    }

    // A second window on w's file, in a screen of its own after w's.
    Window* sibling(Window* w) {
        Window* n = newWindow();
        *n = *w;
        n->nextScreen = n->prevScreen = n->nextInScreen = n->prevInScreen = n;
        n->windowCount = 1;
        n->flags &= ~uint32_t(WinRedraw);
        linkScreenAfter(w, n);
        reanchorScreens(w);
        return n;
    }

    // Draws what is pending, as the idle loop would.
    void settle() {
        currentWindow->flags |= WinRedraw;
        redrawPendingWindows();
    }

    std::string message() const { return row(24); }
    bool messageIs(const std::string& text) const { return row(24).compare(0, text.size(), text) == 0; }
    uint32_t capacity(uint32_t lineNo) const {
        const LineNode* p = currentWindow->firstLine;
        for (uint32_t i = 1; i < lineNo; i++) p = p->next;
        return p->capacity;
    }
};
