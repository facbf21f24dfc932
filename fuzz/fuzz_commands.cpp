// A headless editor on a few files, driven by random commands: command codes with answers for
// their prompts, typed and pasted characters, keys through the key map (prefixes, macros), bursts
// of moves typed ahead (every key sent must be carried out: none is dropped), resizes (keys on a
// terminal too small to show the editor must change nothing), allocations that fail, files
// changed on disk by someone else, and now and then an ending signal. The checked build checks every invariant after each command; a prompt that Esc, N and
// Enter cannot end is a failure too. After an ending signal every changed file's copy must hold
// its text byte for byte, and no other file may have changed.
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
#include "core/settings.h"
#include "core/state.h"
#include "harness.h"
#include "keys/bindings.h"
#include "platform/dirs.h"
#include "platform/headless.h"
#include "platform/system.h"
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
    // UTF-8 text: accents, wide characters, a mark, an emoji, and bytes that are not UTF-8; tabs
    // beside wide characters, so that cursors of several windows stand on both.
    fuzzWrite("u.txt", "Caf\xc3\xa9 cr\xc3\xa8me\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e e\xcc\x81 "
                       "\xf0\x9f\x98\x80\n\xff\xa9\xe6\x97 bytes\n"
                       "\t\xe6\x97\xa5\tx\xe8\xaa\x9e\t\xf0\x9f\x98\x80\tab\n"
                       "a\xe6\x97\xa5" "b\t\t\xe6\x9c\xac\r\n" + in.text(16));
    // Tab-indented text, kept as it is: tabs after wide characters and a mark, tabs in a row.
    fuzzWrite("k.c", "static int f(int x)\n{\n\tif (x)\t\t/* one */\n\t\treturn 1;\n"
                     "\tchar *s = \"\xe6\x97\xa5\xe6\x9c\xac\tx\";\t// wide\n\te\xcc\x81\tmark\t\n}\n" +
                     in.text(32));
    // Now and then an .editorconfig beside them: one that says something, a malformed one, noise.
    static const char* const kConfigs[] = {
        "root = true\n[*.txt]\nindent_style = space\ntrim_trailing_whitespace = true\n",
        "root = true\n[*]\ntab_width = 3\nend_of_line = crlf\n[*.c]\nindent_style = tab\n",
        "root = true\n[*.c\nindent_style = space\n",
    };
    switch (in.below(5)) {
    case 0:
    case 1:
    case 2: fuzzWrite(".editorconfig", kConfigs[in.below(std::size(kConfigs))]); break;
    case 3: fuzzWrite(".editorconfig", "root = true\n" + in.text(48)); break;
    default: break;
    }
    mkdir(fuzzPath("sub").c_str(), 0755);
    fuzzWrite("sub/d.c", "void f(int a)\n{\n}\n");
    fuzzWrite("r.c", "read only\n");
    chmod(fuzzPath("r.c").c_str(), 0444);
}

// A character of UTF-8 text as the key decoder delivers it, typed or pasted: an accent, a wide
// character, an emoji, a mark that joins the character before it.
uint32_t textKey(FuzzInput& in) {
    static const uint32_t kChars[] = {0xE9, 0x65E5, 0x1F600, 0x301, 0x200D, 0xFE0F, 0x202E, 0x2067};
    uint32_t pasted = in.below(4) == 0 ? CodePasted : 0;
    if (in.below(8) == 0) return uint32_t('\t') | pasted;
    return charCode(kChars[in.below(std::size(kChars))]) | pasted;
}

// The cursor to a line and a column of the input's choosing, through the commands a user moves
// with, so that it may stand on a wide character, a tab or a mark.
void placeCursor(FuzzInput& in, int* ended) {
    fuzzCommand(StartOfFile, ended);
    for (uint32_t n = in.below(6); n > 0; n--) fuzzCommand(CsrDn, ended);
    for (uint32_t n = in.below(12); n > 0; n--) fuzzCommand(CsrRight, ended);
}

// Several windows on the UTF-8 file, each cursor somewhere in its characters and tabs: what one
// window's typing moves under the others' cursors is the case to try. false when the editor
// ended meanwhile.
bool windowsOnUtf8(FuzzInput& in) {
    int ended = 0;
    int r = fuzzCommand(NextScreen, &ended);   // u.txt's screen, after a.c's
    for (uint32_t n = 1 + in.below(3); r >= 0 && n > 0; n--) {
        placeCursor(in, &ended);
        r = fuzzCommand(in.below(2) ? SplitHorz : SplitVert, &ended);
    }
    if (r >= 0) placeCursor(in, &ended);
    return r >= 0;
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

// Up and Down typed ahead in one burst, as a held key or a tool sends them: each one is read as
// its command and moves one line (none past the file's ends). Only where nothing else can take
// the keys: a file window at the default key map, no macro playing, a terminal large enough.
int burstOfMoves(FuzzInput& in, int* ended) {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell) || !w->curLine || (w->file->flags & FileNotLoaded) ||
        !keyboardCommand || nextCommand != keyboardCommand || platformConsoleTooSmall())
        return 0;
    buildDefaultBindings();
    quoteNext = false;
    uint32_t sent = 1 + in.below(40), line = w->lineNo, last = w->file->lineCount;
    for (uint32_t i = 0; i < sent; i++) {
        bool down = in.below(3) != 0;
        headlessQueueKey(down ? KeyDown : KeyUp, true);
        line = down ? std::min(line + 1, last) : std::max(line - 1, 1u);
    }
    uint32_t carried = 0;
    int r = 0;
    for (uint32_t i = 0; i < sent && r >= 0; i++) {
        uint32_t code = 0;
        r = fuzzStep(ended, &code);
        if (code == CsrDn || code == CsrUp) carried++;
    }
    if (r < 0) return r;
    FUZZ_CHECK(carried == sent && headlessQueuedKeys() == 0,
               std::to_string(sent) + " moves sent, " + std::to_string(carried) + " carried out");
    FUZZ_CHECK(currentWindow == w && w->lineNo == line,
               "after a burst of moves on line " + std::to_string(w->lineNo) + ", not " + std::to_string(line));
    return r;
}

