// The terminal key decoder: the byte sequences real terminals send, to PC key codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/codes.h"
#include "platform/input.h"
#include "platform/keydecode.h"

namespace {

// The keys waiting in the decoder, oldest first (they stay waiting).
std::vector<uint32_t> keysOf(const KeyDecoder& d) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < d.count; i++) v.push_back(d.keys[(d.head + i) % kKeyQueue]);
    return v;
}

std::vector<uint32_t> decode(std::string_view bytes, uint8_t erase = 0x7F) {
    KeyDecoder d;
    d.erase = erase;
    decoderFeed(d, bytes);
    decoderTimeout(d);
    return keysOf(d);
}

uint32_t codeOf(const char* name) {
    for (const NameRow& row : keyNameTable)
        if (std::strcmp(row.name, name) == 0) return row.code;
    ADD_FAILURE() << "no key named " << name;
    return 0;
}

struct Sent {
    const char* key;     // row of the key-name table
    std::string bytes;   // what the terminal sends for it
};

// What every terminal here sends alike: control characters, ESC-prefixed Alt keys, Space.
std::vector<Sent> commonKeys() {
    std::vector<Sent> v = {
        {"Ctl-@", std::string(1, '\0')}, {"Space-Bar", " "}, {"Tab", "\t"}, {"Backspace", "\x7f"},
        {"Ctl-BS", "\x08"}, {"Ctl--", "\x1f"}, {"Ctl-\\", "\x1c"}, {"Ctl-^", "\x1e"},
        {"Ctl-]", "\x1d"}, {"Alt--", "\x1b-"}, {"Alt-=", "\x1b="}, {"Alt-0", "\x1b" "0"},
    };
    static std::vector<std::string> names;   // keeps the generated names alive
    names.clear();
    names.reserve(60);
    for (char c = 'A'; c <= 'Z'; c++) {
        // Ctl-H is the byte that is not the erase byte, Ctl-BS; Ctl-I is Tab, Ctl-M Enter.
        if (c != 'H') {
            names.push_back(std::string("Ctl-") + c);
            v.push_back({names.back().c_str(), std::string(1, char(c & 0x1F))});
        }
        names.push_back(std::string("Alt-") + c);
        v.push_back({names.back().c_str(), std::string("\x1b") + char(c + ('a' - 'A'))});
    }
    for (char c = '1'; c <= '9'; c++) {
        names.push_back(std::string("Alt-") + c);
        v.push_back({names.back().c_str(), std::string("\x1b") + c});
    }
    return v;
}

// The xterm family's function keys with the modifier parameter: Shift 2, Alt 3, Ctl 5.
std::vector<Sent> xtermFunctionKeys() {
    static const char* const f14[] = {"P", "Q", "R", "S"};
    static const char* const f510[] = {"15", "17", "18", "19", "20", "21"};
    static std::vector<std::string> names;
    names.clear();
    names.reserve(40);
    std::vector<Sent> v;
    const std::pair<const char*, const char*> mods[] = {
        {"", ""}, {"Shift-", "2"}, {"Alt-", "3"}, {"Ctl-", "5"}};
    for (auto [prefix, m] : mods) {
        for (int f = 1; f <= 10; f++) {
            names.push_back(std::string(prefix) + "F" + std::to_string(f));
            std::string seq;
            if (f <= 4) seq = *m ? std::string("\x1b[1;") + m + f14[f - 1] : std::string("\x1bO") + f14[f - 1];
            else seq = std::string("\x1b[") + f510[f - 5] + (*m ? std::string(";") + m : "") + "~";
            v.push_back({names.back().c_str(), seq});
        }
    }
    return v;
}

void expectTable(const std::vector<Sent>& table, const char* terminal) {
    for (const Sent& s : table) {
        std::vector<uint32_t> want = {codeOf(s.key)};
        EXPECT_EQ(decode(s.bytes), want) << terminal << ": " << s.key;
        // Arriving one byte at a time changes nothing.
        KeyDecoder d;
        for (char c : s.bytes) decoderFeed(d, std::string_view(&c, 1));
        if (s.bytes[0] != '\x1b' || s.bytes.size() > 2) decoderFeed(d, "z");
        decoderTimeout(d);
        ASSERT_NE(decoderQueued(d), 0u) << terminal << ": " << s.key;
        EXPECT_EQ(decoderFront(d), want[0]) << terminal << ": " << s.key << " byte by byte";
    }
}

