// The terminal's key decoder. Raw bytes in pieces, with escape timeouts and lost paste ends
// between them: no crash, the queue within its bound, and once the bytes have stopped nothing is
// left pending and no paste is open. Streams made of whole tokens (plain bytes, known keys,
// unknown or broken sequences, pastes) must decode to exactly the keys of the known tokens: a
// sequence the decoder does not know, or a mouse report (X10 or SGR), leaves no stray text
// behind.
#include <cstdint>
#include <string>
#include <vector>

#include "core/codes.h"
#include "harness.h"
#include "platform/keydecode.h"
#include "platform/utf8.h"

namespace {
struct Known {
    const char* bytes;
    uint32_t key;
};
// A few of each kind the decoder knows (CSI, SS3, tilde, modifiers, the Linux console, Alt).
const Known kKnown[] = {
    {"\x1b[A", KeyUp},          {"\x1b[B", KeyDown},          {"\x1b[1;5D", KeyCtlLeft},
    {"\x1b[1;5C", KeyCtlRight}, {"\x1bOP", KeyF1},            {"\x1bOS", KeyF4},
    {"\x1b[15~", KeyF5},        {"\x1b[21~", KeyF10},         {"\x1b[3~", KeyDel},
    {"\x1b[2~", KeyIns},        {"\x1b[5;5~", KeyCtlPgUp},    {"\x1b[H", KeyHome},
    {"\x1b[4~", KeyEnd},        {"\x1b[Z", KeyBackTab},       {"\x1b[[A", KeyF1},
    {"\x1b[[E", KeyF5},         {"\x1b[23~", KeyF11},         {"\x1bx", 0x2D00},
    {"\x1b" "1", KeyAlt1},      {"\x1b=", KeyAltEquals},      {"\x1b[1;2P", KeyShiftF1},
    {"\x1b[1;3P", KeyAltF1},    {"\x1bOM", KeyEnter},
};

// Bytes that end a CSI sequence without naming a key.
const char kUnknownFinals[] = "IJKLMNTUVWXY\\]_`abcdefghijklmnopqrstuvwxyz{|}";
// Bytes that end an SS3 sequence without naming a key.
const char kUnknownSs3[] = "ABCDTUVWYZabcdefghiz";   // A..D are keys; only after "1;" below

// Characters of UTF-8 text and the codes they decode to (with UTF-8 on).
struct Character {
    const char* bytes;
    uint32_t cp;
};
const Character kCharacters[] = {
    {"\xc3\xa9", 0xE9}, {"\xe6\x97\xa5", 0x65E5}, {"\xf0\x9f\x98\x80", 0x1F600}, {"\xcc\x81", 0x301},
};

struct Stream {
    bool utf8 = false;              // the decoder delivers UTF-8 characters
    std::string bytes;
    std::vector<size_t> timeouts;   // offsets after which the escape timeout passes
    std::vector<uint32_t> keys;     // what must come out
};

uint32_t plainKey(unsigned char c) {
    if (c == 0) return KeyCtlAt;
    if (c == 0x7F) return KeyBackspace;   // the terminal's erase byte
    if (c == 0x08) return KeyCtlBS;
    return c;
}

// A mouse report that is no mouse code: X10 (as a program that left reporting on makes the
// terminal send) or an SGR report without its row. Nothing comes of it. (Whole SGR reports
// are tokens with the code they give.)
std::string mouseReport(FuzzInput& in) {
    if (in.below(2) == 0) {   // X10: three bytes of any value after ESC [ M
        std::string r = "\x1b[M";
        for (int i = 0; i < 3; i++) r += char(in.byte());
        return r;
    }
    auto number = [&] { return std::to_string(in.below(3) == 0 ? in.below(3000) : in.below(200)); };
    return "\x1b[<" + number() + ";" + number() + (in.below(2) ? "M" : "m");
}

void addToken(FuzzInput& in, Stream& s) {
    uint32_t kind = in.below(9);
    if (kind == 7 && !s.utf8) kind = 8;
    switch (kind) {
    case 8: s.bytes += mouseReport(in); break;
    case 0: {   // a plain byte: its own key (ESC is a token of its own)
        unsigned char c = in.byte();
        if (c == 0x1B) c = 'e';
        // With UTF-8 on, a byte of the upper half that may start a character is a lone
        // continuation byte instead: that one always comes as itself.
        if (s.utf8 && c >= 0x80) c = uint8_t(0x80 | (c & 0x3F));
        s.bytes += char(c);
        s.keys.push_back(plainKey(c));
        break;
    }
    case 7: {   // a character of several bytes, typed or pasted
        const Character& ch = kCharacters[in.below(std::size(kCharacters))];
        bool pasted = in.below(2) == 0;
        s.bytes += pasted ? std::string("\x1b[200~") + ch.bytes + "\x1b[201~" : std::string(ch.bytes);
        s.keys.push_back(charCode(ch.cp) | (pasted ? CodePasted : 0));
        break;
    }
    case 1: {
        if (in.below(4) == 0) {   // an SGR mouse report: one mouse code, never text
            static const struct {
                int button;
                MouseKind kind;
                bool alt;
            } kReports[] = {{0, MouseKind::Press, false},     {32, MouseKind::Drag, false},
                            {40, MouseKind::Drag, true},      {64, MouseKind::WheelUp, false},
                            {65, MouseKind::WheelDown, false}, {2, MouseKind::Other, false}};
            const auto& r = kReports[in.below(std::size(kReports))];
            uint32_t col = 1 + in.below(300), row = 1 + in.below(300);
            bool released = r.kind == MouseKind::Press && in.below(2) == 0;
            s.bytes += "\x1b[<" + std::to_string(r.button) + ";" + std::to_string(col) + ";" +
                       std::to_string(row) + (released ? "m" : "M");
            s.keys.push_back(mouseCode(released ? MouseKind::Release : r.kind, r.alt, col - 1, row - 1));
            break;
        }
        const Known& k = kKnown[in.below(std::size(kKnown))];
        s.bytes += k.bytes;
        s.keys.push_back(k.key);
        break;
    }
    case 2: {   // a CSI sequence with parameters and a final byte that names nothing
        std::string seq = "\x1b[";
        for (uint32_t n = in.below(8); n > 0; n--) seq += "0123456789;;?>"[in.below(14)];
        char f = kUnknownFinals[in.below(sizeof kUnknownFinals - 1)];
        if (seq.size() == 2 && (f == '[' || f == 'M')) f = 'q';   // (ESC [ M: a mouse report)
        s.bytes += seq + f;
        break;
    }
    case 3: {   // an unknown tilde key, an overlong sequence, a report, an unknown SS3 key
        static const char* const kNothing[] = {"\x1b[99~", "\x1b[16~", "\x1b[22~", "\x1b[30~",
                                                "\x1b[?1;2c", "\x1b[12;40R", "\x1b[>0;95;0c",
                                                "\x1b[1;2;3;4;5A", "\x1b[1;5;2~"};
        if (in.below(3) == 0) {
            s.bytes += "\x1b[" + std::string(20 + in.below(40), '7') + "m";
        } else if (in.below(2) == 0) {
            s.bytes += std::string("\x1bO") + kUnknownSs3[4 + in.below(sizeof kUnknownSs3 - 5)];
        } else {
            s.bytes += kNothing[in.below(std::size(kNothing))];
        }
        break;
    }
    case 4: {   // a lone Esc: its timeout passes before the next byte
        s.bytes += '\x1b';
        s.timeouts.push_back(s.bytes.size());
        s.keys.push_back(KeyEsc);
        break;
    }
    case 5: {   // a paste: its bytes as pasted text, line breaks as NewLine (CR LF once)
        s.bytes += "\x1b[200~";
        bool cr = false;
        for (uint32_t n = in.below(24); n > 0; n--) {
            unsigned char c = "ab \r\n\t\x01x\xe9"[in.below(9)];
            s.bytes += char(c);
            if (c == '\r') s.keys.push_back(KeyEnter | CodePasted);
            else if (c == '\n' && !cr) s.keys.push_back(KeyEnter | CodePasted);
            else if (c != '\n') s.keys.push_back(c | CodePasted);
            cr = c == '\r';
        }
        s.bytes += "\x1b[201~";
        break;
    }
    default: {   // a broken sequence cut by the timeout: nothing, whatever part of it came
        static const char* const kCut[] = {"\x1b[1;", "\x1b[15", "\x1b[[", "\x1bO1", "\x1b[?",
                                           "\x1b[M", "\x1b[M!", "\x1b[<0;1"};
        s.bytes += kCut[in.below(std::size(kCut))];
        s.timeouts.push_back(s.bytes.size());
    }
    }
}

void takeAll(KeyDecoder& d, std::vector<uint32_t>& out) {
    while (decoderQueued(d)) out.push_back(decoderTake(d));
}

// Feeds the bytes in pieces no larger than the room left, as the terminal layer does.
void feed(KeyDecoder& d, const std::string& bytes, FuzzInput& in, std::vector<uint32_t>& out) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t piece = 1 + in.below(64);
        if (piece > bytes.size() - at) piece = bytes.size() - at;
        if (piece > decoderRoom(d)) piece = decoderRoom(d);
        FUZZ_CHECK(piece > 0, "no room in an emptied queue");
        decoderFeed(d, std::string_view(bytes).substr(at, piece));
        at += piece;
        FUZZ_CHECK(decoderQueued(d) <= kKeyQueue, "queue past its bound");
        if (in.below(4) == 0) takeAll(d, out);
    }
}

