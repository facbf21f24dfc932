// Terminal bytes to PC key values.
#include "platform/keydecode.h"

#include <cstring>

#include "core/codes.h"
#include "platform/input.h"
#include "platform/utf8.h"

namespace {
// Keys that terminals send as sequences; the modifier rows below give their PC codes.
enum Base : int {
    BUp, BDown, BRight, BLeft, BHome, BEnd, BIns, BDel, BPgUp, BPgDn, BCentre,
    BF1, BF2, BF3, BF4, BF5, BF6, BF7, BF8, BF9, BF10, BF11, BF12, BNone
};

enum Mod : unsigned { ModShift = 1, ModAlt = 2, ModCtl = 4 };

// xterm's modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8); meta counts as Alt.
unsigned modsOf(int param) {
    if (param < 2) return 0;
    unsigned bits = unsigned(param - 1);
    unsigned m = bits & (ModShift | ModAlt | ModCtl);
    if (bits & 8) m |= ModAlt;
    return m;
}

// The PC code of a key with modifiers. Ctl wins over Alt over Shift; a modifier the key has
// no row for is dropped, so Shift-Up is Up and Ctl-Shift-Left is Ctl-Left.
uint32_t keyWithMods(Base b, unsigned m) {
    switch (b) {
    case BUp: return KeyUp;
    case BDown: return KeyDown;
    case BIns: return KeyIns;
    case BDel: return KeyDel;
    case BCentre: return 0x4C00;
    case BHome: return (m & ModCtl) ? KeyCtlHome : KeyHome;
    case BEnd: return (m & ModCtl) ? KeyCtlEnd : KeyEnd;
    case BPgUp: return (m & ModCtl) ? KeyCtlPgUp : KeyPgUp;
    case BPgDn: return (m & ModCtl) ? KeyCtlPgDn : KeyPgDn;
    case BLeft: return (m & ModCtl) ? KeyCtlLeft : KeyLeft;
    case BRight: return (m & ModCtl) ? KeyCtlRight : KeyRight;
    case BF11:
    case BF12: {
        // No rows: the PC's own codes (F11 0x85, Shift 0x87, Ctl 0x89, Alt 0x8B; F12 one more).
        uint32_t k = uint32_t(b - BF11);
        if (m & ModCtl) return (0x89 + k) << 8;
        if (m & ModAlt) return (0x8B + k) << 8;
        if (m & ModShift) return (0x87 + k) << 8;
        return (0x85 + k) << 8;
    }
    case BNone: return 0;
    default: {
        uint32_t k = uint32_t(b - BF1) << 8;
        if (m & ModCtl) return KeyCtlF1 + k;
        if (m & ModAlt) return KeyAltF1 + k;
        if (m & ModShift) return KeyShiftF1 + k;
        return KeyF1 + k;
    }
    }
}

// The key number of ESC [ n ~ (VT220 style, with the Linux console's and rxvt's shifted
// function keys 25..34 as Shift-F3..Shift-F10).
Base tildeKey(int n, unsigned* m) {
    switch (n) {
    case 1: case 7: return BHome;
    case 2: return BIns;
    case 3: return BDel;
    case 4: case 8: return BEnd;
    case 5: return BPgUp;
    case 6: return BPgDn;
    case 11: case 12: case 13: case 14: case 15: return Base(BF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return Base(BF6 + (n - 17));
    case 23: return BF11;
    case 24: return BF12;
    case 25: case 26: *m |= ModShift; return Base(BF3 + (n - 25));
    case 28: case 29: *m |= ModShift; return Base(BF5 + (n - 28));
    case 31: case 32: case 33: case 34: *m |= ModShift; return Base(BF7 + (n - 31));
    default: return BNone;
    }
}

// The key of a final letter (CSI 1;m X or SS3 X).
Base letterKey(char f) {
    switch (f) {
    case 'A': return BUp;
    case 'B': return BDown;
    case 'C': return BRight;
    case 'D': return BLeft;
    case 'H': return BHome;
    case 'F': return BEnd;
    case 'E': case 'G': return BCentre;
    case 'P': return BF1;
    case 'Q': return BF2;
    case 'R': return BF3;
    case 'S': return BF4;
    default: return BNone;
    }
}

void push(KeyDecoder& d, uint32_t raw) {
    if (!raw || d.count == kKeyQueue) return;
    d.keys[(d.head + d.count) % kKeyQueue] = raw;
    d.count++;
}

std::string_view pendingBytes(const KeyDecoder& d) { return {d.pending, d.pendingLength}; }
void setPending(KeyDecoder& d, char c) {
    d.pending[0] = c;
    d.pendingLength = 1;
}
void addPending(KeyDecoder& d, char c) {
    if (d.pendingLength < sizeof d.pending) d.pending[d.pendingLength++] = c;
}

void plainByte(KeyDecoder& d, uint32_t c) {
    if (isCharCode(c)) push(d, c);
    else if (c == 0) push(d, KeyCtlAt);
    else if (c == d.erase) push(d, KeyBackspace);
    else if (c == 0x08 || c == 0x7F) push(d, KeyCtlBS);
    else push(d, c);
}

// ESC + one byte: the Alt form of the key, where the PC has one.
uint32_t altKey(const KeyDecoder& d, unsigned char c) {
    if (uint32_t k = altLetterKey(char(c))) return k;
    if (c >= '1' && c <= '9') return KeyAlt1 + (uint32_t(c - '1') << 8);
    if (c == '0') return KeyAlt0;
    if (c == '-') return KeyAltMinus;
    if (c == '=') return KeyAltEquals;
    if (c == d.erase) return 0x0E00;
    switch (c) {
    case '[': return 0x1A00;
    case ']': return 0x1B00;
    case ';': return 0x2700;
    case '\'': return 0x2800;
    case '`': return 0x2900;
    case '\\': return 0x2B00;
    case ',': return 0x3300;
    case '.': return 0x3400;
    case '/': return 0x3500;
    case '\r': return 0x1C00;
    case '\t': return 0xA500;
    default: return 0;
    }
}

// Parameters of a CSI or SS3 sequence: numbers separated by ';' (empty = absent, -1).
// false when the text holds anything else (private markers, sub-parameters, intermediates).
bool parseParams(std::string_view s, int* p, int* count) {
    *count = 0;
    if (s.empty()) return true;
    int value = -1;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) return false;
        } else if (c == ';') {
            if (*count >= 3) return false;
            p[(*count)++] = value;
            value = -1;
        } else {
            return false;
        }
    }
    p[(*count)++] = value;
    return true;
}

