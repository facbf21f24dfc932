// The terminal's capabilities from its terminfo entry.
#include "platform/termcaps.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Last: its macros name capabilities (lines, columns, bell, ...) and would clash with code.
#include <term.h>

namespace {
// A string capability of the entry set up, or null when it has none.
const char* stringCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// The capability into out without its padding ($<5>, $<2*/>): the terminal gets no delays of
// that kind from the editor. False when it is missing, empty or too long.
bool copyCap(const char* name, char* out) {
    const char* s = stringCap(name);
    if (!s || !s[0]) return false;
    size_t n = 0;
    for (const char* p = s; *p; p++) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        if (n + 1 >= kCapBytes) return false;
        out[n++] = *p;
    }
    out[n] = 0;
    return n > 0;
}
}  // namespace

TermCaps termCapsFor(const char* term) {
    TermCaps caps;
    if (!term || !term[0]) return caps;
    int error = 0;
    // No output and no message: with a place for the error, setupterm only reads the entry.
    if (setupterm(const_cast<char*>(term), STDOUT_FILENO, &error) != 0) return caps;
    TERMINAL* entry = cur_term;

    char enter[kCapBytes], leave[kCapBytes];
    if (copyCap("smcup", enter) && copyCap("rmcup", leave)) {
        std::memcpy(caps.enterAlt, enter, kCapBytes);
        std::memcpy(caps.leaveAlt, leave, kCapBytes);
    } else {
        caps.enterAlt[0] = caps.leaveAlt[0] = 0;   // half a pair is no alternate screen
    }
    caps.colours16 = tigetnum(const_cast<char*>("colors")) >= 16;
    caps.bold = stringCap("bold") != nullptr;
    caps.shiftCells = stringCap("ich") && stringCap("dch");
    caps.hideCursor = stringCap("civis") && stringCap("cnorm");
    caps.scrollRegion = stringCap("csr") != nullptr;
    caps.scrollLines = stringCap("indn") && stringCap("rin");
    caps.insertLines = stringCap("il") && stringCap("dl");
    caps.indexLines = stringCap("ind") && stringCap("ri");
    caps.repeatChar = stringCap("rep") != nullptr;
    caps.eraseChars = stringCap("ech") != nullptr;

    del_curterm(entry);
    return caps;
}

TermCaps termCapsOfEnvironment() {
    TermCaps caps = termCapsFor(std::getenv("TERM"));
    if (std::getenv("TMUX") || std::getenv("STY")) caps.repeatAscii = true;
    return caps;
}
