// What the terminal can do, as far as the editor's own output asks: read from the terminfo
// entry that TERM names (ncurses' terminfo library), or the xterm set where there is no entry.
// Only decisions come from the entry; the bytes themselves are the encoder's own, but for the
// entry's pair that enters and leaves the alternate screen.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kCapBytes = 128;   // room for smcup or rmcup; a longer one is taken as absent

struct TermCaps {
    // The entry's smcup and rmcup, both or neither: "" means the terminal has no alternate
    // screen, and leaving the editor's screen clears it instead.
    char enterAlt[kCapBytes] = "\x1b[?1049h";
    char leaveAlt[kCapBytes] = "\x1b[?1049l";
    // SGR 90-97 and 100-107 (colors >= 16). Without them a bright foreground is bold (SGR 1)
    // in its base colour, or only its base colour where `bold` is missing too, and a bright
    // background is its base colour.
    bool colours16 = true;
    bool bold = true;
    bool shiftCells = true;     // ICH and DCH (ich, dch)
    bool hideCursor = true;     // DECTCEM (civis, cnorm)
    // Moving rows up or down: the scroll region (csr, DECSTBM), SU and SD (indn, rin), IL and DL
    // (il, dl), LF at the region's bottom and RI at its top (ind, ri). Without any way the rows
    // are written again.
    bool scrollRegion = true;
    bool scrollLines = true;
    bool insertLines = true;
    bool indexLines = true;
    // REP: the character before repeated (rep); `repeatAscii`: only an ASCII one, as tmux and
    // GNU screen repeat whatever TERM says (they leave others out).
    bool repeatChar = true;
    bool repeatAscii = false;
    bool eraseChars = true;     // ECH: cells blanked at the cursor, which stays (ech)
};

inline bool hasAlternateScreen(const TermCaps& c) { return c.enterAlt[0] != 0; }

// The xterm set, as a terminal without a terminfo entry gets it.
inline const TermCaps kXtermCaps{};

// The capabilities of the entry `term` names (null or "": none), looked up in the terminfo
// database as setupterm does (TERMINFO, ~/.terminfo, the system's directories); the xterm set
// when there is no such entry or no database.
TermCaps termCapsFor(const char* term);
// What the terminal the editor runs in can do: termCapsFor(TERM), with REP kept to ASCII inside
// tmux or GNU screen (TMUX or STY set), whose own entries have no REP, for a TERM set to an
// outer terminal's.
TermCaps termCapsOfEnvironment();