std::map<std::string, std::string> filesOnDisk() {
    std::map<std::string, std::string> all;
    for (const char* name : {"a.c", "b.txt", "c.bin", "new.c", "sub/d.c", "r.c", "h.c", "k.c"})
        if (fuzzExists(name)) all[name] = fuzzRead(name);
    return all;
}

std::string textOf(const Window* w) {
    std::string s;
    bool binary = w->flags & WinBinary;
    for (const LineNode* p = w->file->firstLine; p; p = p->next) {
        s.append(p->text(), p->length);
        if (p->next && !binary) s += endsInCrLf(p, w->file->lineEnd) ? "\r\n" : "\n";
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
    std::vector<std::string> bases = {std::string(q->file->name) + ".save",
                                      std::string(stateDir()) + "/" + encoded + ".save"};
    for (unsigned k = 0; k < kTempRoots; k++)
        if (const char* d = privateTempDir(k, false)) bases.push_back(std::string(d) + "/" + encoded + ".save");
    for (const std::string& base : bases) {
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

void run(FuzzInput& in) {
    static const std::vector<uint32_t> codes = commandCodes();
    writeFiles(in);
    uint32_t sizes[][2] = {{80, 25}, {80, 25}, {50, 8}, {132, 43}, {61, 13}};
    auto& size = sizes[in.below(5)];
    fuzzFreshEditor(size[0], size[1]);
    std::vector<std::string> args = {"k.c", "a.c", "u.txt", "b.txt", "-B", "c.bin"};
    bool tabbedFirst = in.below(4) != 0;
    if (!tabbedFirst) args = {"-R", "r.c", "new.c", "sub/d.c"};
    bool other = !tabbedFirst;
    // Half the runs show text as UTF-8 characters (as in a UTF-8 locale).
    bool utf8 = in.below(2) == 0;
    if (utf8) args.insert(args.begin(), "-U");
    if (!fuzzStart(args)) return;
    // The tab-indented file opens with its tabs (no setting and no .editorconfig says otherwise).
    if (tabbedFirst && currentWindow && currentWindow->file->firstLine)
        FUZZ_CHECK(textOf(currentWindow).find("\n\t\treturn 1;\n") != std::string::npos,
                   "k.c lost its tabs on load");
    fuzzFinishPrompts(true);
    if (utf8 && !other && in.below(2) == 0 && !windowsOnUtf8(in)) return;
    int ended = 0;
    for (uint32_t op = 0; op < kMostOps && in.more(); op++) {
        uint32_t kind = in.below(100);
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
        } else if (kind < 80) {
            // On a terminal too small to show it, keys change nothing (the idle strip of trailing
            // blanks aside), and leave the editor only through its exit commands.
            Window* seen = currentWindow;
            bool small = platformConsoleTooSmall() && !settings.stripTrailing && seen &&
                         !(seen->flags & WinShell) && seen->curLine;
            std::string text = small ? textOf(seen) : "";
            for (uint32_t n = 1 + in.below(3); n > 0; n--) {
                if (in.below(6) == 0) {   // clicks, drags and the wheel at any cell
                    static const MouseKind kKinds[] = {MouseKind::Press, MouseKind::Drag, MouseKind::Release,
                                                       MouseKind::WheelUp, MouseKind::WheelDown};
                    headlessQueueKey(mouseCode(kKinds[in.below(5)], in.below(4) == 0, in.below(200),
                                               in.below(70)));
                    continue;
                }
                headlessQueueKey(in.below(5) == 0 ? textKey(in) : fuzzKey(in));
            }
            for (int steps = 0; r >= 0 && headlessQueuedKeys() > 0 && steps < 8; steps++)
                r = fuzzStep(&ended);
            if (small && r >= 0)
                FUZZ_CHECK(currentWindow == seen && textOf(seen) == text,
                           "keys changed the editor while the terminal was too small");
        } else if (kind < 84) {
            r = burstOfMoves(in, &ended);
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
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    run(in);
    return 0;
}