std::vector<Sent> join(std::vector<Sent> a, const std::vector<Sent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Sent> kCursorKeysXterm = {
    {"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Right", "\x1b[C"}, {"Left", "\x1b[D"},
    {"Home", "\x1b[H"}, {"End", "\x1b[F"}, {"Ins", "\x1b[2~"}, {"Del", "\x1b[3~"},
    {"PgUp", "\x1b[5~"}, {"PgDn", "\x1b[6~"},
    {"Ctl-Home", "\x1b[1;5H"}, {"Ctl-End", "\x1b[1;5F"}, {"Ctl-PgUp", "\x1b[5;5~"},
    {"Ctl-PgDn", "\x1b[6;5~"}, {"Ctl-Left", "\x1b[1;5D"}, {"Ctl-Right", "\x1b[1;5C"},
    {"Back-tab", "\x1b[Z"},
};

}  // namespace

TEST(KeyDecoder, Xterm) {
    expectTable(join(join(commonKeys(), xtermFunctionKeys()), kCursorKeysXterm), "xterm");
    EXPECT_EQ(decode("\x1b[23~\x1b[24~"), (std::vector<uint32_t>{KeyF11, KeyF12}));
}

TEST(KeyDecoder, VteGnomeTerminal) {
    // As xterm, and in application cursor mode (left on by a program before) SS3 forms.
    std::vector<Sent> vte = join(join(commonKeys(), xtermFunctionKeys()), kCursorKeysXterm);
    vte = join(vte, {{"Up", "\x1bOA"}, {"Down", "\x1bOB"}, {"Right", "\x1bOC"},
                     {"Left", "\x1bOD"}, {"Home", "\x1bOH"}, {"End", "\x1bOF"}});
    expectTable(vte, "VTE");
}

TEST(KeyDecoder, Tmux) {
    std::vector<Sent> tmux = join(commonKeys(), xtermFunctionKeys());
    tmux = join(tmux, {
        {"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Right", "\x1b[C"}, {"Left", "\x1b[D"},
        {"Home", "\x1b[1~"}, {"End", "\x1b[4~"}, {"Ins", "\x1b[2~"}, {"Del", "\x1b[3~"},
        {"PgUp", "\x1b[5~"}, {"PgDn", "\x1b[6~"},
        {"Ctl-Home", "\x1b[1;5H"}, {"Ctl-End", "\x1b[1;5F"}, {"Ctl-PgUp", "\x1b[5;5~"},
        {"Ctl-PgDn", "\x1b[6;5~"}, {"Ctl-Left", "\x1b[1;5D"}, {"Ctl-Right", "\x1b[1;5C"},
        {"Back-tab", "\x1b[Z"}, {"Up", "\x1bOA"}, {"Left", "\x1bOD"},
    });
    expectTable(tmux, "tmux");
}

TEST(KeyDecoder, LinuxConsole) {
    std::vector<Sent> console = join(commonKeys(), {
        {"F1", "\x1b[[A"}, {"F2", "\x1b[[B"}, {"F3", "\x1b[[C"}, {"F4", "\x1b[[D"},
        {"F5", "\x1b[[E"}, {"F6", "\x1b[17~"}, {"F7", "\x1b[18~"}, {"F8", "\x1b[19~"},
        {"F9", "\x1b[20~"}, {"F10", "\x1b[21~"},
        // Shift-F1 and Shift-F2 send what F11 and F12 send; the others F13..F20.
        {"Shift-F3", "\x1b[25~"}, {"Shift-F4", "\x1b[26~"}, {"Shift-F5", "\x1b[28~"},
        {"Shift-F6", "\x1b[29~"}, {"Shift-F7", "\x1b[31~"}, {"Shift-F8", "\x1b[32~"},
        {"Shift-F9", "\x1b[33~"}, {"Shift-F10", "\x1b[34~"},
        {"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Right", "\x1b[C"}, {"Left", "\x1b[D"},
        {"Home", "\x1b[1~"}, {"End", "\x1b[4~"}, {"Ins", "\x1b[2~"}, {"Del", "\x1b[3~"},
        {"PgUp", "\x1b[5~"}, {"PgDn", "\x1b[6~"},
    });
    expectTable(console, "Linux console");
    EXPECT_EQ(decode("\x1b[23~\x1b[24~"), (std::vector<uint32_t>{KeyF11, KeyF12}));
}

