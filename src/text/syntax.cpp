// The languages and their line scanners.
//
// Every scanner is one template run two ways: with classes (kColour) for the rows being drawn,
// and without, for the lines above a window that are only passed through on the way to it. Both
// ways take every decision that changes the state the same way (a quote, a comment's start, a
// digit separator are judged by looking at the bytes around them, never by what a previous token
// was), so the state never depends on which way a line was scanned.
#include "text/syntax.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace {

// --- bytes ------------------------------------------------------------------------------------

enum ByteKind : uint8_t { KindIdent = 1, KindDigit = 2, KindSpace = 4 };

constexpr auto kByteKinds = [] {
    struct Table {
        uint8_t kind[256];
    } t{};
    for (int c = 0; c < 256; c++) {
        uint8_t k = 0;
        // Bytes of UTF-8 characters belong to words, so that no keyword is found inside one.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) k |= KindIdent;
        if (c >= '0' && c <= '9') k |= KindDigit;
        if (isBlankByte(char(c))) k |= KindSpace;
        t.kind[c] = k;
    }
    return t;
}();

inline uint8_t kindOf(char c) { return kByteKinds.kind[static_cast<unsigned char>(c)]; }
inline bool isIdentStart(char c) { return kindOf(c) & KindIdent; }
inline bool isIdentChar(char c) { return kindOf(c) & (KindIdent | KindDigit); }
inline bool isDigit(char c) { return kindOf(c) & KindDigit; }
inline bool isBlank(char c) { return kindOf(c) & KindSpace; }

#if defined(__SSE2__)
// Sixteen bytes compared as a vector: a bit for each that is one of the bytes.
typedef char Bytes16 __attribute__((vector_size(16)));
template <char... C> inline uint32_t maskOf(const char* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    Bytes16 hit = ((v == C) | ...);
    return uint32_t(__builtin_ia32_pmovmskb128(hit));
}
#endif

uint32_t skipBlanks(const char* t, uint32_t i, uint32_t n) {
#if defined(__SSE2__)
    // Indentation: spaces and tabs, sixteen at a time.
    for (; i + 16 <= n; i += 16)
        if (uint32_t m = maskOf<' ', '\t'>(t + i); m != 0xFFFF) {
            i += uint32_t(std::countr_one(m));
            break;
        }
#endif
    while (i < n && isBlank(t[i])) i++;
    return i;
}

// Where "*/" starts in t[i, n), or n.
uint32_t commentClose(const char* t, uint32_t i, uint32_t n) {
    for (const char* p = t + i; (p = static_cast<const char*>(std::memchr(p, '*', size_t(t + n - p))));) {
        if (p + 1 < t + n && p[1] == '/') return uint32_t(p - t);
        p++;
    }
    return n;
}

uint32_t identEnd(const char* t, uint32_t i, uint32_t n) {
    while (i < n && isIdentChar(t[i])) i++;
    return i;
}

bool startsWith(const char* t, uint32_t n, std::string_view s) {
    return n >= s.size() && std::memcmp(t, s.data(), s.size()) == 0;
}

// A set of bytes, and the first byte of one from i on: where a pass over a line stops.
struct ByteSet {
    bool in[256];
};
constexpr ByteSet byteSet(std::string_view bytes) {
    ByteSet s{};
    for (char c : bytes) s.in[static_cast<unsigned char>(c)] = true;
    return s;
}
inline uint32_t skipTo(const ByteSet& set, const char* t, uint32_t i, uint32_t n) {
    while (i < n && !set.in[static_cast<unsigned char>(t[i])]) i++;
    return i;
}

// Past a run of spaces from i (sixteen at a time where the machine allows).
inline uint32_t skipSpaces(const char* t, uint32_t i, uint32_t n) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (uint32_t spaces = maskOf<' '>(t + i); spaces != 0xFFFF) return i + uint32_t(std::countr_one(spaces));
#endif
    while (i < n && t[i] == ' ') i++;
    return i;
}

// The first byte at or after i that is one of the four, or n: eight bytes at a time where the
// machine allows (the quick pass over the lines above a window spends its time here).
template <char A, char B, char C, char D> uint32_t findAny(const char* t, uint32_t i, uint32_t n) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (uint32_t m = maskOf<A, B, C, D>(t + i)) return i + uint32_t(std::countr_zero(m));
    // The rest in one more look at the last sixteen bytes, those before i masked off.
    if (i < n && n >= 16) {
        uint32_t m = maskOf<A, B, C, D>(t + n - 16) >> (16 - (n - i));
        return m ? i + uint32_t(std::countr_zero(m)) : n;
    }
#endif
    for (; i < n; i++)
        if (t[i] == A || t[i] == B || t[i] == C || t[i] == D) return i;
    return n;
}

// Where the classes of a scan go.
template <bool kColour> struct Paint {
    ClassSpan* span;
    void operator()(uint32_t a, uint32_t b, uint8_t cls) const {
        if constexpr (kColour) {
            if (a < span->from) a = span->from;
            if (b > span->to) b = span->to;
            if (a < b) std::memset(span->classes + (a - span->from), cls, b - a);
        }
    }
};

// Whether a scan again of part of a line stops at i: just past blanks, where the first scan was
// plain too, in the text that is as it was.
inline bool resyncsAt(const ClassSpan* span, const char* t, uint32_t i) {
    return i >= span->resyncFrom && isBlank(t[i - 1]) && span->old[int64_t(i) - 1 - span->shift] == ClassPlain;
}

// --- word tables ------------------------------------------------------------------------------

constexpr uint32_t wordHash(const char* p, size_t n) {
    return uint32_t(static_cast<unsigned char>(p[0])) * 31u +
           uint32_t(static_cast<unsigned char>(p[n - 1])) * 7u +
           uint32_t(static_cast<unsigned char>(p[n / 2])) * 131u + uint32_t(n) * 17u;
}

struct WordList {
    std::span<const std::string_view> words;
    uint8_t cls;
};

