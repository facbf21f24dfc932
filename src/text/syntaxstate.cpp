// The states of a file's lines for its colouring: kept at anchors and in a few runs of lines,
// worked out from the nearest known one, forgotten below a change only once it is known that the
// change's lines end in another state than before.
#include "text/syntaxstate.h"

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "text/lineindex.h"

constexpr uint32_t kRunLines = 256;   // more than a window's rows
constexpr uint32_t kRuns = 4;         // a few windows on one file, each with its own stretch

// One stretch of lines whose states are known: lines first .. first + count - 1.
struct SyntaxRun {
    uint32_t first, count;
    uint32_t used;   // when it was last used (the clock of its memory)
    SyntaxState states[kRunLines];
};

struct SyntaxMemory {
    const LineNode* list;   // the list it describes: another one is worked out afresh
    uint32_t epoch;         // as the module's: else made before colours were last turned on
    Language language;
    bool chosen;            // language chosen; false: choose at the next look
    bool byName;            // chosen by the name (a change of the first line does not choose again)
    bool never;             // never coloured
    // A change whose effect below it is not known yet: its first line, the lines it left there,
    // the state they start in and the state the line after them started in before.
    bool pending;
    bool pendingInRuns;     // a change within a line: the two states are the runs' still
    uint32_t pendingLine, pendingLines;
    SyntaxState pendingStart, pendingOld;
    // What the report before a change found, for the report after it.
    bool current, startKnown, nextKnown, hasNext;
    SyntaxState start, next;
    uint32_t knownTo;       // no anchor after this line holds a state
    uint32_t clock;
    uint32_t lastRun;       // the run looked in last: tried first
    SyntaxRun runs[kRuns];
};

