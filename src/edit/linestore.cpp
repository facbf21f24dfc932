// The line store (plain heap version; the load arena follows with the loader).
#include "edit/linestore.h"

#include <cstring>

#include "core/memory.h"

// Keeps each line of text in one heap block, header first and text behind it, so a single free
// releases both. Lines form a doubly linked list that the link functions splice without touching
// any window. Window pointers and counts are brought up to date separately, by reseatLineEnds
// after a line has moved and by insertLineAbove as it links.
LineNode* allocLine(uint32_t capacity) {
    LineNode* n = static_cast<LineNode*>(memAlloc(sizeof(LineNode) + capacity));
    if (!n) return nullptr;
    n->next = n->prev = nullptr;
    n->capacity = capacity;
    n->length = 0;
    n->markBits = 0;
    return n;
}

LineNode* resizeLine(LineNode* node, uint32_t capacity) {
    LineNode* n = static_cast<LineNode*>(memAlloc(sizeof(LineNode) + capacity));
    if (!n) return nullptr;
    // Shrinking cuts the text: 10 bytes resized to capacity 4 keep the first 4, and length becomes
    // 4.
    uint32_t keep = node->length < capacity ? node->length : capacity;
    std::memcpy(n, node, sizeof(LineNode));
    std::memcpy(n->text(), node->text(), keep);
    n->capacity = capacity;
    n->length = keep;
    // The copied header still holds the old links, so both neighbours must point at the new block
    // before the old one is freed.
    if (n->next) n->next->prev = n;
    if (n->prev) n->prev->next = n;
    memFree(node);
    return n;
}

LineNode* copyLine(const LineNode* node) {
    LineNode* n = allocLine(node->capacity);
    if (!n) return nullptr;
    n->length = node->length;
    std::memcpy(n->text(), node->text(), node->length);
    return n;
}

void freeLine(LineNode* node) { memFree(node); }

// With a null anchor the node ends up alone, both links null.
void linkAfter(LineNode* anchor, LineNode* node) {
    node->prev = anchor;
    node->next = anchor ? anchor->next : nullptr;
    if (anchor) {
        if (anchor->next) anchor->next->prev = node;
        anchor->next = node;
    }
}

void linkBefore(LineNode* anchor, LineNode* node) {
    node->next = anchor;
    node->prev = anchor ? anchor->prev : nullptr;
    if (anchor) {
        if (anchor->prev) anchor->prev->next = node;
        anchor->prev = node;
    }
}

void unlinkLine(LineNode* node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
}

// Expects curLine to point at the moved node already.
void reseatLineEnds(Window* w) {
    if (w->lineNo == 1) w->firstLine = w->curLine;
    if (w->lineNo == w->lineCount) w->lastLine = w->curLine;
}

int insertLineAbove(Window* w, LineNode* node) {
    w->changeState = 1;
    LineNode* old = w->curLine;
    linkBefore(old, node);
    // Tested before lineNo is incremented, while it still names the old line's position.
    if (w->lineCount == 1 || w->lineNo == 1) w->firstLine = node;
    if (w->lineCount == 1) w->lastLine = old;
    w->lineNo++;
    w->lineCount++;
    if (w->cursorY < w->bottom) w->cursorY++;
    w->flags |= WinRedraw;
    syncSiblingWindows(w, +1);
    return 1;
}

void loadArenaBegin() {}
LineNode* allocLoadedLine(uint32_t capacity) { return allocLine(capacity); }
void loadArenaEnd() {}
void resetLineStore() {}