// Keywords, types and constants of a language, hashed when the program is built.
template <uint32_t Slots> struct WordTable {
    struct Slot {
        const char* text;
        uint8_t length, cls;
    } slots[Slots]{};
    uint32_t lengths[128]{};   // by first byte: bit n set when a word of n bytes starts with it

    constexpr WordTable(std::initializer_list<WordList> lists) {
        for (const WordList& list : lists) {
            for (std::string_view w : list.words) {
                uint32_t h = wordHash(w.data(), w.size()) & (Slots - 1);
                while (slots[h].text) h = (h + 1) & (Slots - 1);
                slots[h] = Slot{w.data(), uint8_t(w.size()), list.cls};
                lengths[static_cast<unsigned char>(w[0]) & 127] |= 1u << w.size();
            }
        }
    }
    uint8_t find(const char* p, uint32_t n) const {
        if (n == 0 || n > 31) return ClassPlain;   // (an empty word has no first byte to read)
        unsigned char first = static_cast<unsigned char>(p[0]);
        if (first > 127 || !(lengths[first] >> n & 1)) return ClassPlain;
        for (uint32_t h = wordHash(p, n) & (Slots - 1);; h = (h + 1) & (Slots - 1)) {
            const Slot& s = slots[h];
            if (!s.text) return ClassPlain;
            if (s.length == n && std::memcmp(s.text, p, n) == 0) return s.cls;
        }
    }
};

// --- C and C++ --------------------------------------------------------------------------------

constexpr std::string_view kCKeywords[] = {
    "auto", "break", "case", "const", "continue", "default", "do", "else", "enum", "extern",
    "for", "goto", "if", "inline", "register", "restrict", "return", "sizeof", "static",
    "struct", "switch", "typedef", "union", "volatile", "while", "_Alignas", "_Alignof",
    "_Atomic", "_Generic", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof",
    "constexpr", "static_assert", "thread_local", "typeof", "typeof_unqual",
    // C++
    "asm", "catch", "class", "concept", "consteval", "constinit", "const_cast", "co_await",
    "co_return", "co_yield", "decltype", "delete", "dynamic_cast", "explicit", "export",
    "final", "friend", "import", "module", "mutable", "namespace", "new", "noexcept",
    "operator", "override", "private", "protected", "public", "reinterpret_cast", "requires",
    "static_cast", "template", "this", "throw", "try", "typeid", "typename", "using", "virtual",
};
constexpr std::string_view kCTypes[] = {
    "void", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "bool",
    "_Bool", "_Complex", "_Imaginary", "wchar_t", "char8_t", "char16_t", "char32_t", "FILE",
    "va_list",
};
constexpr std::string_view kCConstants[] = {"true", "false", "nullptr", "NULL"};
constexpr WordTable<512> kCWords{{kCKeywords, ClassKeyword}, {kCTypes, ClassType},
                                 {kCConstants, ClassNumber}};

uint8_t cWordClass(const char* p, uint32_t n) {
    uint8_t cls = kCWords.find(p, n);
    // By convention a name ending in _t is a type (size_t, pid_t, uint8_t).
    if (!cls && n > 2 && p[n - 2] == '_' && p[n - 1] == 't') cls = ClassType;
    return cls;
}

// C state: the mode in the low bits, the directive flag, and a raw string's delimiter.
enum CMode : uint32_t { CNormal, CBlockComment, CLineComment, CString, CChar, CRaw };
constexpr SyntaxState kCModeMask = 0xF;
constexpr SyntaxState kCDirective = 0x10;   // the line continues a preprocessor directive

uint32_t delimiterHash(const char* p, uint32_t n) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

SyntaxState rawState(uint32_t hash, uint32_t length) {
    return CRaw | SyntaxState(length) << 8 | SyntaxState(hash) << 16;
}

// Where a raw string's text ends in the line, from i: just past `)delimiter"` when it closes.
struct Close {
    uint32_t end;
    bool closed;
};
Close rawClose(const char* t, uint32_t i, uint32_t n, SyntaxState st) {
    uint32_t length = uint32_t(st >> 8) & 0xFF, hash = uint32_t(st >> 16);
    for (; i + length + 2 <= n; i++)
        if (t[i] == ')' && t[i + 1 + length] == '"' && delimiterHash(t + i + 1, length) == hash)
            return {i + length + 2, true};
    return {n, false};
}

// A quoted text from i (just past the opening quote) to just past the closing one. Backslashes
// escape; `continued` when the line ends in one, so the text goes on in the next line.
struct Quoted {
    uint32_t end;
    bool closed, continued;
};
Quoted quotedEnd(const char* t, uint32_t i, uint32_t n, char quote) {
    while (i < n) {
        char c = t[i];
        if (c == quote) return {i + 1, true, false};
        if (c == '\\') {
            if (i + 1 == n) return {n, false, true};
            i += 2;
            continue;
        }
        i++;
    }
    return {n, false, false};
}

// Whether the quote at i separates digits (1'000'000, 0xFF'FF): it stands between a byte of a
// word and a number's token that began with a digit.
bool digitSeparator(const char* t, uint32_t i, uint32_t n) {
    if (i == 0 || i + 1 >= n || !isIdentChar(t[i + 1])) return false;
    uint32_t s = i;
    while (s > 0 && (isIdentChar(t[s - 1]) || t[s - 1] == '.' || t[s - 1] == '\'')) s--;
    if (s == i) return false;
    return isDigit(t[s]) || (t[s] == '.' && s + 1 < i && isDigit(t[s + 1]));
}

// A number's end from i (a digit, or a dot before one).
uint32_t cNumberEnd(const char* t, uint32_t i, uint32_t n) {
    bool hex = t[i] == '0' && i + 1 < n && (t[i + 1] | 0x20) == 'x';
    while (i < n) {
        char c = t[i];
        if (isIdentChar(c) || c == '.') {
            bool exponent = hex ? (c | 0x20) == 'p' : (c | 0x20) == 'e';
            i++;
            if (exponent && i < n && (t[i] == '+' || t[i] == '-')) i++;
        } else if (c == '\'' && digitSeparator(t, i, n)) {
            i++;
        } else {
            break;
        }
    }
    return i;
}