namespace {
constexpr SyntaxState kKnown = SyntaxState(1) << 63;   // an anchor's word holds a state
constexpr uint32_t kLongestPending = 4096;   // a change of more lines is not scanned again later

uint32_t epoch = 1;
bool wasOn = false;

// Turning colours on makes everything kept before unknown: changes made meanwhile were not seen.
void followSetting() {
    bool on = moreSettings.syntaxColours != 0;
    if (on != wasOn) {
        wasOn = on;
        epoch++;
    }
}

void clearKnowledge(SyntaxMemory* m, const FileRecord* f) {
    for (uint32_t i = 0; i < kRuns; i++) m->runs[i].count = 0;
    m->pending = false;
    m->knownTo = 0;
    if (f->firstLine) clearAnchorWords(f->firstLine, 0);
}

// The file's memory, made or brought up to date; null when there is none (out of memory).
SyntaxMemory* memoryOf(FileRecord* f, bool make) {
    SyntaxMemory* m = f->syntax;
    if (!m) {
        if (!make) return nullptr;
        m = static_cast<SyntaxMemory*>(memAllocZero(sizeof(SyntaxMemory)));
        if (!m) return nullptr;
        f->syntax = m;
        m->list = f->firstLine;
        m->epoch = epoch;
    }
    if (m->epoch != epoch || m->list != f->firstLine) {
        clearKnowledge(m, f);
        m->chosen = false;
        m->epoch = epoch;
        m->list = f->firstLine;
    }
    return m;
}

void choose(SyntaxMemory* m, FileRecord* f) {
    Language was = m->language;
    m->language = languageOfName(f->name);
    m->byName = m->language != Language::Plain;
    if (!m->byName && f->firstLine) m->language = languageOfFirstLine(f->firstLine->text(), f->firstLine->length);
    if (m->never) m->language = Language::Plain;
    m->chosen = true;
    if (m->language != was) clearKnowledge(m, f);
}

// The memory of a coloured file, as the drawing uses it (chosen, with runs).
SyntaxMemory* colouredMemory(const Window* w) {
    SyntaxMemory* m = memoryOf(w->file, false);
    return m && m->chosen && m->language != Language::Plain ? m : nullptr;
}

// --- runs -------------------------------------------------------------------------------------

bool runState(SyntaxMemory* m, uint32_t lineNo, SyntaxState* out) {
    for (uint32_t k = 0; k < kRuns; k++) {
        uint32_t i = (m->lastRun + k) % kRuns;
        SyntaxRun& r = m->runs[i];
        if (r.count && lineNo >= r.first && lineNo - r.first < r.count) {
            r.used = ++m->clock;
            m->lastRun = i;
            *out = r.states[lineNo - r.first];
            return true;
        }
    }
    return false;
}

void putRunState(SyntaxMemory* m, uint32_t lineNo, SyntaxState s) {
    for (uint32_t i = 0; i < kRuns; i++) {
        SyntaxRun& r = m->runs[i];
        if (!r.count || lineNo < r.first || lineNo - r.first > r.count) continue;
        if (lineNo - r.first == kRunLines) {   // full: the older half goes
            std::memmove(r.states, r.states + kRunLines / 2, kRunLines / 2 * sizeof(SyntaxState));
            r.first += kRunLines / 2;
            r.count -= kRunLines / 2;
        }
        r.states[lineNo - r.first] = s;
        if (lineNo - r.first == r.count) r.count++;
        r.used = ++m->clock;
        return;
    }
    // A new run, in place of an empty one or of the one used longest ago.
    SyntaxRun* victim = &m->runs[0];
    for (uint32_t i = 0; i < kRuns && victim->count; i++)
        if (!m->runs[i].count || m->runs[i].used < victim->used) victim = &m->runs[i];
    victim->first = lineNo;
    victim->count = 1;
    victim->used = ++m->clock;
    victim->states[0] = s;
}

// Only the states of lines up to lineNo stand.
void truncateRuns(SyntaxMemory* m, uint32_t lineNo) {
    for (uint32_t i = 0; i < kRuns; i++) {
        SyntaxRun& r = m->runs[i];
        if (!r.count) continue;
        if (r.first > lineNo) r.count = 0;
        else if (lineNo - r.first + 1 < r.count) r.count = lineNo - r.first + 1;
    }
}

// A change in line lineNo: what is known of the lines after it is forgotten.
void forgetBelow(SyntaxMemory* m, const FileRecord* f, uint32_t lineNo) {
    truncateRuns(m, lineNo);
    if (m->knownTo > lineNo) {
        clearAnchorWords(f->firstLine, lineNo);
        m->knownTo = lineNo;
    }
}

// The state line lineNo starts in when it is at hand (line 1, a run, an anchor on it).
bool knownState(SyntaxMemory* m, const FileRecord* f, uint32_t lineNo, SyntaxState* out) {
    if (lineNo <= 1) {
        *out = 0;
        return true;
    }
    if (runState(m, lineNo, out)) return true;
    AnchorWord a;
    if (lineNo <= m->knownTo && anchorWithWordBefore(f->firstLine, lineNo, &a) && a.lineNo == lineNo) {
        *out = *a.word & kStateBits;
        return true;
    }
    return false;
}

// --- scanning ---------------------------------------------------------------------------------

// Scans from line `from` (node p) starting in state s up to line `to` (p then its node); the
// state line `to` starts in. The anchors passed keep their states.
SyntaxState scanForward(const Window* w, SyntaxMemory* m, const LineNode*& p, uint32_t from,
                        SyntaxState s, uint32_t to) {
    const LineNode* first = w->file->firstLine;
    AnchorWord next;
    uint32_t nextNo = anchorAfter(first, from, &next) ? next.lineNo : UINT32_MAX;
    for (uint32_t k = from; k < to && p; k++) {
        s = scanLine(m->language, s, p);
        p = p->next;
        if (k + 1 != nextNo) continue;
        *next.word = s | kKnown;
        if (nextNo > m->knownTo) m->knownTo = nextNo;
        nextNo = anchorAfter(first, nextNo, &next) ? next.lineNo : UINT32_MAX;
    }
    return s;
}

// Settles the pending change: its lines are scanned again from the state they start in.
void resolvePending(SyntaxMemory* m, const Window* w) {
    m->pending = false;
    if (m->pendingInRuns) {
        const FileRecord* f = w->file;
        uint32_t x = m->pendingLine;
        if (!knownState(m, f, x, &m->pendingStart) || !knownState(m, f, x + 1, &m->pendingOld)) {
            forgetBelow(m, f, x);
            return;
        }
    }
    SyntaxState s = m->pendingStart;
    const LineNode* p = m->pendingLines ? lineNear(w, m->pendingLine) : nullptr;
    for (uint32_t k = 0; k < m->pendingLines && p; k++, p = p->next) s = scanLine(m->language, s, p);
    if (s != m->pendingOld) forgetBelow(m, w->file, m->pendingLine);
}

uint32_t linesAfter(const TextEdit& e, bool before) {
    switch (e.kind) {
    case TextEditKind::SplitLine: return before ? 1 : 2;
    case TextEditKind::JoinLines: return before ? 2 : 1;
    case TextEditKind::InsertLines: return before ? 0 : e.count;
    case TextEditKind::RemoveLines: return before ? e.count : 0;
    case TextEditKind::ReplaceLines: return before ? e.count : e.byteCount;
    default: return 1;
    }
}

int64_t lineDelta(const TextEdit& e) {
    return int64_t(linesAfter(e, false)) - int64_t(linesAfter(e, true));
}

bool changesBytesOnly(const TextEdit& e) {
    return e.kind == TextEditKind::InsertBytes || e.kind == TextEditKind::ReplaceBytes ||
           e.kind == TextEditKind::DeleteBytes;
}
}  // namespace

