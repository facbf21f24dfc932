// A table of lines and their classes, one entry per slot of a hash of the line's node.
#include "text/lineclasses.h"

#include <cstring>

namespace {
constexpr uint32_t kEntries = 256;   // more than the rows of every window of a screen

struct Entry {
    const LineNode* line;
    Language language;
    SyntaxState start, next;
    uint32_t length;
    char text[kClassedBytes];
    uint8_t classes[kClassedBytes];
};

// Static: drawing allocates nothing.
Entry entries[kEntries];

Entry& slotOf(const LineNode* line) {
    uintptr_t p = reinterpret_cast<uintptr_t>(line);
    return entries[(p >> 4 ^ p >> 12) % kEntries];
}

bool isBlank(char c) { return isBlankByte(c); }

// The bytes alike at the start of a and b (at most n), and at the end of the texts ending at a
// and b: eight at a time.
uint32_t alikeFromStart(const char* a, const char* b, uint32_t n) {
    uint32_t i = 0;
    for (uint64_t x, y; i + 8 <= n && (std::memcpy(&x, a + i, 8), std::memcpy(&y, b + i, 8), x == y);) i += 8;
    while (i < n && a[i] == b[i]) i++;
    return i;
}

uint32_t alikeFromEnd(const char* aEnd, const char* bEnd, uint32_t n) {
    uint32_t i = 0;
    for (uint64_t x, y; i + 8 <= n && (std::memcpy(&x, aEnd - i - 8, 8), std::memcpy(&y, bEnd - i - 8, 8), x == y);)
        i += 8;
    while (i < n && aEnd[-1 - int64_t(i)] == bEnd[-1 - int64_t(i)]) i++;
    return i;
}

void scanWhole(Entry& e, const char* t, uint32_t n) {
    std::memset(e.classes, 0, n);
    ClassSpan span{e.classes, 0, n};
    e.next = scanLine(e.language, e.start, t, n, &span);
}

bool allWordBytes(const char* p, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; i++)
        if (!isWordByte(p[i])) return false;
    return true;
}

// The entry held the line as it was before a change of letters and digits only (bytes same..
// n - tail of the new text, same..length - tail of the old): within a word of code, or within a
// comment or a string, the word's class is all that changes. False when the change is not of
// that kind, or it touches what could end or start something (the bytes around it).
bool wordChange(Entry& e, const char* t, uint32_t n, uint32_t same, uint32_t tail) {
    const char* old = e.text;
    uint32_t oldLength = e.length;
    if (!allWordBytes(t, same, n - tail) || !allWordBytes(old, same, oldLength - tail)) return false;
    uint32_t l = same, r = n - tail;
    while (l > 0 && isWordByte(t[l - 1])) l--;
    while (r < n && isWordByte(t[r])) r++;
    // A word taken out whole leaves its neighbours side by side, which may make them one (//).
    if (l == r) return false;
    // A line's first word decides whether it is a directive or a decorator (# and @ lead them).
    uint32_t first = 0, oldFirst = 0;
    while (first < n && isBlank(t[first])) first++;
    while (oldFirst < oldLength && isBlank(old[oldFirst])) oldFirst++;
    if (l <= first || l <= oldFirst) {
        bool leads = (first < n && (t[first] == '#' || t[first] == '@')) ||
                     (oldFirst < oldLength && (old[oldFirst] == '#' || old[oldFirst] == '@'));
        if (leads || first != oldFirst) return false;
    }
    uint32_t oldR = r + oldLength - n;   // the word's end in the old text
    const uint8_t* cls = e.classes;
    constexpr uint8_t kNone = 0xFF;
    uint8_t left = l > 0 ? cls[l - 1] : kNone, right = oldR < oldLength ? cls[oldR] : kNone;
    char before = l > 0 ? t[l - 1] : 0, after = r < n ? t[r] : 0;
    uint8_t k = l < oldR ? cls[l] : left == right ? left : uint8_t(ClassPlain);
    for (uint32_t i = l; i < oldR; i++)
        if (cls[i] != k) return false;
    uint8_t fresh;
    if (k == ClassComment || k == ClassString) {
        // Inside, not next to what a word could end or start: */ /* // a quote (the end of
        // one string and the start of the next, a digit separator) and \; not in a line of a raw
        // string, whose delimiters may hold words.
        for (char c : {before, after})
            if (c == '/' || c == '*' || c == '"' || c == '\'' || c == '\\') return false;
        if (left != k || right != k || holdsRawString(e.language, e.start, t, n)) return false;
        fresh = k;
    } else {
        // A word of code between plain bytes, none that a word or a number could run on into.
        bool code = k == ClassPlain || k == ClassKeyword || k == ClassType || k == ClassNumber;
        if (!code || (left != kNone && left != ClassPlain) || (right != kNone && right != ClassPlain))
            return false;
        for (char c : {before, after})
            if (c == '\'' || c == '"' || c == '.' || c == '+' || c == '-' || c == '\\' || c == '#' ||
                c == '@' || c == '/' || c == '*')
                return false;
        fresh = wordClass(e.language, t + l, r - l);
    }
    std::memmove(e.classes + r, e.classes + oldR, n - r);
    std::memset(e.classes + l, fresh, r - l);
    return true;
}

