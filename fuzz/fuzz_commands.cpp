// A headless editor on a few files, driven by random commands: command codes with answers for
// their prompts, typed and pasted characters, keys through the key map (prefixes, macros), resizes,
// allocations that fail, files changed on disk by someone else, and now and then an ending
// signal. The checked build checks every invariant after each command; a prompt that Esc, N and
// Enter cannot end is a failure too. After an ending signal every changed file's copy must hold
// its text byte for byte, and no other file may have changed. Now and then, and at the end,
// every file is redone, undone and redone to the end: undoing everything must give the text the
// file had when its history was last empty, and redoing everything the text before.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/state.h"
#include "harness.h"
#include "platform/headless.h"
#include "text/history.h"
#include "text/invariants.h"
#include "text/linestore.h"

namespace {
constexpr uint32_t kMostOps = 4000;

const char* const kNames[] = {"a.c",    "b.txt",   "c.bin",   "new.c", "sub/d.c", "sub/",
                              "r.c",    "",        "*.c",     "sub",   "~/h.c",   "missing/x.c",
                              "a.c.bak", "/dev/null", "../x", "b*"};

std::vector<uint32_t> commandCodes() {
    std::vector<uint32_t> codes;
    registerCommands();   // (before the first editor starts)
    for (const NameRow& r : commandNames()) codes.push_back(r.code);
    for (uint32_t c : {uint32_t(ViewWord), uint32_t(BlockAltA), uint32_t(SaveAllOnExit),
                       uint32_t(LoadStartupMacro), uint32_t(PlayStartupMacro)})
        codes.push_back(c);
    return codes;
}

void writeFiles(FuzzInput& in) {
    fuzzClearDir();
    fuzzWrite("a.c", "#include <stdio.h>\n#define N 10\n\nint main(void) {\n\tint x = N;\n"
                     "    if (x) { return (x); }\n    return 0;\n}\n" + in.text(64));
    fuzzWrite("b.txt", "alpha beta\r\n\r\ngamma  delta\r\n" + in.text(32));
    fuzzWrite("c.bin", std::string("\x00\x01\x02 binary\n\x7f\xff", 14) + in.text(32));
    // UTF-8 text: accents, wide characters, a mark, an emoji, and bytes that are not UTF-8.
    fuzzWrite("u.txt", "Caf\xc3\xa9 cr\xc3\xa8me\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e e\xcc\x81 "
                       "\xf0\x9f\x98\x80\n\xff\xa9\xe6\x97 bytes\n" + in.text(16));
    mkdir(fuzzPath("sub").c_str(), 0755);
    fuzzWrite("sub/d.c", "void f(int a)\n{\n}\n");
    fuzzWrite("r.c", "read only\n");
    chmod(fuzzPath("r.c").c_str(), 0444);
}

// A character of UTF-8 text as the key decoder delivers it, typed or pasted: an accent, a wide
// character, an emoji, a mark that joins the character before it.
uint32_t textKey(FuzzInput& in) {
    static const uint32_t kChars[] = {0xE9, 0x65E5, 0x1F600, 0x301, 0x200D, 0xFE0F};
    return charCode(kChars[in.below(std::size(kChars))]) | (in.below(4) == 0 ? CodePasted : 0);
}

// The answer a prompt may get next: a name, a number, a search string, a key.
void queueAnswer(FuzzInput& in) {
    switch (in.below(10)) {
    case 0:
    case 1:
        headlessQueueText(kNames[in.below(std::size(kNames))]);
        headlessQueueKey(KeyEnter);
        break;
    case 2:
        headlessQueueText(std::to_string(in.below(40)));
        headlessQueueKey(KeyEnter);
        break;
    case 3: {
        std::string s;
        for (uint32_t n = in.below(6); n > 0; n--) s += "ab x.*+^$[]\\(1)t"[in.below(16)];
        headlessQueueText(s);
        headlessQueueKey(KeyEnter);
        break;
    }
    case 4: headlessQueueKey("yYnNaA"[in.below(6)]); break;
    case 5: headlessQueueKey(KeyEsc); break;
    case 6: headlessQueueKey(KeyEnter); break;
    default: headlessQueueKey(fuzzKey(in)); break;
    }
}

// Someone else writes, replaces or removes a file the editor may have open.
void changeOnDisk(FuzzInput& in) {
    const char* name = kNames[in.below(5)];
    switch (in.below(3)) {
    case 0: fuzzWrite(name, "changed by another program\n" + in.text(16)); break;
    case 1: std::remove(fuzzPath(name).c_str()); break;
    default: fuzzWrite(name, fuzzRead(name)); break;   // the same bytes, a new time
    }
}

std::map<std::string, std::string> filesOnDisk() {
    std::map<std::string, std::string> all;
    for (const char* name : {"a.c", "b.txt", "c.bin", "new.c", "sub/d.c", "r.c", "h.c"})
        if (fuzzExists(name)) all[name] = fuzzRead(name);
    return all;
}

std::string textOf(const Window* w) {
    std::string s;
    bool binary = w->flags & WinBinary;
    for (const LineNode* p = w->file->firstLine; p; p = p->next) {
        s.append(p->text(), p->length);
        if (p->next && !binary) s += w->file->lineEnd == LineEndCRLF ? "\r\n" : "\n";
    }
    return s;
}

std::string readPath(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The files a changed window's copy may be written to, in the order they are tried: NAME.save,
// then NAME.save.1 and on when that is taken, beside the file and then in the configuration
// directory.
std::vector<std::string> copyNames(const Window* q) {
    std::string encoded = q->file->name;
    for (char& c : encoded)
        if (c == '/') c = '%';
    std::vector<std::string> names;
    for (const std::string& base : {std::string(q->file->name) + ".save", std::string(homeDir) + "/" + encoded + ".save"}) {
        names.push_back(base);
        for (int n = 1; n <= 9; n++) names.push_back(base + "." + std::to_string(n));
    }
    return names;
}

template <class F> void forEachChangedFile(F f) {
    Window* from = currentWindow && !(currentWindow->flags & WinShell) ? currentWindow : returnWindow;
    if (!from || (from->flags & WinShell)) return;
    forEachFileWindow(from, [&](Window* q) {
        if (q->file->changeState != 1 || !q->file->firstLine || (q->file->flags & (FileNotLoaded | FileUnread))) return;
        if (firstWindowOfFile(from, q)) f(q);
    });
}

// The copies there were before the end, so that the one the end wrote can be told apart.
std::set<std::string> copiesPresent() {
    std::set<std::string> present;
    forEachChangedFile([&](Window* q) {
        struct stat st;
        for (const std::string& name : copyNames(q))
            if (lstat(name.c_str(), &st) == 0) present.insert(name);
    });
    return present;
}

// After an ending signal: each changed file's new copy holds its text, wherever it went.
void checkCopies(const std::set<std::string>& before) {
    forEachChangedFile([&](Window* q) {
        std::string copy;
        struct stat st;
        for (const std::string& name : copyNames(q))
            if (!before.count(name) && lstat(name.c_str(), &st) == 0) {
                copy = name;
                break;
            }
        FUZZ_CHECK(!copy.empty(), std::string("no copy of ") + q->file->name);
        FUZZ_CHECK(readPath(copy) == textOf(q), std::string("the copy of ") + q->file->name + " in " + copy);
    });
}

// --- undoing everything ---------------------------------------------------------------------

std::vector<std::string> linesOf(const FileRecord* f) {
    std::vector<std::string> out;
    for (const LineNode* p = f->firstLine; p; p = p->next) out.emplace_back(p->text(), p->length);
    return out;
}

bool holdsLines(const FileRecord* f) { return f->firstLine && !(f->flags & FileNotLoaded); }

// Each file's text when its history was last empty (by file id, never reused): what undoing
// everything must come to. A history given up (memory ran out, a full history dropped its
// oldest) leaves a file with records without one until its history is empty again.
std::map<int32_t, std::vector<std::string>> bases;

void noteBases(uint64_t lossesBefore) {
    bool lost = historyLosses() != lossesBefore;
    for (Window* q : allFileWindows()) {
        FileRecord* f = q->file;
        if (!holdsLines(f)) continue;
        if (f->undoCount == 0) bases[f->id] = linesOf(f);
        else if (lost) bases.erase(f->id);
    }
}

// Presses the code in q while the count goes down; false when the editor ended.
bool pressWhile(Window* q, uint32_t code, const uint32_t& count, int most) {
    int ended = 0;
    for (int n = 0; count > 0 && n < most; n++) {
        currentWindow = q;
        if (fuzzCommand(code, &ended) < 0) return false;
    }
    return true;
}

// Every file with a known start: everything redone, undone (the start), redone (as before).
bool checkUndoingEverything() {
    memFailNever();
    headlessClearKeys();
    Window* current = currentWindow;
    std::vector<FileRecord*> seen;
    std::vector<Window*> windows = allFileWindows();
    for (Window* q : windows) {
        FileRecord* f = q->file;
        if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
        seen.push_back(f);
        auto base = bases.find(f->id);
        // (UNDO would ask a read-only window first; another window on the file may do.)
        Window* by = nullptr;
        for (Window* o : windows)
            if (o->file == f && !(o->flags & WinReadOnly) && o->curLine) by = o;
        if (base == bases.end() || !by || !holdsLines(f)) continue;
        uint64_t losses = historyLosses();
        if (!pressWhile(by, Redo, f->redoCount, 4000)) return false;
        std::vector<std::string> end = linesOf(f);
        if (!pressWhile(by, UNDO, f->undoCount, 8000)) return false;
        if (historyLosses() != losses) continue;
        FUZZ_CHECK(f->undoCount == 0, std::string("UNDO never took the last records of ") + f->name);
        FUZZ_CHECK(linesOf(f) == base->second, std::string("undoing everything in ") + f->name +
                                                   " did not give the text at its start");
        if (!pressWhile(by, Redo, f->redoCount, 8000)) return false;
        FUZZ_CHECK(historyLosses() != losses || linesOf(f) == end,
                   std::string("redoing everything in ") + f->name + " did not give its text back");
    }
    currentWindow = current;
    return true;
}

void run(FuzzInput& in) {
    static const std::vector<uint32_t> codes = commandCodes();
    writeFiles(in);
    uint32_t sizes[][2] = {{80, 25}, {80, 25}, {50, 8}, {132, 43}, {61, 13}};
    auto& size = sizes[in.below(5)];
    fuzzFreshEditor(size[0], size[1]);
    std::vector<std::string> args = {"a.c", "u.txt", "b.txt", "-B", "c.bin"};
    if (in.below(4) == 0) args = {"-R", "r.c", "new.c", "sub/d.c"};
    // Half the runs show text as UTF-8 characters (as in a UTF-8 locale).
    if (in.below(2) == 0) args.insert(args.begin(), "-U");
    if (!fuzzStart(args)) return;
    fuzzFinishPrompts(true);
    bases.clear();
    noteBases(historyLosses());
    int ended = 0;
    for (uint32_t op = 0; op < kMostOps && in.more(); op++) {
        uint32_t kind = in.below(100);
        uint64_t losses = historyLosses();
        int r = 0;
        bool signalled = false;
        std::map<std::string, std::string> before;
        std::set<std::string> copiesBefore;
        if (kind < 30) {
            uint32_t code = in.below(50) == 0 ? in.word() & 0xFFFF : codes[in.below(uint32_t(codes.size()))];
            for (uint32_t n = in.below(4); n > 0; n--) queueAnswer(in);
            r = fuzzCommand(code, &ended);
        } else if (kind < 55) {
            uint32_t c = in.below(5) == 0 ? textKey(in) : fuzzKey(in);
            r = fuzzCommand(c < 0x100 || (c & CodePasted) || isCharCode(c) ? c : uint32_t('x'), &ended);
        } else if (kind < 84) {
            for (uint32_t n = 1 + in.below(3); n > 0; n--)
                headlessQueueKey(in.below(5) == 0 ? textKey(in) : fuzzKey(in));
            for (int steps = 0; r >= 0 && headlessQueuedKeys() > 0 && steps < 8; steps++)
                r = fuzzStep(&ended);
        } else if (kind < 89) {
            headlessResize(40 + in.below(160), 5 + in.below(60));
            headlessQueueKey(KeyRight);
            r = fuzzStep(&ended);
        } else if (kind < 93) {
            memFailAfter(long(in.below(48)), in.below(4) == 0);
            headlessQueueKey(fuzzKey(in));
            r = fuzzStep(&ended);
            memFailNever();
        } else if (kind < 95) {
            r = fuzzCommand(NullCmd, &ended);
            idleRefresh();
            std::string broken = checkInvariants();
            FUZZ_CHECK(broken.empty(), "after the idle refresh: " + broken);
            if (r >= 0 && in.below(3) == 0 && !checkUndoingEverything()) r = -1;
        } else if (kind < 98) {
            changeOnDisk(in);
        } else {
            // Acted on as the main loop acts on it, between commands (an end inside a prompt is
            // a unit test's: here its unwinding would leave the waiting commands' memory behind).
            signalled = true;
            before = filesOnDisk();
            copiesBefore = copiesPresent();
            headlessRequestEnd(in.below(2) ? SIGHUP : SIGTERM);
            r = fuzzEnd(&ended);
        }
        memFailNever();
        headlessClearKeys();
        if (r < 0) {
            // Only a quit or an ending signal (128 + its number) ends the editor here.
            if (ended == 0) return;
            FUZZ_CHECK(ended == 128 + SIGHUP || ended == 128 + SIGTERM,
                       "the editor ended with " + std::to_string(ended));
            checkCopies(copiesBefore);
            if (signalled) FUZZ_CHECK(filesOnDisk() == before, "a file changed when the editor ended");
            return;
        }
        // (The checked build's dispatcher checks every invariant after each command.)
        noteBases(losses);
    }
    checkUndoingEverything();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    run(in);
    return 0;
}
