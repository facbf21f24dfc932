// The out-of-memory sweep: for each script, every allocation its command asks for is made to fail
// in turn. Each time: no crash and no leak (the sanitizers say), the text and the windows as they
// were before the command with the out-of-memory message shown (or, where the allocation was
// one the command can do without, the command's whole result), and the editor goes on working.
// A command made of steps that each stand on their own (replacing all matches, pasting or
// indenting a column block line by line) keeps the steps it finished: the text then stands where
// a successful run stood after one of its changes, never inside one.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/codes.h"
#include "core/memory.h"
#include "keys/macros.h"
#include "platform/headless.h"
#include "binding_snapshot.h"
#include "scenario.h"
#include "text/textedit.h"

namespace {
constexpr uint32_t kAltL = 0x2600, kAltB = 0x3000, kAltI = 0x1700, kAltF = 0x2100, kAltS = 0x1F00;
constexpr uint32_t kCtlK = 0x0B, kCtlR = 0x12, kCtlU = 0x15;

std::vector<uint32_t> typed(const std::string& s) { return std::vector<uint32_t>(s.begin(), s.end()); }

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Script {
    const char* name;
    std::vector<uint32_t> setup;     // keys before the command, with every allocation granted
    std::vector<uint32_t> command;   // the command swept, with the answers to its prompts
    bool steps = false;              // its finished steps stay when a later one fails
};

// The states a successful run passes through, one after each change of the text.
std::vector<std::string>* passedThrough = nullptr;
std::string (*stateOf)() = nullptr;
void afterChange(const TextEdit&) {
    if (passedThrough) passedThrough->push_back(stateOf());
}
}  // namespace

class OomSweep : public Scenario {
protected:
    // The editor on a.c and b.c after the setup keys.
    void begin(const Script& s) {
        resetEditor();
        headlessStart(80, 25);
        writeFile("a.c", "alpha beta alpha\nsecond line a\n    third\n");
        writeFile("b.c", "inserted one\ninserted two\n");
        for (uint32_t k : s.setup) headlessQueueKey(k);
        ASSERT_EQ(start({"a.c", "b.c"}), -1);
    }

    // What the command may change: every window's file and text, the key map, macro 1.
    static std::string state() {
        std::string s;
        for (Window* w : allFileWindows()) {
            // (Not the change state: a deletion marks the file changed even when it fails.)
            s += std::string(w->file->name) + "|";
            for (const LineNode* p = w->file->firstLine; p; p = p->next) s += std::string(p->text(), p->length) + "\n";
        }
        s += "map:" + std::to_string(std::hash<std::string>()(bindingContent())) + "\n";
        uint32_t n = 0;
        const uint32_t* codes = macroCodes(1, &n);
        s += "macro:" + (codes ? wordBytes(std::vector<uint32_t>(codes, codes + n)) : "none");
        return s;
    }

    bool outOfMemoryShown() const {
        return messageIs("*** Not Enough Memory ***") ||
               normalScreen().find("*** Not Enough Memory ***") != std::string::npos;
    }

    void sweep(const Script& s) {
        SCOPED_TRACE(s.name);
        begin(s);
        std::vector<std::string> steps;
        passedThrough = &steps;
        stateOf = state;
        setTextHooks(nullptr, afterChange);
        long from = memAllocationsAsked();
        runKeys(s.command);
        long asked = memAllocationsAsked() - from;
        setTextHooks(nullptr, nullptr);
        passedThrough = nullptr;
        const std::string done = state();
        ASSERT_GT(asked, 0) << "the command allocates nothing";
        for (long n = 0; n < asked; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(asked));
            begin(s);
            const std::string before = state();
            long injected = memFailuresInjected();
            memFailAfter(n);
            runKeys(s.command);
            memFailNever();
            ASSERT_EQ(memFailuresInjected(), injected + 1);
            bool told = outOfMemoryShown();
            std::string after = state();
            if (after != done) {
                bool whole = after == before ||
                             (s.steps && std::find(steps.begin(), steps.end(), after) != steps.end());
                EXPECT_TRUE(whole) << "the failed command left part of its work:\n"
                                   << after << "\nbefore it:\n" << before;
                EXPECT_TRUE(told) << message();
            }
            expectInvariants();
            // And the editor goes on: a key types.
            std::string typedBefore = state();
            runKeys({'Q'});
            EXPECT_NE(state(), typedBefore) << "typing does nothing after the failure";
            expectInvariants();
        }
    }
};