// An SGR mouse report, ESC [ < button ; column ; row M (m: released), 1-based cells.
void sgrMouse(KeyDecoder& d, std::string_view params, char final) {
    int p[4] = {-1, -1, -1, -1};
    int n = 0;
    if (!parseParams(params.substr(1), p, &n) || n != 3 || p[0] < 0 || p[1] < 1 || p[2] < 1) return;
    int b = p[0];
    bool alt = b & 8;
    MouseKind kind = MouseKind::Other;
    if (b & 64) kind = (b & 3) == 0 ? MouseKind::WheelUp : (b & 3) == 1 ? MouseKind::WheelDown : MouseKind::Other;
    else if (final == 'm') kind = MouseKind::Release;
    else if ((b & 3) == 0) kind = (b & 32) ? MouseKind::Drag : MouseKind::Press;
    else if ((b & 3) == 3) kind = MouseKind::None;   // a motion without a button: not asked for
    if (kind == MouseKind::None) return;
    push(d, mouseCode(kind, alt, uint32_t(p[1] - 1), uint32_t(p[2] - 1)));
}

// A complete CSI sequence: ESC [ params final.
void csiDone(KeyDecoder& d, std::string_view params, char final) {
    if (!params.empty() && params[0] == '<') {
        if (final == 'M' || final == 'm') sgrMouse(d, params, final);
        return;
    }
    if (final == 'M' && params.empty()) {
        d.mouseBytes = 3;   // X10: button, column, row follow, each any byte
        return;
    }
    int p[4] = {-1, -1, -1, -1};
    int n = 0;
    if (!parseParams(params, p, &n)) return;
    unsigned m = modsOf(p[1]);
    if (final == '~' || final == '^' || final == '@' || final == '$') {
        if (n > 2) return;
        if (final == '~' && p[0] == 200 && n == 1) {
            d.inPaste = true;
            d.pastedCr = false;
            return;
        }
        if (final == '^') m |= ModCtl;
        if (final == '@') m |= ModCtl | ModShift;
        if (final == '$') m |= ModShift;
        Base b = tildeKey(p[0], &m);
        push(d, keyWithMods(b, m));
        return;
    }
    if (final == 'Z') {
        if (n <= 1 && p[0] < 0) push(d, KeyBackTab);
        else if (n == 2 && p[0] == 1) push(d, KeyBackTab);
        return;
    }
    // CSI 1;m X and CSI X. A report like CSI row;col R (never a key) is consumed here.
    if (n > 2 || (p[0] >= 0 && p[0] != 1)) return;
    Base b = letterKey(final);
    push(d, keyWithMods(b, m));
}