// The prefix of a string or character literal that ends at i (L, u, U, u8, and with R a raw
// string's): where it starts, and whether it makes the string raw.
struct Prefix {
    uint32_t start;
    bool raw;
};
Prefix literalPrefix(const char* t, uint32_t i) {
    uint32_t s = i;
    while (s > 0 && isIdentChar(t[s - 1])) s--;
    std::string_view word(t + s, i - s);
    for (std::string_view p : {"L", "u", "U", "u8"})
        if (word == p) return {s, false};
    for (std::string_view p : {"R", "LR", "uR", "UR", "u8R"})
        if (word == p) return {s, true};
    return {i, false};
}

bool endsInBackslash(const char* t, uint32_t n) { return n > 0 && t[n - 1] == '\\'; }

// What a colouring pass stops at: the bytes the quick pass stops at, and where words and numbers
// start.
constexpr ByteSet wordsAnd(std::string_view bytes) {
    ByteSet s = byteSet(bytes);
    for (int c = 0; c < 256; c++)
        if (kByteKinds.kind[c] & (KindIdent | KindDigit)) s.in[c] = true;
    s.in[static_cast<unsigned char>('.')] = true;
    return s;
}
constexpr ByteSet kCColourStops = wordsAnd("/\"'\\");

template <bool kColour>
SyntaxState scanC(SyntaxState st, const char* t, uint32_t n, ClassSpan* span) {
    Paint<kColour> paint{span};
    SyntaxState directive = st & kCDirective;
    uint32_t i = 0;
    bool again = kColour && span->begin > 0;   // part of the line again: plain text there
    if (again) {
        i = span->begin;
        directive = 0;
        st = CNormal;
    }
    switch (uint32_t(st & kCModeMask)) {
    case CBlockComment: {
        uint32_t close = commentClose(t, 0, n);
        if (close == n) {
            paint(0, n, ClassComment);
            return st;
        }
        i = close + 2;
        paint(0, i, ClassComment);
        break;
    }
    case CLineComment:
        paint(0, n, ClassComment);
        return endsInBackslash(t, n) ? st : 0;
    case CString:
    case CChar: {
        Quoted q = quotedEnd(t, 0, n, (st & kCModeMask) == CString ? '"' : '\'');
        paint(0, q.end, ClassString);
        if (!q.closed) return q.continued ? st : 0;
        i = q.end;
        break;
    }
    case CRaw: {
        Close c = rawClose(t, 0, n, st);
        paint(0, c.end, ClassString);
        if (!c.closed) return st;
        i = c.end;
        break;
    }
    default: break;
    }

    bool inDirective = directive != 0;
    if (!inDirective && i == 0 && !again) {
        uint32_t k = skipBlanks(t, 0, n);
        if (k < n && t[k] == '#') {
            inDirective = true;
            uint32_t nameAt = skipBlanks(t, k + 1, n), nameEnd = identEnd(t, nameAt, n);
            std::string_view name(t + nameAt, nameEnd - nameAt);
            paint(k, n, ClassPreproc);
            i = nameEnd;
            if (name == "include" || name == "include_next" || name == "import") {
                uint32_t h = skipBlanks(t, i, n);
                if (h < n && t[h] == '<') {   // <header> is a string as "header" is
                    const void* close = std::memchr(t + h, '>', n - h);
                    uint32_t end = close ? uint32_t(static_cast<const char*>(close) - t) + 1 : n;
                    paint(h, end, ClassString);
                    i = end;
                }
            }
        }
    } else if (inDirective) {
        // A directive's line is the preprocessor's colour but for its comments and strings.
        paint(i, n, ClassPreproc);
    }
    directive = inDirective ? kCDirective : 0;

    while (i < n) {
        if constexpr (kColour) {
            i = skipSpaces(t, i, n);
            if (again && i < n && resyncsAt(span, t, i)) {
                span->stoppedAt = i;
                return 0;
            }
            i = skipTo(kCColourStops, t, i, n);
        } else {
            i = findAny<'/', '"', '\'', '\\'>(t, i, n);
        }
        if (i >= n) break;
        char c = t[i];
        switch (c) {
        case '/':
            if (i + 1 < n && t[i + 1] == '/') {
                paint(i, n, ClassComment);
                return endsInBackslash(t, n) ? CLineComment | directive : 0;
            }
            if (i + 1 < n && t[i + 1] == '*') {
                uint32_t j = commentClose(t, i + 2, n);
                if (j == n) {
                    paint(i, n, ClassComment);
                    return CBlockComment | directive;
                }
                paint(i, j + 2, ClassComment);
                i = j + 2;
                continue;
            }
            i++;
            continue;
        case '"': {
            Prefix p = literalPrefix(t, i);
            if (p.raw) {
                // R"delimiter( ... )delimiter": up to 16 bytes of delimiter before the (.
                uint32_t d = i + 1;
                while (d < n && d - i - 1 <= 16 && !std::strchr("()\\\" ", t[d]) && !isBlank(t[d])) d++;
                if (d < n && t[d] == '(' && d - i - 1 <= 16) {
                    SyntaxState raw = rawState(delimiterHash(t + i + 1, d - i - 1), d - i - 1);
                    Close c = rawClose(t, d + 1, n, raw);
                    paint(p.start, c.end, ClassString);
                    if (!c.closed) return raw;
                    i = c.end;
                    continue;
                }
            }
            Quoted q = quotedEnd(t, i + 1, n, '"');
            paint(p.start, q.end, ClassString);
            if (!q.closed) return q.continued ? CString | directive : 0;
            i = q.end;
            continue;
        }
        case '\'': {
            if (digitSeparator(t, i, n)) {
                i++;
                continue;
            }
            Prefix p = literalPrefix(t, i);
            Quoted q = quotedEnd(t, i + 1, n, '\'');
            paint(p.start, q.end, ClassString);
            if (!q.closed) return q.continued ? CChar | directive : 0;
            i = q.end;
            continue;
        }
        case '\\':
            i += 2;
            continue;
        default: break;
        }
        if constexpr (kColour) {
            if (isIdentStart(c)) {
                uint32_t e = identEnd(t, i, n);
                if (!inDirective)
                    if (uint8_t cls = cWordClass(t + i, e - i)) paint(i, e, cls);
                i = e;
                continue;
            }
            if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(t[i + 1]))) {
                uint32_t e = cNumberEnd(t, i, n);
                if (!inDirective) paint(i, e, ClassNumber);
                i = e;
                continue;
            }
        }
        i++;
    }
    return inDirective && endsInBackslash(t, n) ? kCDirective : 0;
}

