// The settings as they apply to one file.
#include "config/filestyle.h"

#include <cstring>

#include "config/tabs.h"
#include "core/settings.h"
#include "text/linestore.h"

// A style width of 0 means none was given. The result lies in 1..64, since tabStepFor turns 0 into
// 8; a style width of 100 comes back as 64.
uint32_t tabWidthOfFile(const char* name, const FileStyle& style) {
    if (style.tabWidth) return style.tabWidth < kMaxTabWidth ? style.tabWidth : kMaxTabWidth;
    return tabStepFor(name);
}

uint32_t expansionWidth(const char* name, const FileStyle& style) {
    // The make file test comes first, so indent_style = space cannot expand the tabs of a
    // Makefile.
    if (tabsAreSyntax(name) || style.indentTabs == StyleSays::Yes) return 0;
    if (style.indentTabs == StyleSays::No) return tabWidthOfFile(name, style);
    if (!settings.expandTabsOnLoad) return 0;
    // The setting's width of 0 keeps the tabs; an .editorconfig's width is never 0.
    return style.tabWidth ? tabWidthOfFile(name, style) : tabWidthInUse(name);
}

uint32_t compressionWidth(const char* name, const FileStyle& style) {
    if (!settings.compressOnSave || style.indentTabs == StyleSays::No) return 0;
    return style.tabWidth ? tabWidthOfFile(name, style) : tabWidthInUse(name);
}

TrailingStrip trailingStripOf(const FileStyle& style) {
    if (style.trimTrailing == StyleSays::Yes) return TrailingStrip::Blanks;
    if (style.trimTrailing == StyleSays::No) return TrailingStrip::None;
    return settings.stripTrailing ? TrailingStrip::Spaces : TrailingStrip::None;
}

LineEnd lineEndWithout(const FileStyle& style) {
    return style.crlf == StyleSays::Yes ? LineEndCRLF : LineEndLF;
}

bool refreshTabWidth(Window* w) {
    FileRecord* f = w->file;
    if (w->flags & WinShell) return false;
    uint32_t width = tabWidthOfFile(f->name, f->style);
    // Ends the work for a file already up to date, so refreshAllTabWidths, which goes window by
    // window, moves the cursors of a file shown in several windows just once.
    if (f->tabWidth == width) return false;
    f->tabWidth = uint8_t(width);
    forEachFileWindow(w, [&](Window* q) {
        // Only tabs move with the width: a window on a line without one keeps its column.
        if (q->file != f || !q->curLine || !std::memchr(q->curLine->text(), '\t', q->curLine->length))
            return;
        uint32_t column = columnOfOffset(q, q->curLine, q->textIndex) + 1;
        // The cursor shifts by as many cells as its column does. After one leading tab, going from
        // width 8 to 4 takes column 9 to 5 and cursorX 8 to 4 (left 0). Signed 64-bit, because the
        // sum can fall below zero before it is clamped.
        int64_t x = int64_t(q->cursorX) + int64_t(column) - int64_t(q->column);
        if (x < int64_t(q->left)) x = q->left;
        if (x > int64_t(q->right)) x = q->right;
        // Column 5 can lie at most 4 cells right of the left edge; further out, the window would
        // have to start before column 1.
        if (x - q->left > column - 1) x = q->left + column - 1;
        q->column = column;
        q->cursorX = uint32_t(x);
        q->flags |= WinRedraw;
    });
    return true;
}

void refreshAllTabWidths() {
    // The walk needs a window that is not a shell to start from; returnWindow stands in when the
    // current one is a shell or there is none.
    Window* from = currentWindow && !(currentWindow->flags & WinShell) ? currentWindow : returnWindow;
    if (!from || (from->flags & WinShell)) return;
    forEachFileWindow(from, [](Window* q) { refreshTabWidth(q); });
}