// A complete SS3 sequence: ESC O [modifier] final.
void ss3Done(KeyDecoder& d, std::string_view params, char final) {
    int p[4] = {-1, -1, -1, -1};
    int n = 0;
    if (!parseParams(params, p, &n) || n > 2) return;
    unsigned m = modsOf(p[n - 1 < 0 ? 0 : n - 1]);
    if (Base b = letterKey(final); b != BNone) {
        push(d, keyWithMods(b, m));
        return;
    }
    // The keypad in application mode: its characters.
    if (final == 'M') push(d, KeyEnter);
    else if (final >= 'p' && final <= 'y') push(d, uint32_t('0' + (final - 'p')));
    else if (final == 'j') push(d, '*');
    else if (final == 'k') push(d, '+');
    else if (final == 'l') push(d, ',');
    else if (final == 'm') push(d, '-');
    else if (final == 'n') push(d, '.');
    else if (final == 'o') push(d, '/');
    else if (final == 'X') push(d, '=');
}

void feedByte(KeyDecoder& d, unsigned char c);

// Bytes of the upper half: a UTF-8 character's bytes are collected; each byte that turns out
// not to belong to one comes out as itself. `out` pushes a finished key (pasted or typed).
template <class Out> void textByte(KeyDecoder& d, unsigned char c, Out out) {
    auto flush = [&] {
        for (uint32_t i = 0; i < d.textLength; i++) out(static_cast<unsigned char>(d.text[i]));
        d.textLength = 0;
    };
    if (d.textLength > 0) {
        if ((c & 0xC0) == 0x80) {
            d.text[d.textLength++] = char(c);
            unsigned char lead = static_cast<unsigned char>(d.text[0]);
            uint32_t want = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (d.textLength < want) return;
            uint32_t cp;
            if (decodeUtf8(d.text, d.textLength, &cp) == d.textLength) {
                d.textLength = 0;
                out(charCode(cp));
            } else {
                flush();
            }
            return;
        }
        flush();
    }
    if (c >= 0xC2 && c <= 0xF4) {
        d.text[d.textLength++] = char(c);
        return;
    }
    out(c);
}

// The bytes of a character left unfinished come out as themselves (typed or pasted).
void flushText(KeyDecoder& d, bool pasted);

void pastedByte(KeyDecoder& d, unsigned char c) {
    if (c == 0x1B) {
        setPending(d, char(c));   // perhaps the end marker
        return;
    }
    bool cr = d.pastedCr;
    d.pastedCr = false;
    if (c == '\r') {
        d.pastedCr = true;
        push(d, KeyEnter | CodePasted);
    } else if (c == '\n') {
        if (!cr) push(d, KeyEnter | CodePasted);
    } else if (c >= 0x80 && d.utf8) {
        textByte(d, c, [&](uint32_t k) { push(d, k | CodePasted); });
    } else if (c != 0) {
        push(d, c | CodePasted);
    }
}

void flushText(KeyDecoder& d, bool pasted) {
    for (uint32_t i = 0; i < d.textLength; i++) {
        unsigned char b = static_cast<unsigned char>(d.text[i]);
        push(d, pasted ? b | CodePasted : b);
    }
    d.textLength = 0;
}

// Inside a paste, bytes that began like the end marker but were not: pasted text after all.
void flushPendingAsPasted(KeyDecoder& d) {
    char held[sizeof d.pending];
    uint32_t n = d.pendingLength;
    std::memcpy(held, d.pending, n);
    d.pendingLength = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(held[i]);
        if (c == 0x1B) {
            d.pastedCr = false;
            push(d, 0x1B | CodePasted);
        } else {
            pastedByte(d, c);
        }
    }
}

void pasteFeed(KeyDecoder& d, unsigned char c) {
    static constexpr std::string_view kEnd = "\x1b[201~";
    if (d.pendingLength == 0) {
        if (c < 0x80) flushText(d, true);
        pastedByte(d, c);
        return;
    }
    addPending(d, char(c));
    if (kEnd.substr(0, d.pendingLength) == pendingBytes(d)) {
        if (d.pendingLength == kEnd.size()) {
            d.pendingLength = 0;
            d.inPaste = false;
            d.pastedCr = false;
        }
        return;
    }
    // Not the marker: the held bytes but the last are text; the last may start a marker.
    d.pendingLength--;
    flushPendingAsPasted(d);
    pastedByte(d, c);
}

// Drops the sequence being read; a control byte or a byte of the upper half that broke it is
// read again as input of its own.
void abandon(KeyDecoder& d, unsigned char c) {
    d.pendingLength = 0;
    if (c < 0x20 || c >= 0x80) feedByte(d, c);
}

// The sequence held so far, taken out of the decoder so that completing it may push keys.
struct Held {
    char bytes[sizeof KeyDecoder::pending];
    uint32_t length;
    explicit Held(KeyDecoder& d) : length(d.pendingLength) {
        std::memcpy(bytes, d.pending, length);
        d.pendingLength = 0;
    }
    std::string_view params() const { return {bytes + 2, length - 2}; }
};