// --- Python -----------------------------------------------------------------------------------

constexpr std::string_view kPythonKeywords[] = {
    "and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del",
    "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is",
    "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield",
};
constexpr std::string_view kPythonTypes[] = {
    "bool", "bytearray", "bytes", "complex", "dict", "float", "frozenset", "int", "list",
    "memoryview", "object", "range", "set", "slice", "str", "tuple", "type",
};
constexpr std::string_view kPythonConstants[] = {"True", "False", "None"};
constexpr WordTable<128> kPythonWords{{kPythonKeywords, ClassKeyword}, {kPythonTypes, ClassType},
                                      {kPythonConstants, ClassNumber}};

enum PyMode : uint32_t { PyNormal, PyTriple, PySingle };
constexpr SyntaxState kPyModeMask = 0xF;
constexpr SyntaxState kPyDouble = 0x10;   // the string's quote is " (else ')

// Where a triple-quoted string's text ends in the line, from i: just past its three quotes.
Close tripleClose(const char* t, uint32_t i, uint32_t n, char q) {
    while (i < n) {
        if (t[i] == '\\') {
            i += 2;
            continue;
        }
        if (t[i] == q && i + 2 < n && t[i + 1] == q && t[i + 2] == q) return {i + 3, true};
        i++;
    }
    return {n, false};
}

// The letters a Python string may start with (r, b, u, f and their pairs), just before i.
bool pythonPrefixLetter(char c) {
    switch (c) {
    case 'r': case 'R': case 'b': case 'B': case 'u': case 'U': case 'f': case 'F': return true;
    default: return false;
    }
}

uint32_t pythonPrefixStart(const char* t, uint32_t i) {
    uint32_t s = i;
    while (s > 0 && i - s < 2 && pythonPrefixLetter(t[s - 1])) s--;
    if (s > 0 && isIdentChar(t[s - 1])) return i;   // part of a longer word
    return s;
}

uint32_t pyNumberEnd(const char* t, uint32_t i, uint32_t n) {
    bool hex = t[i] == '0' && i + 1 < n && (t[i + 1] | 0x20) == 'x';
    while (i < n) {
        char c = t[i];
        if (!isIdentChar(c) && c != '.') break;
        bool exponent = !hex && (c | 0x20) == 'e';
        i++;
        if (exponent && i < n && (t[i] == '+' || t[i] == '-')) i++;
    }
    return i;
}

constexpr ByteSet kPyColourStops = wordsAnd("#'\"\\");

template <bool kColour>
SyntaxState scanPython(SyntaxState st, const char* t, uint32_t n, ClassSpan* span) {
    Paint<kColour> paint{span};
    uint32_t i = 0;
    char q = (st & kPyDouble) ? '"' : '\'';
    bool again = kColour && span->begin > 0;   // part of the line again: plain text there
    if (again) i = span->begin;
    switch (again ? PyNormal : uint32_t(st & kPyModeMask)) {
    case PyTriple: {
        Close c = tripleClose(t, 0, n, q);
        paint(0, c.end, ClassString);
        if (!c.closed) return st;
        i = c.end;
        break;
    }
    case PySingle: {
        Quoted s = quotedEnd(t, 0, n, q);
        paint(0, s.end, ClassString);
        if (!s.closed) return s.continued ? st : 0;
        i = s.end;
        break;
    }
    default: {
        if (again) break;
        // A decorator: @name(.name)* first on its line.
        uint32_t k = skipBlanks(t, 0, n);
        if (k < n && t[k] == '@') {
            uint32_t e = k + 1;
            while (e < n && (isIdentChar(t[e]) || t[e] == '.')) e++;
            paint(k, e, ClassPreproc);
            i = e;
        }
        break;
    }
    }
    while (i < n) {
        if constexpr (kColour) {
            i = skipSpaces(t, i, n);
            if (again && i < n && resyncsAt(span, t, i)) {
                span->stoppedAt = i;
                return 0;
            }
            i = skipTo(kPyColourStops, t, i, n);
        } else {
            i = findAny<'#', '\'', '"', '\\'>(t, i, n);
        }
        if (i >= n) break;
        char c = t[i];
        if (c == '#') {
            paint(i, n, ClassComment);
            return 0;
        }
        if (c == '\'' || c == '"') {
            uint32_t from = pythonPrefixStart(t, i);
            SyntaxState quote = c == '"' ? kPyDouble : 0;
            if (i + 2 < n && t[i + 1] == c && t[i + 2] == c) {
                Close e = tripleClose(t, i + 3, n, c);
                paint(from, e.end, ClassString);
                if (!e.closed) return PyTriple | quote;
                i = e.end;
                continue;
            }
            Quoted s = quotedEnd(t, i + 1, n, c);
            paint(from, s.end, ClassString);
            if (!s.closed) return s.continued ? PySingle | quote : 0;
            i = s.end;
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        if constexpr (kColour) {
            if (isIdentStart(c)) {
                uint32_t e = identEnd(t, i, n);
                if (uint8_t cls = kPythonWords.find(t + i, e - i)) paint(i, e, cls);
                i = e;
                continue;
            }
            if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(t[i + 1]))) {
                uint32_t e = pyNumberEnd(t, i, n);
                paint(i, e, ClassNumber);
                i = e;
                continue;
            }
        }
        i++;
    }
    return 0;
}

// --- shell ------------------------------------------------------------------------------------