TEST(KeyDecoder, ModifiersWithoutARowAreDropped) {
    struct Case {
        const char* bytes;
        uint32_t want;
    };
    const Case cases[] = {
        {"\x1b[1;2A", KeyUp},          {"\x1b[1;6D", KeyCtlLeft},   {"\x1b[1;3D", KeyLeft},
        {"\x1b[1;5A", KeyUp},          {"\x1b[3;5~", KeyDel},        {"\x1b[2;2~", KeyIns},
        {"\x1b[1;7P", KeyCtlF1},       {"\x1b[1;4P", KeyAltF1},      {"\x1b[1;9P", KeyAltF1},
        {"\x1b[15;6~", KeyCtlF1 + 0x400}, {"\x1b[5;2~", KeyPgUp},   {"\x1b[1;2H", KeyHome},
        {"\x1b[23;2~", 0x8700},        {"\x1b[24;2~", 0x8800},       {"\x1b[23;5~", 0x8900},
        {"\x1b[24;3~", 0x8C00},        {"\x1b[1;2Z", KeyBackTab},    {"\x1bO5P", KeyCtlF1},
        {"\x1b[5^", KeyCtlPgUp},       {"\x1b[2$", KeyIns},          {"\x1b[15^", KeyCtlF1 + 0x400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), std::vector<uint32_t>{c.want}) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const std::string overlong = "\x1b[" + std::string(200, '1') + "~";
    const char* const sequences[] = {
        "\x1b[99~", "\x1b[<0;10M", "\x1b[?1;2c", "\x1b[12;40R", "\x1b[1;2;3;4;5A",
        "\x1b[I", "\x1b[O", "\x1b[5A", "\x1b[1:2A", "\x1b[ q", "\x1b[27;5;9~", "\x1b[97u",
        "\x1bOz", "\x1b[[F", "\x1b[!x", "\x1bO!",
    };
    for (const char* s : sequences)
        EXPECT_EQ(decode(std::string(s) + "ab"), (std::vector<uint32_t>{'a', 'b'}))
            << testing::PrintToString(s);
    EXPECT_EQ(decode(overlong + "ab"), (std::vector<uint32_t>{'a', 'b'}));
    // A control byte breaks a sequence off and still counts as itself.
    EXPECT_EQ(decode("\x1b[1;\r"), std::vector<uint32_t>{KeyEnter});
    EXPECT_EQ(decode("\x1b[1\x1b[A"), std::vector<uint32_t>{KeyUp});
    // ESC ESC: the first stood alone.
    EXPECT_EQ(decode("\x1b\x1b[A"), (std::vector<uint32_t>{KeyEsc, KeyUp}));
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<uint32_t>{KeyEsc, KeyEsc}));
}

TEST(KeyDecoder, MouseReportsAreNoKeys) {
    // X10 and urxvt reports are dropped; an SGR report is one mouse code, never text.
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t report;
    } cases[] = {
        {"X10 press", "\x1b[M *%", 0},
        {"X10 release far right", "\x1b[M#\xff\x7f", 0},
        {"X10 with control and escape bytes", std::string("\x1b[M\0\x1b\r", 6), 0},
        {"X10 wheel", "\x1b[Ma!!", 0},
        {"SGR press", "\x1b[<0;10;5M", mouseCode(MouseKind::Press, false, 9, 4)},
        {"SGR release", "\x1b[<0;10;5m", mouseCode(MouseKind::Release, false, 9, 4)},
        {"SGR drag far away", "\x1b[<32;1000;400M", mouseCode(MouseKind::Drag, false, 999, 399)},
        {"urxvt", "\x1b[32;10;5M", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto with = [&](std::vector<uint32_t> keys) {
            if (c.report) keys.insert(keys.begin(), c.report);
            return keys;
        };
        EXPECT_EQ(decode(c.bytes + "ab"), with({'a', 'b'}));
        EXPECT_EQ(decode(c.bytes + "\x1b[A"), with({KeyUp}));
        // However the report is cut into reads, none of it is typed.
        for (size_t cut = 1; cut < c.bytes.size(); cut++) {
            KeyDecoder d;
            decoderFeed(d, std::string_view(c.bytes).substr(0, cut));
            EXPECT_EQ(decoderQueued(d), 0u) << cut;
            EXPECT_TRUE(decoderWaitsForEsc(d)) << cut;
            decoderFeed(d, std::string_view(c.bytes).substr(cut));
            decoderFeed(d, "a");
            EXPECT_EQ(keysOf(d), with({'a'})) << cut;
        }
    }
    // A report cut short by the timeout is dropped; the bytes after it are keys again.
    KeyDecoder d;
    decoderFeed(d, "\x1b[M ");
    decoderTimeout(d);
    decoderFeed(d, "ab");
    EXPECT_EQ(keysOf(d), (std::vector<uint32_t>{'a', 'b'}));
}

