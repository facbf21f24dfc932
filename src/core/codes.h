// Key codes, command codes and the key name table (the command names are the command table's,
// core/commands.h).
//
// A key code is the character (1..255) of a key, or its scan code << 8 for keys without one.
// A command code below 0x100 is a character to type; the others are 0xGnnn by group G.
// Both are stable numbers stored in key map and macro files.
#pragma once
#include <cstdint>

// Set on raw key values, key codes and command codes that came from a bracketed paste: text to
// insert, never a key to look up or an answer to a question.
constexpr uint32_t CodePasted = 0x10000;

// A character of UTF-8 text beyond the byte range travels as one raw value, key code and command
// code of its own: CodeChar with the code point's low 16 bits in bits 0-15 and its plane in bits
// 17-21 (bit 16 stays free for CodePasted). Such a code is always text to type: it has no key
// name, no binding and answers no question. Macros store it as they store every code.
constexpr uint32_t CodeChar = 0x400000;
inline constexpr bool isCharCode(uint32_t code) { return (code & CodeChar) != 0; }
inline constexpr uint32_t charCode(uint32_t cp) { return CodeChar | ((cp >> 16) << 17) | (cp & 0xFFFF); }
inline constexpr uint32_t codePointOf(uint32_t code) {
    return ((code >> 17) & 0x1F) << 16 | (code & 0xFFFF);
}
// The code without CodePasted (a command code is 16 bits; a character code keeps its plane).
inline constexpr uint32_t commandOf(uint32_t code) {
    return isCharCode(code) ? code & ~CodePasted : code & 0xFFFF;
}
// A mouse report (SGR 1006) travels as one raw value that is never a key: CodeMouse, the cell's
// column in bits 0-11 and row in bits 24-31 (0-based), what happened in bits 12-14, Alt in bit
// 15. The key reader turns it into the command MouseAct and keeps the report for its handler.
constexpr uint32_t CodeMouse = 0x800000;
enum class MouseKind : uint8_t { None, Press, Drag, Release, WheelUp, WheelDown, Other };
struct MouseReport {
    MouseKind kind = MouseKind::None;
    bool alt = false;
    uint32_t col = 0, row = 0;
};
inline constexpr bool isMouseCode(uint32_t raw) { return (raw & CodeMouse) && !(raw & CodeChar); }
inline constexpr uint32_t mouseCode(MouseKind kind, bool alt, uint32_t col, uint32_t row) {
    return CodeMouse | (col > 0xFFF ? 0xFFFu : col) | uint32_t(kind) << 12 | (alt ? 0x8000u : 0u) |
           (row > 0xFF ? 0xFFu : row) << 24;
}
inline constexpr MouseReport mouseReportOf(uint32_t raw) {
    return MouseReport{MouseKind((raw >> 12) & 7), (raw & 0x8000) != 0, raw & 0xFFF, raw >> 24};
}
// A code that types a character: a byte (below 0x100) or a character code.
inline constexpr bool isTypedChar(uint32_t code) { return code < 0x100 || isCharCode(code); }

enum Key : uint32_t {
    KeyCtlAt = 0x0300, KeyBackspace = 0x08, KeyTab = 0x09, KeyEnter = 0x0D, KeyEsc = 0x1B,
    KeySpace = 0x20, KeyCtlBS = 0x7F, KeyBackTab = 0x0F00,
    KeyF1 = 0x3B00, KeyF2 = 0x3C00, KeyF3 = 0x3D00, KeyF4 = 0x3E00, KeyF5 = 0x3F00,
    KeyF6 = 0x4000, KeyF7 = 0x4100, KeyF8 = 0x4200, KeyF9 = 0x4300, KeyF10 = 0x4400,
    KeyShiftF1 = 0x5400, KeyCtlF1 = 0x5E00, KeyAltF1 = 0x6800,   // F1..F10 rows are consecutive
    KeyF11 = 0x8500, KeyF12 = 0x8600,
    KeyHome = 0x4700, KeyEnd = 0x4F00, KeyPgUp = 0x4900, KeyPgDn = 0x5100,
    KeyLeft = 0x4B00, KeyRight = 0x4D00, KeyUp = 0x4800, KeyDown = 0x5000,
    KeyIns = 0x5200, KeyDel = 0x5300,
    KeyCtlHome = 0x7700, KeyCtlEnd = 0x7500, KeyCtlPgUp = 0x8400, KeyCtlPgDn = 0x7600,
    KeyCtlLeft = 0x7300, KeyCtlRight = 0x7400, KeyCtlPrtSc = 0x7200,
    KeyAlt1 = 0x7800, KeyAlt0 = 0x8100, KeyAltMinus = 0x8200, KeyAltEquals = 0x8300,
};