constexpr std::string_view kShellKeywords[] = {
    "if", "then", "else", "elif", "fi", "case", "esac", "for", "while", "until", "do", "done",
    "function", "select", "time", "coproc", "in",
    // builtins: the statements of the language as much as its reserved words
    "alias", "bg", "break", "builtin", "cd", "command", "continue", "declare", "disown", "echo",
    "enable", "eval", "exec", "exit", "export", "false", "fg", "getopts", "hash", "jobs", "kill",
    "let", "local", "mapfile", "popd", "printf", "pushd", "pwd", "read", "readarray",
    "readonly", "return", "set", "shift", "shopt", "source", "test", "trap", "true", "type",
    "typeset", "ulimit", "umask", "unalias", "unset", "wait",
};
constexpr WordTable<256> kShellWords{{kShellKeywords, ClassKeyword}};

// Shell state: a stack of up to 12 nested quotes and substitutions (3 bits each, its depth in
// the low 4 bits), and a here-document whose body the next lines are.
enum ShellKind : uint8_t { ShDouble = 1, ShSingle, ShCommand, ShBacktick, ShArith, ShAnsi, ShParen };
constexpr uint32_t kShellDepthMax = 12;
constexpr SyntaxState kShellStackMask = (SyntaxState(1) << 40) - 1;
constexpr SyntaxState kHereDoc = SyntaxState(1) << 40;
constexpr SyntaxState kHereStripTabs = SyntaxState(1) << 41;

struct ShellStack {
    SyntaxState bits;
    uint32_t depth() const { return uint32_t(bits & 0xF); }
    uint8_t top() const {
        uint32_t d = depth();
        return d ? uint8_t((bits >> (4 + 3 * (d - 1))) & 7) : 0;
    }
    void push(uint8_t kind) {
        uint32_t d = depth();
        if (d == kShellDepthMax) return;   // deeper than any real script: the rest is guessed
        bits &= ~(SyntaxState(7) << (4 + 3 * d));
        bits = (bits & ~SyntaxState(0xF)) | SyntaxState(kind) << (4 + 3 * d) | (d + 1);
    }
    void pop() {   // the entry's bits go too: one state has one number
        if (uint32_t d = depth())
            bits = (bits & ~SyntaxState(0xF) & ~(SyntaxState(7) << (4 + 3 * (d - 1)))) | (d - 1);
    }
};

// A here-document's end line as the state keeps it: a hash of the word and its length.
SyntaxState hereDocState(const char* word, uint32_t n, bool stripTabs) {
    SyntaxState hash = delimiterHash(word, n) & 0xFFFF, length = n < 15 ? n : 15;
    return kHereDoc | (stripTabs ? kHereStripTabs : 0) | hash << 43 | length << 59;
}

bool endsHereDoc(SyntaxState st, const char* t, uint32_t n) {
    uint32_t i = 0;
    if (st & kHereStripTabs)
        while (i < n && t[i] == '\t') i++;
    SyntaxState length = n - i < 15 ? n - i : 15;
    return n > i && ((st >> 59) & 0xF) == length && ((st >> 43) & 0xFFFF) == (delimiterHash(t + i, n - i) & 0xFFFF);
}

// Whether a # at i starts a comment: it begins a word.
bool shellWordStart(const char* t, uint32_t i) {
    return i == 0 || isBlank(t[i - 1]) || std::strchr(";&|()<>", t[i - 1]);
}

bool shellWordEnd(const char* t, uint32_t i, uint32_t n) {
    return i >= n || isBlank(t[i]) || std::strchr(";&|()<>`", t[i]);
}

// Whether a word at i stands alone on its left (a keyword is not part of a longer word).
bool shellBoundary(const char* t, uint32_t i) { return shellWordStart(t, i) || t[i - 1] == '`'; }

// A here-document's word after << (and -): its text without quotes, where it ends, and whether
// there is one.
struct HereWord {
    char text[64];
    uint32_t length, end;
    bool found;
};
HereWord hereWord(const char* t, uint32_t i, uint32_t n) {
    HereWord w{};
    i = skipBlanks(t, i, n);
    char quote = 0;
    while (i < n) {
        char c = t[i];
        if (quote) {
            if (c == quote) quote = 0;
            else if (w.length < sizeof w.text) w.text[w.length++] = c;
            i++;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            i++;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < n && w.length < sizeof w.text) w.text[w.length++] = t[i + 1];
            i += 2;
            continue;
        }
        if (isBlank(c) || std::strchr(";&|<>()", c)) break;
        if (w.length < sizeof w.text) w.text[w.length++] = c;
        i++;
    }
    w.end = i < n ? i : n;
    w.found = w.length > 0;
    return w;
}

constexpr ByteSet kShellStops = byteSet("#\\'\"`$()<");