TEST(KeyDecoder, EscAloneOrAltKeyByTheTimeout) {
    KeyDecoder d;
    decoderFeed(d, "\x1b");
    EXPECT_EQ(decoderQueued(d), 0u);       // nothing is ready while ESC waits
    EXPECT_TRUE(decoderWaitsForEsc(d));
    decoderFeed(d, "x");                   // within the timeout: Alt-X
    EXPECT_EQ(keysOf(d), std::vector<uint32_t>{0x2D00});
    EXPECT_FALSE(decoderWaitsForEsc(d));

    d = KeyDecoder{};
    decoderFeed(d, "\x1b");
    decoderTimeout(d);                     // the timeout passed: Esc, then the letter itself
    decoderFeed(d, "x");
    EXPECT_EQ(keysOf(d), (std::vector<uint32_t>{KeyEsc, 'x'}));

    EXPECT_EQ(decode("\x1bX"), std::vector<uint32_t>{0x2D00});   // either case
    EXPECT_EQ(decode("\x1bO"), std::vector<uint32_t>{altLetterKey('O')});
    EXPECT_EQ(decode("\x1b"), std::vector<uint32_t>{KeyEsc});
    // A sequence cut off by the timeout is dropped, never typed.
    EXPECT_EQ(decode("\x1b[1;5"), std::vector<uint32_t>{});
    decoderTimeout(d);                     // nothing pending: nothing happens
    EXPECT_EQ(decoderQueued(d), 2u);
}

TEST(KeyDecoder, EraseByteIsBackspaceAndTheOtherCtlBS) {
    EXPECT_EQ(decode("\x7f\x08"), (std::vector<uint32_t>{KeyBackspace, KeyCtlBS}));
    EXPECT_EQ(decode("\x7f\x08", 0x08), (std::vector<uint32_t>{KeyCtlBS, KeyBackspace}));
    EXPECT_EQ(decode("\x1b\x7f"), std::vector<uint32_t>{0x0E00});   // Alt-Backspace
    EXPECT_EQ(decode(std::string("a\0\r", 3)), (std::vector<uint32_t>{'a', KeyCtlAt, KeyEnter}));
    EXPECT_EQ(decode("\xe9\x80"), (std::vector<uint32_t>{0xE9, 0x80}));   // upper half as is
}

TEST(KeyDecoder, BracketedPasteIsPastedText) {
    constexpr uint32_t P = CodePasted;
    EXPECT_EQ(decode("\x1b[200~a\r\nb\rc\nd\r\r\n\x1b[201~x"),
              (std::vector<uint32_t>{'a' | P, KeyEnter | P, 'b' | P, KeyEnter | P, 'c' | P,
                                     KeyEnter | P, 'd' | P, KeyEnter | P, KeyEnter | P, 'x'}));
    // Keys and control bytes inside a paste are text; ESC that is not the end marker too.
    EXPECT_EQ(decode("\x1b[200~\x7f\t\x1b[A\x1bx\x1b[201~"),
              (std::vector<uint32_t>{0x7F | P, '\t' | P, 0x1B | P, '[' | P, 'A' | P,
                                     0x1B | P, 'x' | P}));
    EXPECT_EQ(decode("\x1b[200~\x1b[20\x1b[201~"),
              (std::vector<uint32_t>{0x1B | P, '[' | P, '2' | P, '0' | P}));
    // The markers may arrive in pieces.
    KeyDecoder d;
    for (std::string_view piece : {"\x1b[2", "00~q", "\r", "\n\x1b[20", "1~"})
        decoderFeed(d, piece);
    EXPECT_EQ(keysOf(d), (std::vector<uint32_t>{'q' | P, KeyEnter | P}));
    EXPECT_FALSE(d.inPaste);
    EXPECT_FALSE(decoderWaitsForEsc(d));
}