uint32_t altLetterKey(char letter);   // Alt-A..Alt-Z key code for 'A'..'Z' (either case), else 0
inline constexpr uint32_t ctlKey(char letter) { return uint32_t(letter & 0x1F); }

enum Command : uint32_t {
    PrefixCmd = 0x0100,        // binding table: the entry is a prefix key
    NullCmd = 0x0101,
    KeyNotBound = 0x0105,
    // movement group
    CsrRight = 0x1000, CsrLeft = 0x1001, CsrUp = 0x1002, CsrDn = 0x1003,
    PageUp = 0x1004, PageDn = 0x1005, StartOfLine = 0x1006, EndOfLine = 0x1007,
    StartOfFile = 0x1008, EndOfFile = 0x1009, StartOfWindow = 0x100A, EndOfWindow = 0x100B,
    NextWord = 0x100E, PrevWord = 0x100F, PrevMatch = 0x1012, NextMatch = 0x1013,
    GotoLine = 0x1014, NewLine = 0x1017, SkipLeft = 0x1018, SkipRight = 0x1019,
    SearchFwd = 0x101A, SearchRev = 0x101B, ReplaceFwd = 0x101C, ReplaceRev = 0x101D,
    GoMark1 = 0x101E, GoMark5 = 0x1022, DropMark1 = 0x1023, DropMark5 = 0x1027,
    MakeTopLine = 0x1028, AutoSearchFwd = 0x1029, AutoSearchRev = 0x102A,
    HelpToggle = 0x102B, LastPlace = 0x102C, C_Function = 0x102D,
    MouseAct = 0x102E,         // no name: what the last mouse report asks (never bound)
    // deletion group
    DelCurChar = 0x2000, DelLastChar = 0x2001, DelLine = 0x2002, DelEOL = 0x2003,
    DelNextWord = 0x2004,
    // miscellaneous group
    ToggleIns = 0x3000, Abort = 0x3001, Quit = 0x3002, BracketMatch = 0x3003,
    ToggleAutoIndent = 0x3004, ToggleSound = 0x3005, ToggleCase = 0x3006, Config = 0x3007,
    DispValues = 0x3008, TabFwd = 0x300A, TabBackward = 0x300B, InsTime = 0x300C,
    DispTime = 0x300D, ToggleRegExp = 0x300E, UNDO = 0x300F,
    InsLine = 0x3011,          // open a line above the cursor
    ViewWord = 0x3012,         // no name-table row; bound to Alt-H
    ToggleSyntax = 0x3014,     // syntax colours on or off
    // block group
    BlockWrt = 0x4004, BlockLine = 0x400B,
    BlockInsLine = 0x400C,     // named "InsLine" in the table, like 0x3011
    BlockingLine = 0x400D, BlockingBlock = 0x400E,
    BlockAltA = 0x400F,        // no name; bound to Alt-A; the block group ignores it
    InsBlock = 0x4010,
    // file group
    SaveFile = 0x5000, LoadFile = 0x5001, InsFile = 0x5002, ReadHorz = 0x5003,
    ReadVert = 0x5004, ReadNext = 0x5005, ReadPrev = 0x5006, SaveAll = 0x5007,
    SavePrompt = 0x5008, SaveNone = 0x5009,
    SaveAllOnExit = 0x500A,    // no name; treated as SaveAll
    SaveConfig = 0x500B, ReadConfig = 0x500C, QuickSave = 0x500D,
    // window group
    NextScreen = 0x6000, PrevScreen = 0x6001, SplitHorz = 0x6004, SplitVert = 0x6005,
    DOSToggle = 0x6006, PickWindow = 0x6007, DelWindow = 0x6008, WindUp = 0x6009,
    WindDn = 0x6010, WindRight = 0x6011, WindLeft = 0x6012,
    // key and macro group
    QuoteKey = 0x7000, RecToggle1 = 0x7001, RecToggle5 = 0x7005, Play1 = 0x7006,
    Play5 = 0x700A, LoadMacro = 0x700B, SaveMacro = 0x700C, LoadKeyMap = 0x700D,
    SaveKeyMap = 0x700E, DefineKey = 0x700F, KeyBinding = 0x7010,
    LoadStartupMacro = 0x7011, PlayStartupMacro = 0x7012,   // dispatched only at start-up
};

// Dispatcher and command-handler results.
enum Result : int { ResultNoMemory = 5, ResultQuit = 6, ResultDone = 7 };

struct NameRow {
    const char* name;
    uint32_t code;
};

constexpr int kKeyNameRows = 132;
extern const NameRow keyNameTable[kKeyNameRows];      // first match wins

// Name of a key code: its first row, else for a character the character (a-z upper-cased),
// else null (shown as "?").
const char* keyName(uint32_t keyCode);