template <bool kColour>
SyntaxState scanShell(SyntaxState st, const char* t, uint32_t n, ClassSpan* span) {
    Paint<kColour> paint{span};
    if (st & kHereDoc) {
        paint(0, n, ClassString);
        return endsHereDoc(st, t, n) ? st & kShellStackMask : st;
    }
    ShellStack stack{st & kShellStackMask};
    SyntaxState hereDoc = 0;
    bool commandWord = true;   // the next word is a command (keywords count only there)
    uint8_t loopWords = 0;     // after for/select/case: its words so far (its third may be "in")
    uint32_t i = 0;

    // $ and what it expands: variables, ${...}, $(...), $((...)), $'...'; the index after it.
    auto dollar = [&](uint32_t at, uint8_t plain) -> uint32_t {
        if (at + 1 >= n) {
            paint(at, at + 1, plain);
            return at + 1;
        }
        char d = t[at + 1];
        if (d == '(') {
            bool arith = at + 2 < n && t[at + 2] == '(';
            stack.push(arith ? ShArith : ShCommand);
            paint(at, at + (arith ? 3 : 2), ClassType);
            commandWord = true;
            return at + (arith ? 3 : 2);
        }
        if (d == '{') {
            uint32_t j = at + 2, depth = 1;
            for (; j < n && depth; j++) {
                if (t[j] == '{') depth++;
                else if (t[j] == '}') depth--;
            }
            paint(at, j, ClassType);
            return j;
        }
        if (d == '\'' && plain != ClassString) {
            stack.push(ShAnsi);
            paint(at, at + 2, ClassString);
            return at + 2;
        }
        if (isIdentStart(d) && static_cast<unsigned char>(d) < 0x80) {
            uint32_t e = at + 1;
            while (e < n && isIdentChar(t[e]) && static_cast<unsigned char>(t[e]) < 0x80) e++;
            paint(at, e, ClassType);
            return e;
        }
        if (isDigit(d) || std::strchr("@*#?$!-", d)) {
            paint(at, at + 2, ClassType);
            return at + 2;
        }
        paint(at, at + 1, plain);
        return at + 1;
    };

    while (i < n) {
        uint8_t ctx = stack.top();
        if (ctx == ShSingle || ctx == ShAnsi) {
            uint32_t j = i;
            while (j < n && t[j] != '\'') j += (ctx == ShAnsi && t[j] == '\\') ? 2 : 1;
            if (j >= n) {
                paint(i, n, ClassString);
                break;
            }
            paint(i, j + 1, ClassString);
            stack.pop();
            i = j + 1;
            commandWord = false;
            continue;
        }
        if (ctx == ShDouble) {
            uint32_t j = i;
            while (j < n && t[j] != '"' && t[j] != '$' && t[j] != '`' && t[j] != '\\') j++;
            paint(i, j, ClassString);
            i = j;
            if (i >= n) break;
            char c = t[i];
            if (c == '\\') {
                paint(i, i + 2, ClassString);
                i += 2;
            } else if (c == '"') {
                paint(i, i + 1, ClassString);
                stack.pop();
                i++;
                commandWord = false;
            } else if (c == '`') {
                paint(i, i + 1, ClassType);
                stack.push(ShBacktick);
                commandWord = true;
                i++;
            } else {
                i = dollar(i, ClassString);
            }
            continue;
        }
        // Code: the top level, or inside $(...), `...`, $((...)) or (...).
        if constexpr (!kColour) {
            i = skipTo(kShellStops, t, i, n);
            if (i >= n) break;
        }
        char c = t[i];
        switch (c) {
        case '#':
            if (ctx != ShArith && shellWordStart(t, i)) {
                paint(i, n, ClassComment);
                i = n;
                continue;
            }
            i++;
            continue;
        case '\\':
            i += 2;
            commandWord = false;
            continue;
        case '\'':
        case '"':
            stack.push(c == '"' ? ShDouble : ShSingle);
            paint(i, i + 1, ClassString);
            if (loopWords == 1) loopWords = 2;   // case "$x" in
            commandWord = false;
            i++;
            continue;
        case '`':
            if (ctx == ShBacktick) stack.pop();
            else stack.push(ShBacktick);
            paint(i, i + 1, ClassType);
            commandWord = ctx != ShBacktick;
            i++;
            continue;
        case '$':
            if (loopWords == 1) loopWords = 2;
            commandWord = false;
            i = dollar(i, ClassPlain);
            continue;
        case '(':
            if (ctx != ShArith && i + 1 < n && t[i + 1] == '(') {
                stack.push(ShArith);
                i += 2;
            } else {
                stack.push(ShParen);
                i++;
            }
            commandWord = true;
            continue;
        case ')':
            if (ctx == ShParen) {
                stack.pop();
            } else if (ctx == ShCommand) {
                paint(i, i + 1, ClassType);
                stack.pop();
            } else if (ctx == ShArith && i + 1 < n && t[i + 1] == ')') {
                paint(i, i + 2, ClassType);
                stack.pop();
                i++;
            }
            // After a case pattern's ) (one that closes nothing) a command comes.
            commandWord = ctx != ShParen && ctx != ShCommand && ctx != ShArith;
            i++;
            continue;
        case '<':
            if (ctx != ShArith && i + 1 < n && t[i + 1] == '<') {
                if (i + 2 < n && t[i + 2] == '<') {   // a here-string
                    i += 3;
                    continue;
                }
                bool strip = i + 2 < n && t[i + 2] == '-';
                HereWord w = hereWord(t, i + (strip ? 3 : 2), n);
                if (w.found) {
                    paint(i, w.end, ClassString);
                    // Several on one line: the first one's body comes first.
                    if (!hereDoc) hereDoc = hereDocState(w.text, w.length, strip);
                    i = w.end;
                    continue;
                }
                i += 2;
                continue;
            }
            i++;
            continue;
        default: break;
        }
        if constexpr (kColour) {
            if (c == ';' || c == '&' || c == '|' || c == '{' || c == '}' || c == '!') {
                commandWord = true;
                loopWords = 0;
                i++;
                continue;
            }
            if (isIdentChar(c) && static_cast<unsigned char>(c) < 0x80) {
                uint32_t e = i;
                while (e < n && isIdentChar(t[e]) && static_cast<unsigned char>(t[e]) < 0x80) e++;
                std::string_view word(t + i, e - i);
                bool starts = shellBoundary(t, i), bounded = starts && shellWordEnd(t, e, n);
                if (starts && commandWord && isIdentStart(t[i]) && e < n &&
                    (t[e] == '=' || (t[e] == '+' && e + 1 < n && t[e + 1] == '='))) {
                    paint(i, e, ClassType);   // an assignment's name; a command may follow
                    i = e;
                    continue;
                }
                uint8_t cls = bounded ? kShellWords.find(t + i, e - i) : uint8_t(ClassPlain);
                if (cls && (word == "in" ? loopWords == 2 : commandWord)) {
                    paint(i, e, cls);
                    loopWords = (word == "for" || word == "select" || word == "case") ? 1 : 0;
                    commandWord = word == "then" || word == "do" || word == "else" || word == "elif" ||
                                  word == "if" || word == "while" || word == "until" ||
                                  word == "time" || word == "!" || word == "coproc";
                    i = e;
                    continue;
                }
                if (bounded && word.find_first_not_of("0123456789") == std::string_view::npos)
                    paint(i, e, ClassNumber);
                if (loopWords) loopWords++;
                commandWord = false;
                i = e;
                continue;
            }
            if (!isBlank(c)) commandWord = false;
        }
        i++;
    }
    return stack.bits | hereDoc;
}