bool syntaxPrepare(FileRecord* f) {
    SyntaxMemory* m = memoryOf(f, true);
    if (m) syntaxForget(f);
    return m != nullptr;
}

Language syntaxLanguageOf(const Window* w) {
    followSetting();
    FileRecord* f = w->file;
    if (!wasOn || (w->flags & WinBinary) || !f->firstLine) return Language::Plain;
    SyntaxMemory* m = memoryOf(f, false);
    if (!m) return Language::Plain;
    if (!m->chosen) choose(m, f);
    return m->language;
}

SyntaxState syntaxStateAt(const Window* w, const LineNode* line, uint32_t lineNo) {
    SyntaxMemory* m = colouredMemory(w);
    if (!m || lineNo <= 1) return 0;
    if (m->pending && lineNo > m->pendingLine) resolvePending(m, w);
    SyntaxState s;
    if (runState(m, lineNo, &s)) return s;
    // From the nearest line above whose state is known: line 1, an anchor, the end of a run.
    const FileRecord* f = w->file;
    uint32_t from = 1;
    const LineNode* p = f->firstLine;
    s = 0;
    AnchorWord a;
    if (anchorWithWordBefore(f->firstLine, lineNo < m->knownTo ? lineNo : m->knownTo, &a)) {
        from = a.lineNo;
        p = a.node;
        s = *a.word & kStateBits;
    }
    for (uint32_t i = 0; i < kRuns; i++) {
        const SyntaxRun& r = m->runs[i];
        uint32_t last = r.first + r.count - 1;
        if (!r.count || last >= lineNo || last <= from || lineNo - last > kAnchorStep) continue;
        const LineNode* q = line;
        for (uint32_t k = lineNo; k > last && q; k--) q = q->prev;
        if (!q) continue;
        from = last;
        p = q;
        s = r.states[r.count - 1];
    }
    // The lines just above are kept in a run: a window scrolled up finds them there.
    uint32_t back = lineNo - from < kRunLines / 2 ? lineNo - from : kRunLines / 2;
    s = scanForward(w, m, p, from, s, lineNo - back);
    for (uint32_t k = lineNo - back; k < lineNo && p; k++, p = p->next) {
        putRunState(m, k, s);
        s = scanLine(m->language, s, p);
    }
    putRunState(m, lineNo, s);
    return s;
}

bool syntaxLineScanned(const Window* w, uint32_t lineNo, SyntaxState next) {
    SyntaxMemory* m = colouredMemory(w);
    if (!m) return false;
    SyntaxState known;
    if (m->pending && m->pendingInRuns && lineNo == m->pendingLine) {
        // A change within this line: what is known of the next line is from before it; when
        // nothing is, what is known below may not hold any more.
        m->pending = false;
        if (!knownState(m, w->file, lineNo + 1, &known)) {
            forgetBelow(m, w->file, lineNo);
            putRunState(m, lineNo + 1, next);
            return true;
        }
    } else if (m->pending && lineNo + 1 >= m->pendingLine + m->pendingLines) {
        if (lineNo + 1 > m->pendingLine + m->pendingLines) {
            resolvePending(m, w);
        } else {
            // The change's last line: the line after it starts where it did, or all below changed.
            m->pending = false;
            if (next != m->pendingOld) {
                forgetBelow(m, w->file, lineNo);
                putRunState(m, lineNo + 1, next);
                return true;
            }
        }
    }
    if (knownState(m, w->file, lineNo + 1, &known)) {
        if (known == next) return false;
        forgetBelow(m, w->file, lineNo);
        putRunState(m, lineNo + 1, next);
        return true;
    }
    putRunState(m, lineNo + 1, next);
    return false;
}

bool syntaxWatchesEdits() { return wasOn; }

void syntaxBeforeEdit(const TextEdit& e) {
    FileRecord* f = e.w->file;
    SyntaxMemory* m = f->syntax;
    if (!m) return;
    // A change of bytes within a line moves no line: what is known of the lines stays where it
    // is until the report after it (typing pays for one report).
    if (changesBytesOnly(e)) {
        m->current = m->epoch == epoch;
        return;
    }
    // (The list's first line may have moved already: a line grows before it is changed.)
    m->current = m->epoch == epoch;
    if (!m->current || !m->chosen || m->language == Language::Plain) return;
    // A change still pending is settled while its lines are where it left them.
    if (m->pending) resolvePending(m, e.w);
    uint32_t after = e.lineNo + linesAfter(e, true);
    m->startKnown = knownState(m, f, e.lineNo, &m->start);
    m->hasNext = after <= f->lineCount;
    m->nextKnown = m->hasNext && knownState(m, f, after, &m->next);
}