void sequenceFeed(KeyDecoder& d, unsigned char c) {
    const uint32_t n = d.pendingLength;
    if (n == 1) {
        if (c == '[' || c == 'O') {
            addPending(d, char(c));
            return;
        }
        d.pendingLength = 0;
        if (c == 0x1B) {
            // ESC ESC: the first one stood alone.
            push(d, KeyEsc);
            setPending(d, char(c));
            return;
        }
        push(d, altKey(d, c));
        return;
    }
    bool csi = d.pending[1] == '[';
    // The Linux console's function keys: ESC [ [ A..E.
    if (csi && n == 3 && d.pending[2] == '[') {
        d.pendingLength = 0;
        if (c >= 'A' && c <= 'E') push(d, keyWithMods(Base(BF1 + (c - 'A')), 0));
        else if (c < 0x20 || c >= 0x80) feedByte(d, c);
        return;
    }
    if (csi && n == 2 && c == '[') {
        addPending(d, char(c));
        return;
    }
    std::string_view params(d.pending + 2, n - 2);
    bool digitsOnly = params.find_first_not_of("0123456789") == std::string_view::npos;
    if (c >= 0x40 && c <= 0x7E) {
        Held held(d);
        if (csi) csiDone(d, held.params(), char(c));
        else ss3Done(d, held.params(), char(c));
        return;
    }
    // rxvt ends its shifted keys with '$' (ESC [ 5 $), which would otherwise be an intermediate.
    if (csi && c == '$' && !params.empty() && digitsOnly) {
        Held held(d);
        csiDone(d, held.params(), '$');
        return;
    }
    bool allowed = csi ? (c >= 0x20 && c <= 0x3F) : ((c >= '0' && c <= '9') || c == ';');
    if (!allowed) {
        if (c < 0x20 || c >= 0x80) {
            abandon(d, c);
        } else {
            d.pendingLength = 0;   // a malformed sequence: this byte goes with it
        }
        return;
    }
    addPending(d, char(c));
    if (d.pendingLength > kMaxEscapeBytes) {
        d.pendingLength = 0;
        d.skipping = true;
    }
}

void feedByte(KeyDecoder& d, unsigned char c) {
    if (d.mouseBytes > 0) {
        d.mouseBytes--;
        return;
    }
    if (d.skipping) {
        if (c >= 0x40 && c <= 0x7E) {
            d.skipping = false;
        } else if (c < 0x20 || c >= 0x80) {
            d.skipping = false;
            feedByte(d, c);
        }
        return;
    }
    if (d.inPaste) {
        pasteFeed(d, c);
        return;
    }
    if (d.pendingLength == 0) {
        if (d.textLength > 0 && c < 0x80) flushText(d, false);
        if (c == 0x1B) setPending(d, char(c));
        else if (c >= 0x80 && d.utf8) textByte(d, c, [&](uint32_t k) { plainByte(d, k); });
        else plainByte(d, c);
        return;
    }
    sequenceFeed(d, c);
}
}  // namespace

void decoderFeed(KeyDecoder& d, std::string_view bytes) {
    for (char c : bytes) feedByte(d, static_cast<unsigned char>(c));
}

size_t decoderRoom(const KeyDecoder& d) {
    size_t used = size_t(d.count) + d.pendingLength + d.textLength;
    return used < kKeyQueue ? kKeyQueue - used : 0;
}

uint32_t decoderQueued(const KeyDecoder& d) { return d.count; }

uint32_t decoderFront(const KeyDecoder& d) { return d.count ? d.keys[d.head] : 0; }

uint32_t decoderTake(KeyDecoder& d) {
    if (!d.count) return 0;
    uint32_t k = d.keys[d.head];
    d.head = (d.head + 1) % kKeyQueue;
    d.count--;
    return k;
}

bool decoderWaitsForEsc(const KeyDecoder& d) {
    return d.pendingLength > 0 || d.skipping || d.textLength > 0 || d.mouseBytes > 0;
}

void decoderTimeout(KeyDecoder& d) {
    d.skipping = false;
    d.mouseBytes = 0;   // a report cut short: the bytes that came were dropped with it
    flushText(d, d.inPaste);
    if (d.pendingLength == 0) return;
    if (d.inPaste) {
        flushPendingAsPasted(d);
        return;
    }
    // Only the two-byte starts are keys of their own: ESC O is Alt-O, ESC [ is Alt-[.
    std::string_view held = pendingBytes(d);
    if (held == "\x1b") push(d, KeyEsc);
    else if (held == "\x1bO") push(d, altLetterKey('O'));
    else if (held == "\x1b[") push(d, 0x1A00);
    d.pendingLength = 0;
}

void decoderEndPaste(KeyDecoder& d) {
    if (!d.inPaste) return;
    flushText(d, true);
    flushPendingAsPasted(d);
    d.inPaste = false;
    d.pastedCr = false;
}