// --- make -------------------------------------------------------------------------------------

constexpr std::string_view kMakeDirectives[] = {
    "include", "-include", "sinclude", "ifeq", "ifneq", "ifdef", "ifndef", "else", "endif",
    "define", "endef", "export", "unexport", "override", "vpath", "undefine", "private",
};
constexpr WordTable<64> kMakeWords{{kMakeDirectives, ClassPreproc}};

constexpr SyntaxState kMakeComment = 1;   // a comment ended in a backslash: it goes on
constexpr SyntaxState kMakeRecipe = 2;    // a recipe line ended in a backslash
constexpr SyntaxState kMakeDefine = 4;    // inside define ... endef
constexpr SyntaxState kMakeGoesOn = 8;    // another line ended in a backslash

// A variable reference at i ($(...) or ${...} with what they nest, $x, $$): its end.
uint32_t makeReferenceEnd(const char* t, uint32_t i, uint32_t n) {
    if (i + 1 >= n) return n;
    char open = t[i + 1];
    if (open != '(' && open != '{') return i + 2;
    char close = open == '(' ? ')' : '}';
    uint32_t depth = 0, j = i + 1;
    for (; j < n; j++) {
        if (t[j] == open) depth++;
        else if (t[j] == close && --depth == 0) return j + 1;
    }
    return n;
}

// Variable references, quoted words (recipes), and a comment from # on, from i; where a
// comment starts (n when none).
template <bool kColour>
uint32_t makeText(const char* t, uint32_t i, uint32_t n, bool recipe, Paint<kColour>& paint) {
    while (i < n) {
        char c = t[i];
        if (c == '$') {
            uint32_t e = makeReferenceEnd(t, i, n);
            paint(i, e, ClassType);
            i = e;
        } else if (c == '\\') {
            i += 2;
        } else if (c == '#' && (!recipe || shellWordStart(t, i))) {
            return i;
        } else if (recipe && (c == '"' || c == '\'')) {
            const void* close = std::memchr(t + i + 1, c, n - i - 1);
            uint32_t e = close ? uint32_t(static_cast<const char*>(close) - t) + 1 : n;
            paint(i, e, ClassString);
            i = e;
        } else {
            i++;
        }
    }
    return n;
}

template <bool kColour>
SyntaxState scanMake(SyntaxState st, const char* t, uint32_t n, ClassSpan* span) {
    Paint<kColour> paint{span};
    bool goesOn = endsInBackslash(t, n);
    if (st & kMakeComment) {
        paint(0, n, ClassComment);
        return goesOn ? st : st & kMakeDefine;
    }
    SyntaxState define = st & kMakeDefine;
    uint32_t k = skipBlanks(t, 0, n), e = k;
    while (e < n && (isIdentChar(t[e]) || t[e] == '-')) e++;
    std::string_view first(t + k, e - k);
    if (define && !(st & kMakeGoesOn)) {
        // The body of a define is the variable's text until its endef.
        if (first == "endef") {
            paint(k, e, ClassPreproc);
            define = 0;
            e = n;
        } else if (first == "define") {
            paint(k, e, ClassPreproc);
        }
        makeText(t, e, n, false, paint);
        return define | (goesOn ? kMakeGoesOn : 0);
    }
    bool recipe = (n > 0 && t[0] == '\t' && !(st & kMakeGoesOn)) || (st & kMakeRecipe);
    uint32_t i = 0;
    if (!recipe && !(st & kMakeGoesOn)) {
        if (kMakeWords.find(t + k, e - k) && (e == n || isBlank(t[e]) || t[e] == '(')) {
            paint(k, e, ClassPreproc);
            if (first == "define") define = kMakeDefine;
            i = e;
        } else {
            // NAME = value (any of = := ::= ?= += !=), or targets before a single colon.
            uint32_t j = k;
            while (j < n && t[j] != '=' && t[j] != ':' && t[j] != '#') {
                if (t[j] == '$') j = makeReferenceEnd(t, j, n);
                else j++;
            }
            uint32_t op = j;
            while (op < n && t[op] == ':') op++;
            if (j < n && (t[j] == '=' || (t[j] == ':' && op < n && t[op] == '='))) {
                uint32_t nameEnd = j;   // before = := ::= ?= += !=
                while (nameEnd > k && (std::strchr("?+!", t[nameEnd - 1]) || isBlank(t[nameEnd - 1])))
                    nameEnd--;
                paint(k, nameEnd, ClassType);
            } else if (j < n && t[j] == ':') {
                paint(k, j, ClassKeyword);   // the targets of a rule
            }
        }
    }
    uint32_t comment = makeText(t, i, n, recipe, paint);
    if (comment < n) {
        paint(comment, n, ClassComment);
        return define | (goesOn ? kMakeComment : 0);
    }
    if (!goesOn) return define;
    return define | (recipe ? kMakeRecipe : kMakeGoesOn);
}

// --- diffs and commit messages ----------------------------------------------------------------

uint8_t diffClass(const char* t, uint32_t n) {
    static constexpr std::string_view kHeaders[] = {
        "+++ ", "--- ", "+++\t", "---\t", "diff ", "index ", "Index: ", "@@", "===", "*** ",
        "***************", "new file mode", "deleted file mode", "old mode", "new mode",
        "similarity index", "dissimilarity index", "rename from", "rename to", "copy from",
        "copy to", "Binary files", "Only in ",
    };
    if (n == 0) return ClassPlain;
    for (std::string_view h : kHeaders)
        if (startsWith(t, n, h)) return ClassHeader;
    switch (t[0]) {
    case '+':
    case '>': return ClassAdded;
    case '-':
    case '<': return ClassRemoved;
    default: return ClassPlain;
    }
}

template <bool kColour>
SyntaxState scanDiff(SyntaxState, const char* t, uint32_t n, ClassSpan* span) {
    if constexpr (kColour) Paint<kColour>{span}(0, n, diffClass(t, n));
    return 0;
}

