// Window layout (stand-in until layout lands).
#include "windows/layout.h"

#include "console/render.h"
#include "console/screen.h"
#include "platform/display.h"
#include "platform/input.h"

void drawSeparators() {
    displayFlags |= DispStatusDirty;
    drawStatusLine();
}

void removeWindowArea(Window* w) {
    // Both neighbours are joined before w is freed, since its links are read here; neither link
    // may be null.
    w->prevInScreen->nextInScreen = w->nextInScreen;
    w->nextInScreen->prevInScreen = w->prevInScreen;
    freeWindow(w);
}

void relayoutScreens() {
    // Saved before computeGeometry replaces them, because the tests below compare each window with
    // the old sizes.
    uint32_t oldLastCol = lastCol, oldLastRow = lastRow, oldCols = screenCols, oldRows = textRows;
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    computeGeometry(lc + 1, lr + 1);
    forEachFileWindow(currentWindow, [&](Window* q) {
        if (q->cursorX > lastCol) q->cursorX = lastCol;
        // Row lastRow holds the status line, so the cursor stops one row above it.
        if (q->cursorY > lastRow - 1) q->cursorY = lastRow - 1;
        // Only a window as wide as the old screen follows the new one: from 80 to 100 columns, 80
        // becomes 100 but 40 stays 40.
        if (q->width == oldCols) q->width = screenCols;
        if (q->right == oldLastCol) q->right = lastCol;
        if (q->height == oldRows) q->height = textRows;
        if (q->bottom == oldLastRow - 1) q->bottom = lastRow - 1;
    });
    drawSeparators();
    redrawScreen();
}

void handleConsoleEvents(uint32_t events) {
    // A repaint without a resize skips both blocks and only invalidates the display.
    if (events & EventResize) {
        relayoutScreens();
        reserveShellScreen();
    }
    if (events & EventResize) {
        redrawScreen();
        displayFlags |= DispStatusDirty;
    }
    // The grid still holds the picture: a terminal that came back only needs it sent again.
    if (events & (EventResize | EventRepaint)) displayInvalidate();
}

void resetLayout() {}