namespace {
// What a change made known or unknown of the states below it.
void noteChange(SyntaxMemory* m, FileRecord* f, const TextEdit& e) {
    uint32_t x = e.lineNo;
    if (changesBytesOnly(e)) {
        // Typing on in a line already changed: it is pending already.
        if (m->pending && m->pendingLine == x && m->pendingLines == 1) return;
        if (m->pending) resolvePending(m, e.w);   // (its line is another: this change left it alone)
        if (x >= f->lineCount) {
            truncateRuns(m, x);   // nothing below it
            return;
        }
        // What is known of the lines stays where it is (no line moved): the line's end is to be
        // checked against what the runs hold for the next line, when it is next scanned.
        m->pending = true;
        m->pendingInRuns = true;
        m->pendingLine = x;
        m->pendingLines = 1;
        return;
    }
    int64_t delta = lineDelta(e);
    uint32_t lines = linesAfter(e, false);
    // Anchors from line x on may have moved with the lines; their words are kept below knownTo.
    if (m->knownTo >= x) {
        int64_t moved = int64_t(m->knownTo) + delta;
        m->knownTo = moved > int64_t(x) ? uint32_t(moved) : x;
    }
    if (m->hasNext && m->startKnown && m->nextKnown && lines > 0 && lines <= kLongestPending) {
        // Known once the changed lines are scanned again (at the latest when a line below is
        // wanted): until then what is known below stands, renumbered.
        m->pending = true;
        m->pendingInRuns = false;
        m->pendingLine = x;
        m->pendingLines = lines;
        m->pendingStart = m->start;
        m->pendingOld = m->next;
        if (delta != 0) truncateRuns(m, x);
    } else if (m->hasNext && m->startKnown && m->nextKnown && lines == 0 && m->start == m->next) {
        truncateRuns(m, x);   // lines removed that ended where they started
    } else {
        // The line now at x may be another (lines removed), so its own state goes too.
        forgetBelow(m, f, lines == 0 && x > 0 ? x - 1 : x);
    }
}
}  // namespace

void syntaxAfterEdit(const TextEdit& e) {
    FileRecord* f = e.w->file;
    SyntaxMemory* m = f->syntax;
    if (!m || !m->current) return;
    m->list = f->firstLine;
    if (m->chosen && m->language != Language::Plain) noteChange(m, f, e);
    // The first line may say another language now (a "#!" line typed into a new file): it is
    // chosen again at the next look (and what is known goes only when the language changes).
    if (e.lineNo == 1 && !m->byName) m->chosen = false;
}

void syntaxForget(FileRecord* f) {
    if (SyntaxMemory* m = f->syntax) {
        clearKnowledge(m, f);
        m->chosen = false;
        m->list = f->firstLine;
    }
}

void syntaxNeverColour(FileRecord* f) {
    if (SyntaxMemory* m = memoryOf(f, true)) {
        m->never = true;
        m->chosen = false;
    }
}

std::string checkSyntaxStates(const Window* w) {
    const FileRecord* f = w->file;
    const SyntaxMemory* m = f->syntax;
    if (!m || !m->chosen || m->language == Language::Plain || m->epoch != epoch ||
        m->list != f->firstLine || !f->firstLine || f->lineCount > 50000)
        return "";
    uint32_t last = m->pending ? m->pendingLine : f->lineCount + 1;
    std::vector<SyntaxState> truth(f->lineCount + 2, 0);   // truth[k]: the state line k starts in
    uint32_t k = 1;
    for (const LineNode* p = f->firstLine; p && k <= f->lineCount; p = p->next, k++)
        truth[k + 1] = scanLine(m->language, truth[k], p);
    for (const SyntaxRun& r : m->runs)
        for (uint32_t i = 0; i < r.count; i++) {
            uint32_t line = r.first + i;
            if (line <= last && line <= f->lineCount + 1 && r.states[i] != truth[line])
                return "a run keeps a wrong state for line " + std::to_string(line);
        }
    AnchorWord a;
    for (uint32_t after = 0; anchorAfter(f->firstLine, after, &a); after = a.lineNo) {
        if (!*a.word) continue;
        if (a.lineNo > m->knownTo) return "an anchor after knownTo holds a state";
        if (a.lineNo <= last && (*a.word & kStateBits) != truth[a.lineNo])
            return "an anchor keeps a wrong state for line " + std::to_string(a.lineNo);
    }
    return "";
}

void resetSyntaxState() {
    epoch++;
    wasOn = false;
}