void rawBytes(FuzzInput& in) {
    KeyDecoder d;
    d.utf8 = in.below(2) == 0;
    std::vector<uint32_t> out;
    while (in.more()) {
        std::string piece = in.text(200);
        feed(d, piece, in, out);
        switch (in.below(4)) {
        case 0: decoderTimeout(d); break;
        case 1: decoderEndPaste(d); break;
        default: break;
        }
    }
    // The bytes stopped: the timeout passes, and a paste without its end marker ends.
    decoderTimeout(d);
    decoderEndPaste(d);
    decoderTimeout(d);
    takeAll(d, out);
    FUZZ_CHECK(!d.inPaste, "a paste never ended");
    FUZZ_CHECK(!decoderWaitsForEsc(d) && d.pendingLength == 0 && d.textLength == 0, "bytes left pending");
    for (uint32_t k : out) {
        bool character = d.utf8 && isCharCode(k) && validCodePoint(codePointOf(k)) && codePointOf(k) >= 0x80;
        FUZZ_CHECK(k != 0 && (character || (k & ~(CodePasted | 0xFFFFu)) == 0), "not a key");
    }
}

void tokens(FuzzInput& in) {
    Stream s;
    s.utf8 = in.below(2) == 0;
    while (in.more() && s.bytes.size() < 4096) addToken(in, s);
    KeyDecoder d;
    d.utf8 = s.utf8;
    std::vector<uint32_t> out;
    size_t at = 0;
    for (size_t t : s.timeouts) {
        feed(d, s.bytes.substr(at, t - at), in, out);
        decoderTimeout(d);
        at = t;
    }
    feed(d, s.bytes.substr(at), in, out);
    decoderTimeout(d);
    takeAll(d, out);
    FUZZ_CHECK(!d.inPaste && d.pendingLength == 0, "something left open");
    if (out != s.keys) {
        std::string what = "keys differ for bytes:";
        for (unsigned char c : s.bytes) what += " " + std::to_string(c);
        fuzzFail(what);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    if (in.byte() & 1) tokens(in);
    else rawBytes(in);
    return 0;
}