TEST_F(OomSweep, Typing) {
    sweep({"typing into a full line", typed("1234567890"), typed("x")});
    sweep({"a new line", {KeyRight, KeyRight}, {KeyEnter}});
    sweep({"typing past the end of the line", {KeyEnd, KeyRight, KeyRight}, typed("z")});
}

TEST_F(OomSweep, Joins) {
    sweep({"Del at the end of a line", {KeyEnd}, {KeyDel}});
    sweep({"Backspace at the start of a line", {KeyDown}, {KeyBackspace}});
}

TEST_F(OomSweep, BlocksAndPaste) {
    // Blocking is one command from Alt-L or Alt-B to the key that ends it.
    sweep({"a line block copied", {}, {kAltL, KeyDown, 'c'}});
    sweep({"a line block cut", {}, {kAltL, KeyDown, 'u'}});
    sweep({"a line block deleted to the end", {KeyDown}, {kAltL, KeyDown, KeyDown, 'd'}});
    sweep({"a column block copied", {}, {kAltB, KeyRight, KeyRight, KeyDown, 'c'}});
    sweep({"a column block cut", {}, {kAltB, KeyRight, KeyRight, KeyDown, 'u'}});
    sweep({"a line block pasted", {kAltL, KeyDown, 'c', KeyDown, KeyDown}, {kAltI}});
    sweep({"a column block pasted", {kAltB, KeyRight, KeyRight, KeyDown, 'c', KeyDown}, {kAltI}, true});
    sweep({"a column block indented", {}, {kAltB, KeyRight, KeyRight, KeyDown, KeyDown, 'i'}, true});
    sweep({"the marked line inserted", {KeyF7, KeyDown}, {KeyF8}});
}

TEST_F(OomSweep, Undo) {
    // The first press goes to the place of the last change (here it is there already); taking
    // back a join splits the line again, which allocates. (Other replays put back lines kept.)
    sweep({"undoing Del at the end of a line", {KeyEnd, KeyDel}, {kCtlU, kCtlU}});
    sweep({"undoing Backspace at the start of a line", {KeyDown, KeyBackspace}, {kCtlU, kCtlU}});
    // Taking back keeps what it did for Redo: memory for that is asked first, and every step
    // after it can fail too. (Redo finds the room its undo left.)
    sweep({"undoing typing", typed("xyz"), {kCtlU, kCtlU}});
    sweep({"undoing a replace-all", std::vector<uint32_t>{kCtlR, 'f'} + typed("alpha\rthe longer word\ra"),
           {kCtlU, kCtlU}});
    sweep({"undoing an inserted file", std::vector<uint32_t>{kAltF, 'i'} + typed("b.c\r"), {kCtlU}});
    sweep({"undoing a line block cut", {kAltL, KeyDown, 'u'}, {kCtlU}});
}

TEST_F(OomSweep, ReplaceAll) {
    sweep({"replace every alpha", {}, std::vector<uint32_t>{kCtlR, 'f'} + typed("alpha\rthe longer word\ra"),
           true});
}

TEST_F(OomSweep, LoadAndInsertFile) {
    sweep({"a file opened in a new screen", {}, std::vector<uint32_t>{kAltF, 'n'} + typed("b.c\r")});
    sweep({"a file opened below", {}, std::vector<uint32_t>{kAltF, 'h'} + typed("b.c\r")});
    sweep({"a file inserted", {}, std::vector<uint32_t>{kAltF, 'i'} + typed("b.c\r")});
}

TEST_F(OomSweep, Split) {
    sweep({"split above and below", {}, {kAltS, 'h'}});
    sweep({"split side by side", {}, {kAltS, 'v'}});
}

TEST_F(OomSweep, MacroRecord) {
    sweep({"recording starts", {}, {KeyF6}});
    // Moves, so that the growth of the recording is the one allocation of the command.
    sweep({"a recording grows",
           std::vector<uint32_t>{KeyF6} + std::vector<uint32_t>(kMacroGrowth, KeyRight), {KeyLeft}});
}

TEST_F(OomSweep, KeyMapLoad) {
    sweep({"a key map loaded", std::vector<uint32_t>{kCtlK, 's'} + typed("mine.key\r"),
           std::vector<uint32_t>{kCtlK, 'l'} + typed("mine.key\r")});
}