// The entry held the line as it was before a change; only the part around the change is scanned
// again, from the last blank of plain text before it to the first one after it where the text
// is as it was and was plain then too. False when there is no such blank before the change (the
// whole line is scanned).
bool scanChange(Entry& e, const char* t, uint32_t n) {
    const char* old = e.text;
    uint32_t oldLength = e.length, least = n < oldLength ? n : oldLength;
    uint32_t same = alikeFromStart(t, old, least);
    uint32_t tail = alikeFromEnd(t + n, old + oldLength, least - same);   // not into those
    if (wordChange(e, t, n, same, tail)) return true;
    // Only past the first word: a line's start decides whether it is a directive or a decorator.
    uint32_t first = 0;
    while (first < same && isBlank(old[first])) first++;
    uint32_t begin = same;
    while (begin > first + 1 && !(isBlank(old[begin - 1]) && e.classes[begin - 1] == ClassPlain)) begin--;
    if (begin <= first + 1 || !isBlank(old[begin - 1]) || e.classes[begin - 1] != ClassPlain) return false;
    uint8_t fresh[kClassedBytes];
    std::memset(fresh + begin, 0, n - begin);
    ClassSpan span{fresh, 0, n};
    span.begin = begin;
    span.resyncFrom = n - tail + 1;
    span.old = e.classes;
    span.shift = int64_t(n) - int64_t(oldLength);
    SyntaxState next = scanLine(e.language, e.start, t, n, &span);
    if (span.stoppedAt == UINT32_MAX) {
        e.next = next;
        std::memcpy(e.classes + begin, fresh + begin, n - begin);
    } else {
        // From where the scan stopped the classes are the old ones, moved with the text.
        uint32_t at = span.stoppedAt;
        std::memmove(e.classes + at, e.classes + (at - span.shift), n - at);
        std::memcpy(e.classes + begin, fresh + begin, at - begin);
    }
    return true;
}
}  // namespace

bool lineClasses(Language language, SyntaxState start, const LineNode* line, LineClasses* out) {
    uint32_t n = line->length;
    if (n > kClassedBytes) return false;
    const char* t = line->text();
    Entry& e = slotOf(line);
    bool same = e.line == line && e.language == language && e.start == start;
    if (!same || e.length != n || std::memcmp(e.text, t, n) != 0) {
        bool again = same && scansFromBlanks(language) && scanChange(e, t, n);
        if (!again) {
            e.line = line;
            e.language = language;
            e.start = start;
            scanWhole(e, t, n);
        }
        e.length = n;
        std::memcpy(e.text, t, n);
    }
    out->classes = e.classes;
    out->next = e.next;
    return true;
}

void resetLineClasses() {
    for (Entry& e : entries) {
        e.line = nullptr;
        e.length = 0;
    }
}