TEST(KeyDecoder, PasteWithoutItsEndMarkerEndsWhenTheBytesStop) {
    constexpr uint32_t P = CodePasted;
    KeyDecoder d;
    decoderFeed(d, "\x1b[200~ab\x1b[20");   // the end marker was lost, or cut off
    EXPECT_TRUE(d.inPaste);
    decoderEndPaste(d);                        // no byte for a while: the paste is over
    EXPECT_FALSE(d.inPaste);
    decoderFeed(d, "\x1bx\x1b");
    decoderTimeout(d);
    // What came is pasted text (the held marker start too); the keys after it are keys again.
    EXPECT_EQ(keysOf(d), (std::vector<uint32_t>{'a' | P, 'b' | P, 0x1B | P, '[' | P, '2' | P,
                                                '0' | P, altLetterKey('x'), KeyEsc}));
    decoderEndPaste(d);   // outside a paste: nothing happens
    EXPECT_EQ(decoderQueued(d), 8u);
}

TEST(KeyDecoder, TheQueueIsBoundedAndSaysHowMuchItTakes) {
    KeyDecoder d;
    EXPECT_EQ(decoderRoom(d), size_t(kKeyQueue));
    decoderFeed(d, "\x1b[200~");
    // Feeding what the room allows, taking keys as an editor would, never loses a byte.
    std::string paste;
    for (uint32_t i = 0; i < 3 * kKeyQueue; i++) paste += char('a' + i % 26);
    size_t fed = 0, taken = 0;
    while (taken < paste.size()) {
        size_t n = std::min(decoderRoom(d), paste.size() - fed);
        decoderFeed(d, std::string_view(paste).substr(fed, n));
        fed += n;
        EXPECT_LE(decoderQueued(d), kKeyQueue);
        for (int k = 0; k < 1000 && decoderQueued(d); k++, taken++)
            ASSERT_EQ(decoderTake(d), uint32_t(paste[taken]) | CodePasted) << taken;
    }
    EXPECT_EQ(decoderTake(d), 0u);
    // Held bytes count against the room: each may still become a key of its own.
    decoderFeed(d, "\x1b[20");
    EXPECT_EQ(decoderRoom(d), kKeyQueue - 4u);
    // Fed past the room, the keys that do not fit are dropped, not kept anywhere.
    KeyDecoder full;
    decoderFeed(full, std::string(kKeyQueue + 10, 'z'));
    EXPECT_EQ(decoderQueued(full), kKeyQueue);
    EXPECT_EQ(decoderRoom(full), 0u);
}

TEST(KeyDecoder, SgrMouseReportsBecomeMouseCodesNeverText) {
    struct Case {
        const char* bytes;
        std::vector<uint32_t> want;
    } cases[] = {
        {"\x1b[<0;10;5M", {mouseCode(MouseKind::Press, false, 9, 4)}},
        {"\x1b[<0;10;5m", {mouseCode(MouseKind::Release, false, 9, 4)}},
        {"\x1b[<32;11;5M", {mouseCode(MouseKind::Drag, false, 10, 4)}},
        {"\x1b[<40;11;5M", {mouseCode(MouseKind::Drag, true, 10, 4)}},
        {"\x1b[<64;1;1M", {mouseCode(MouseKind::WheelUp, false, 0, 0)}},
        {"\x1b[<65;300;200M", {mouseCode(MouseKind::WheelDown, false, 299, 199)}},
        {"\x1b[<2;3;3M", {mouseCode(MouseKind::Other, false, 2, 2)}},
        {"\x1b[<35;3;3M", {}},                  // motion without a button
        {"\x1b[<0;0;3M", {}},                   // no column 0
        {"\x1b[<0;3M" "x", {'x'}},             // malformed: dropped whole
        {"a\x1b[<0;2;2Mb", {'a', mouseCode(MouseKind::Press, false, 1, 1), 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        EXPECT_EQ(decode(c.bytes), c.want);
    }
}