// A commit message: git's # lines are comments; below the scissors line the diff git appends.
constexpr SyntaxState kBelowScissors = 1;

template <bool kColour>
SyntaxState scanCommitMessage(SyntaxState st, const char* t, uint32_t n, ClassSpan* span) {
    Paint<kColour> paint{span};
    if (n > 0 && t[0] == '#') {
        paint(0, n, ClassComment);
        std::string_view line(t, n);
        if (startsWith(t, n, "# -") && line.find(" >8 ") != std::string_view::npos) return kBelowScissors;
        return st;
    }
    if (st & kBelowScissors) paint(0, n, diffClass(t, n));
    return st;
}

template <bool kColour>
SyntaxState scanPlain(SyntaxState, const char*, uint32_t, ClassSpan*) {
    return 0;
}

// --- the languages ----------------------------------------------------------------------------

using Scanner = SyntaxState (*)(SyntaxState, const char*, uint32_t, ClassSpan*);

struct LanguageTable {
    Language language;
    std::span<const std::string_view> names;          // whole file names
    std::span<const std::string_view> endings;        // name endings, compared without case
    std::span<const std::string_view> interpreters;   // programs a "#!" first line names
    Scanner colour, state;
};

constexpr std::string_view kNone[] = {""};
constexpr std::string_view kCEndings[] = {".c", ".h", ".cc", ".cpp", ".cxx", ".hpp", ".hh", ".ino"};
constexpr std::string_view kShellEndings[] = {".sh", ".bash"};
constexpr std::string_view kShellPrograms[] = {"sh", "bash", "dash", "zsh"};
constexpr std::string_view kMakeNames[] = {"Makefile", "makefile", "GNUmakefile"};
constexpr std::string_view kMakeEndings[] = {".mk", ".mak"};
constexpr std::string_view kMakePrograms[] = {"make"};
constexpr std::string_view kPythonEndings[] = {".py"};
constexpr std::string_view kPythonPrograms[] = {"python"};
constexpr std::string_view kDiffEndings[] = {".diff", ".patch"};
constexpr std::string_view kCommitNames[] = {"COMMIT_EDITMSG", "MERGE_MSG", "TAG_EDITMSG"};

constexpr std::span<const std::string_view> none(kNone, 0);

const LanguageTable kTables[kLanguages] = {
    {Language::Plain, none, none, none, scanPlain<true>, scanPlain<false>},
    {Language::C, none, kCEndings, none, scanC<true>, scanC<false>},
    {Language::Shell, none, kShellEndings, kShellPrograms, scanShell<true>, scanShell<false>},
    {Language::Make, kMakeNames, kMakeEndings, kMakePrograms, scanMake<true>, scanMake<false>},
    {Language::Python, none, kPythonEndings, kPythonPrograms, scanPython<true>, scanPython<false>},
    {Language::Diff, none, kDiffEndings, none, scanDiff<true>, scanDiff<false>},
    {Language::CommitMessage, kCommitNames, none, none, scanCommitMessage<true>,
     scanCommitMessage<false>},
};

bool endsWithNoCase(std::string_view name, std::string_view tail) {
    if (name.size() <= tail.size()) return false;
    std::string_view end = name.substr(name.size() - tail.size());
    for (size_t i = 0; i < tail.size(); i++) {
        char a = end[i], b = tail[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
}  // namespace

Language languageOfName(const char* path) {
    std::string_view name(path ? path : "");
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    for (const LanguageTable& l : kTables)
        for (std::string_view n : l.names)
            if (name == n) return l.language;
    for (const LanguageTable& l : kTables)
        for (std::string_view e : l.endings)
            if (endsWithNoCase(name, e)) return l.language;
    return Language::Plain;
}

Language languageOfFirstLine(const char* text, uint32_t n) {
    if (n < 2 || text[0] != '#' || text[1] != '!') return Language::Plain;
    std::string_view line(text + 2, n - 2);
    // The program: the last part of the first word, or with env the first word after it that
    // is not an option (env -S python3 -u).
    auto nextWord = [&](size_t& at) {
        while (at < line.size() && isBlank(line[at])) at++;
        size_t start = at;
        while (at < line.size() && !isBlank(line[at])) at++;
        return line.substr(start, at - start);
    };
    size_t at = 0;
    std::string_view program = nextWord(at);
    if (size_t slash = program.rfind('/'); slash != std::string_view::npos) program = program.substr(slash + 1);
    if (program == "env") {
        do program = nextWord(at);
        while (!program.empty() && program[0] == '-');
        if (size_t slash = program.rfind('/'); slash != std::string_view::npos) program = program.substr(slash + 1);
    }
    // python3 and python3.12 are python.
    while (!program.empty() && (isDigit(program.back()) || program.back() == '.')) program.remove_suffix(1);
    for (const LanguageTable& l : kTables)
        for (std::string_view p : l.interpreters)
            if (program == p) return l.language;
    return Language::Plain;
}

uint8_t wordClass(Language language, const char* word, uint32_t n) {
    if (n == 0) return ClassPlain;
    if (isDigit(word[0])) return language == Language::C || language == Language::Python ? ClassNumber : ClassPlain;
    if (language == Language::C) return cWordClass(word, n);
    if (language == Language::Python) return kPythonWords.find(word, n);
    return ClassPlain;
}

bool holdsRawString(Language language, SyntaxState start, const char* text, uint32_t n) {
    if (language != Language::C) return false;
    if ((start & kCModeMask) == CRaw) return true;
    for (uint32_t i = 1; i < n; i++)
        if (text[i] == '"' && text[i - 1] == 'R') return true;
    return false;
}

bool scansFromBlanks(Language language) {
    return language == Language::C || language == Language::Python;
}

SyntaxState scanLine(Language language, SyntaxState state, const char* text, uint32_t n,
                     ClassSpan* span) {
    const LanguageTable& l = kTables[uint32_t(language) < kLanguages ? uint32_t(language) : 0];
    return (span ? l.colour : l.state)(state, text, n, span) & kStateBits;
}
