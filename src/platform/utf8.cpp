// UTF-8 decoding and character widths.
#include "platform/utf8.h"

#include "platform/backend.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>

namespace utf8State {
bool shown = false;
}

namespace {
bool& utf8Shown = utf8State::shown;

// Widths of the Basic Multilingual Plane, asked of the C library once each: 0..2, 3 for "not
// shown", 0xFF for "not asked yet".
uint8_t bmpWidth[0x10000];
bool widthsCleared = false;

void clearWidths() {
    std::memset(bmpWidth, 0xFF, sizeof bmpWidth);
    widthsCleared = true;
}

bool codesetIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    return set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}
}  // namespace

void setTextDisplay(TextDisplay how) {
    std::setlocale(LC_CTYPE, "");
    bool utf8Locale = codesetIsUtf8();
    bool follow = how == TextDisplay::Auto && backend().followsLocale;
    utf8Shown = how == TextDisplay::Utf8 || (follow && utf8Locale);
    // The width rules come with a UTF-8 locale; C.UTF-8 has them whatever the user's is.
    if (utf8Shown && !utf8Locale && !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
    // Otherwise the C library's character classes stay those of C: bytes above 0x7F are never
    // letters (an 8-bit locale would fold them).
    if (!utf8Shown) std::setlocale(LC_CTYPE, "C");
    clearWidths();
}

void resetUtf8() {
    if (utf8Shown) std::setlocale(LC_CTYPE, "C");
    utf8Shown = false;
}

uint32_t decodeUtf8(const char* text, size_t n, uint32_t* cp) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (n < 2 || p[0] < 0xC2 || p[0] > 0xF4) return 0;
    uint32_t len = p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (n < len) return 0;
    for (uint32_t k = 1; k < len; k++)
        if ((p[k] & 0xC0) != 0x80) return 0;
    uint32_t v;
    if (len == 2) {
        v = uint32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    } else if (len == 3) {
        v = uint32_t(p[0] & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;   // overlong, surrogate
    } else {
        v = uint32_t(p[0] & 0x07) << 18 | uint32_t(p[1] & 0x3F) << 12 | uint32_t(p[2] & 0x3F) << 6 |
            (p[3] & 0x3F);
        if (v < 0x10000 || v > 0x10FFFF) return 0;
    }
    *cp = v;
    return len;
}

uint32_t encodeUtf8(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

int charWidth(uint32_t cp) {
    // C1 controls would reach the terminal as controls: never text.
    if (cp < 0xA0) return cp >= 0x20 && cp < 0x7F ? 1 : -1;
    // Nor are the bidirectional embeddings, overrides and isolates, with which a terminal that
    // reorders text would show a line in another order than its bytes: their bytes show instead.
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return -1;
    if (cp < 0x10000) {
        if (!widthsCleared) clearWidths();
        uint8_t& known = bmpWidth[cp];
        if (known == 0xFF) {
            int w = wcwidth(wchar_t(cp));
            known = uint8_t(w < 0 || w > 2 ? 3 : w);
        }
        return known == 3 ? -1 : known;
    }
    int w = wcwidth(wchar_t(cp));
    return w < 0 || w > 2 ? -1 : w;
}

CharSpan charAt(const char* p, size_t n, bool utf8) {
    uint32_t cp;
    uint32_t len = utf8 ? decodeUtf8(p, n, &cp) : 0;
    int width = len ? charWidth(cp) : -1;
    if (width < 0) {
        // A byte of its own; an ASCII character may still take the marks that follow it.
        if (!utf8 || static_cast<unsigned char>(p[0]) >= 0x80) return CharSpan{1, 1};
        len = 1;
        width = 1;
    }
    // A mark with nothing before it to join shows on a blank of its own.
    uint32_t cells = width == 0 ? 1 : uint32_t(width);
    uint32_t bytes = len;
    while (bytes < n && static_cast<unsigned char>(p[bytes]) >= 0x80) {
        uint32_t mark;
        uint32_t k = decodeUtf8(p + bytes, n - bytes, &mark);
        if (!k || charWidth(mark) != 0) break;
        bytes += k;
    }
    return CharSpan{bytes, cells};
}

bool allAscii(const char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < n; i++)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}
