// The key binding store and the bound-key reader.
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/memory.h"
#include "keys/bindings.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scenario.h"

namespace {
uint32_t keyCode(const char* name) {
    for (const NameRow& r : keyNameTable)
        if (std::strcmp(r.name, name) == 0) return r.code;
    ADD_FAILURE() << "no key " << name;
    return 0;
}

uint32_t subLength(const Binding* t) {
    uint32_t n = 0;
    while (t && t[n].key != TableEnd) n++;
    return n;
}

// Command of a one- or two-key sequence, looked up the way the reader does; 0xFFFFFFFF if none.
uint32_t boundTo(uint32_t k1, uint32_t k2 = 0) {
    Binding* e = findBinding(k1);
    if (!e) return 0xFFFFFFFF;
    if (!k2) return e->command;
    Binding* f = findSubBinding(e->sub, k2);
    return f ? f->command : 0xFFFFFFFF;
}

void expectSortedTable() {
    for (uint32_t i = 1; i < bindingCount; i++)
        EXPECT_LT(bindingTable[i - 1].key, bindingTable[i].key) << "at " << i;
    EXPECT_EQ(bindingTable[bindingCount].key, TableEnd);
    EXPECT_EQ(bindingTable[bindingCount].command, 0u);
}

const uint32_t kAltW = 0x1100, kAltX = 0x2D00, kAltR = 0x1300;
}  // namespace

class Bindings : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        openText({"one", "two"});
        ASSERT_TRUE(buildDefaultBindings());
    }

    // Queues the keys and reads one command; every key must be used.
    uint32_t read(std::initializer_list<uint32_t> raw) {
        keys(raw);
        uint32_t r = readBoundCommand();
        EXPECT_EQ(headlessQueuedKeys(), 0u);
        return r;
    }

    // The message row while the reader waits for the key after these.
    std::string rowWhileWaiting(std::initializer_list<uint32_t> raw) {
        keys(raw);
        try {
            readBoundCommand();
            ADD_FAILURE() << "the reader did not wait";
        } catch (const ScenarioEnd&) {
        }
        return row(24);
    }

    bool bind(std::vector<uint32_t> seq, uint32_t command) {
        return bindSequence(seq.data(), int(seq.size()), command);
    }
};

TEST_F(Bindings, DefaultTable) {
    EXPECT_EQ(bindingCount, 88u);
    expectSortedTable();

    // Every prefix with the length of its sub-table; F2 and Alt-W share one.
    struct {
        const char* key;
        uint32_t entries;
    } prefixes[] = {
        {"Ctl-A", 2}, {"Ctl-D", 2}, {"Ctl-K", 4}, {"Ctl-R", 2}, {"Ctl-S", 2},
        {"Ctl-T", 6}, {"Alt-E", 5}, {"Alt-F", 7}, {"Alt-J", 6}, {"Alt-M", 7},
        {"Alt-S", 2}, {"Alt-W", 4}, {"Alt-X", 4}, {"F2", 4},
    };
    uint32_t prefixCount = 0;
    for (uint32_t i = 0; i < bindingCount; i++) prefixCount += bindingTable[i].command == PrefixCmd;
    EXPECT_EQ(prefixCount, 14u);
    for (auto& p : prefixes) {
        Binding* e = findBinding(keyCode(p.key));
        ASSERT_NE(e, nullptr) << p.key;
        EXPECT_EQ(e->command, PrefixCmd) << p.key;
        EXPECT_EQ(subLength(e->sub), p.entries) << p.key;
    }
    EXPECT_EQ(findBinding(KeyF2)->sub, findBinding(kAltW)->sub);

    // Every bound key and command is a named one, apart from the three unnamed codes.
    auto expectNamed = [](const Binding& b) {
        EXPECT_NE(keyName(b.key), nullptr) << std::hex << b.key;
        bool unnamed = b.command == PrefixCmd || b.command == 0 || b.command == ViewWord ||
                       b.command == BlockAltA;
        if (!unnamed) {
            EXPECT_NE(commandName(b.command), nullptr) << std::hex << b.key;
        }
    };
    for (uint32_t i = 0; i < bindingCount; i++) {
        expectNamed(bindingTable[i]);
        for (Binding* s = bindingTable[i].sub; s && s->key != TableEnd; s++) expectNamed(*s);
    }

    struct {
        const char* key;
        uint32_t next;     // second key, 0 for none
        uint32_t command;
    } spots[] = {
        {"Ctl-@", 0, 0x0000},      {"Ctl-N", 0, 0x3011},       {"Back-tab", 0, 0x300B},
        {"Ctl-Q", 0, 0x7000},      {"Ctl-M", 0, 0x1017},       {"Esc", 0, 0x3001},
        {"Ctl-A", 'F', 0x1029},    {"Ctl-D", 'T', 0x300C},     {"Ctl-R", 'B', 0x101D},
        {"Ctl-S", 'F', 0x101A},    {"Ctl-T", 'C', 0x3006},     {"Ctl-K", 'L', 0x700D},
        {"Alt-A", 0, 0x400F},      {"Alt-H", 0, 0x3012},       {"Alt-Z", 0, 0x5007},
        {"Alt-E", '2', 0x7007},    {"Alt-F", 'I', 0x5002},     {"Alt-J", 'F', 0x102D},
        {"Alt-J", '4', 0x1021},    {"Alt-M", '4', 0x7004},     {"Alt-M", 'S', 0x700C},
        {"Alt-S", 'H', 0x6004},    {"Alt-W", KeyDown, 0x6010}, {"Alt-X", 'P', 0x5008},
        {"Alt-3", 0, 0x1025},      {"Alt--", 0, 0x6001},       {"Alt-=", 0, 0x6000},
        {"F8", 0, 0x400C},         {"F10", 0, 0x6000},         {"Shift-F3", 0, 0x500C},
        {"Shift-F6", 0, 0x7002},   {"Alt-F6", 0, 0x7003},      {"Ctl-F2", 0, 0x500D},
        {"Ctl-F5", 0, 0x7009},     {"Ctl-PgDn", 0, 0x1009},    {"Ctl-Home", 0, 0x100A},
        {"Del", 0, 0x2000},        {"Ctl-Right", 0, 0x100E},   {"Ctl-T", 'H', 0x3014},
    };
    for (auto& s : spots)
        EXPECT_EQ(boundTo(keyCode(s.key), s.next), s.command) << s.key << " " << s.next;
}

TEST_F(Bindings, ReaderLooksKeysUp) {
    struct {
        std::vector<uint32_t> keys;
        uint32_t command;
    } cases[] = {
        {{ctlKey('K'), 'b'}, KeyBinding},          // letters after a prefix in either case
        {{ctlKey('K'), 'B'}, KeyBinding},
        {{ctlKey('K'), KeyEsc}, Abort},            // a key bound to Abort cancels the sequence
        {{ctlKey('K'), 'X'}, KeyNotBound},
        {{ctlKey('K'), ctlKey('B')}, KeyNotBound}, // bound at the top, but not to Abort
        {{kAltW, KeyUp}, WindUp},
        {{KeyF2, KeyLeft}, WindLeft},
        {{kAltX, 'n'}, SaveNone},
        {{0x2400, '3'}, 0x1020},                   // Alt-J 3: GoMark3
        {{ctlKey('T'), 'r'}, ToggleRegExp},
        {{kAltR}, KeyNotBound},                    // unbound Alt letter
        {{KeyF11}, KeyNotBound},
        {{'a'}, 'a'},                              // unbound characters type themselves
        {{0xE9}, 0xE9},
        {{ctlKey('C')}, KeyNotBound},              // unbound control keys type nothing
        {{ctlKey('V')}, KeyNotBound},
        {{ctlKey('X')}, KeyNotBound},
        {{ctlKey('O')}, KeyNotBound},
        {{0x0A}, KeyNotBound},                     // Ctl-J
        {{0x1C}, KeyNotBound},                     // Ctl-backslash
        {{KeyCtlBS}, KeyNotBound},                 // 0x7F, Ctl-Backspace
        {{KeyBackspace}, DelLastChar},             // Tab, Enter, Esc, Backspace keep their meaning
        {{KeyTab}, TabFwd},
        {{KeyEnter}, NewLine},
        {{KeyEsc}, Abort},
        {{ctlKey('Y')}, DelLine},
        {{ctlKey('Q'), ctlKey('Y')}, 0x19},        // QuoteKey: the next key unchanged
        {{ctlKey('Q'), KeyEsc}, 0x1B},
        {{ctlKey('Q'), ctlKey('K')}, 0x0B},
        {{ctlKey('Q'), KeyF1}, KeyF1},
        {{ctlKey('Q'), ctlKey('C')}, 0x03},        // ... and inserts any byte
        {{ctlKey('Q'), KeyCtlBS}, 0x7F},
        {{ctlKey('Q'), ctlKey('Z')}, 0x1A},        // quoted, Ctl-Z stops nothing
    };
    for (auto& c : cases) {
        headlessClearKeys();
        for (uint32_t k : c.keys) headlessQueueKey(k);
        EXPECT_EQ(readBoundCommand(), c.command) << std::hex << c.keys[0] << " " << c.keys.back();
        EXPECT_EQ(headlessQueuedKeys(), 0u) << std::hex << c.keys[0];
        EXPECT_FALSE(quoteNext);
        EXPECT_FALSE(displayFlags & DispMsgLock);
    }
}

TEST_F(Bindings, PrefixPromptOnTheLastRow) {
    struct {
        uint32_t key;
        const char* text;
    } cases[] = {
        {ctlKey('K'), "Ctl-K: B=KeyBinding D=DefineKey L=LoadKeyMap S=SaveKeyMap"},
        {kAltW, "Alt-W: Up=WindUp Down=WindDn Right=WindRight Left=WindLeft"},
        {KeyF2, "F2: Up=WindUp Down=WindDn Right=WindRight Left=WindLeft"},
        {kAltX, "Alt-X: Z=SaveAll Q=SavePrompt N=SaveNone P=SavePrompt"},
    };
    for (auto& c : cases) {
        displayFlags &= ~DispMsgLock;
        std::string shown = rowWhileWaiting({c.key});
        EXPECT_EQ(shown, std::string(c.text) + std::string(80 - std::strlen(c.text), ' '));
        EXPECT_EQ(attr(0, 24), settings.statusColour);
        EXPECT_TRUE(flagsAtScriptEnd() & DispMsgLock);   // held while the sequence is read
    }

    // A nested prefix and a command without a name show "?".
    displayFlags &= ~DispMsgLock;
    ASSERT_TRUE(bind({ctlKey('K'), 'Q', 'R'}, ToggleIns));
    ASSERT_TRUE(bind({ctlKey('K'), 'V'}, ViewWord));
    EXPECT_EQ(rowWhileWaiting({ctlKey('K')}).substr(0, 72),
              "Ctl-K: B=KeyBinding D=DefineKey L=LoadKeyMap S=SaveKeyMap Q=? V=?       ");

    // After the sequence the status line gets its row back.
    displayFlags &= ~(DispMsgLock | DispStatusDirty);
    headlessClearKeys();
    EXPECT_EQ(read({ctlKey('K'), 'd'}), DefineKey);
    EXPECT_FALSE(displayFlags & DispMsgLock);
    EXPECT_EQ(row(24).substr(54, 6), "[...i]");   // the status line is drawn again

    // A caller that holds the row keeps it: no prompt over its text, the lock still its own.
    displayFlags |= DispMsgLock;
    putString(0, 24, "Bound key:", 0x07);
    EXPECT_EQ(read({ctlKey('K'), 'b'}), KeyBinding);
    EXPECT_TRUE(displayFlags & DispMsgLock);
    EXPECT_EQ(row(24).substr(0, 10), "Bound key:");
}

TEST_F(Bindings, PrefixPromptIsCutToTheRow) {
    TearDown();
    Scenario::SetUp();
    headlessStart(50, 25);
    openText({""});
    ASSERT_TRUE(buildDefaultBindings());
    EXPECT_EQ(rowWhileWaiting({0x2100}),   // Alt-F
              std::string("Alt-F: V=ReadVert H=ReadHorz N=ReadNext P=ReadPrev S=SaveFile L=LoadFile")
                  .substr(0, 50));
}

TEST_F(Bindings, PrefixPromptMovesToTheNewLastRowOnAResize) {
    // The terminal grows while the key after Ctl-K is awaited: the new size is laid out at once,
    // the windows are drawn again and the prompt shows on the new last row.
    headlessResize(100, 30);
    rowWhileWaiting({ctlKey('K')});
    EXPECT_EQ(lastRow, 29u);
    EXPECT_EQ(row(29).substr(0, 58), "Ctl-K: B=KeyBinding D=DefineKey L=LoadKeyMap S=SaveKeyMap ");
    EXPECT_EQ(attr(0, 29), settings.statusColour);
    EXPECT_EQ(row(0).substr(0, 4), "one ");
    EXPECT_TRUE(flagsAtScriptEnd() & DispMsgLock);
    headlessClearKeys();
    EXPECT_EQ(read({ctlKey('K'), 'd'}), DefineKey);
}

TEST_F(Bindings, CapturedAndPromptKeys) {
    // DefineKey reads key codes: nothing is looked up.
    displayFlags |= DispCaptureKey;
    EXPECT_EQ(read({ctlKey('K')}), 0x0Bu);
    EXPECT_EQ(read({KeyEsc}), 0x1Bu);
    EXPECT_EQ(read({KeyEnter}), 0x0Du);
    EXPECT_EQ(read({ctlKey('Q')}), 0x11u);
    EXPECT_FALSE(quoteNext);
    displayFlags &= ~DispCaptureKey;

    // Prompts read single keys: a prefix comes back as PrefixCmd, other keys as bound.
    displayFlags |= DispRawKey;
    EXPECT_EQ(read({kAltX}), uint32_t(PrefixCmd));
    EXPECT_EQ(read({KeyEsc}), uint32_t(Abort));
    EXPECT_EQ(read({'y'}), uint32_t('y'));
}

TEST_F(Bindings, UnboundControlKeysTypeNothingUnlessAKeyMapBindsThem) {
    // Unbound, Ctl-C says so with a beep and the text stays as it was.
    uint32_t bells = headlessBells();
    ASSERT_EQ(runKeys({ctlKey('C'), ctlKey('X'), ctlKey('V')}), -1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(messageIs("Key not defined.")) << message();
    EXPECT_EQ(headlessBells(), bells + 3);
    // In a key map without them, Tab still types a tab; Enter types no CR.
    resetBindings();
    EXPECT_EQ(read({KeyTab}), uint32_t(KeyTab));
    EXPECT_EQ(read({KeyEnter}), uint32_t(KeyNotBound));
    // Bound by a key map, a control key runs its command.
    ASSERT_TRUE(bind({ctlKey('C')}, DelLine));
    EXPECT_EQ(read({ctlKey('C')}), uint32_t(DelLine));
}

TEST_F(Bindings, UnboundCtlZStopsTheEditorAndTypesNothing) {
    ASSERT_EQ(runKeys({ctlKey('Z')}), -1);
    EXPECT_EQ(headlessSuspends(), 1u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(messageIs("Key not defined."));
    // Bound, it is the command's; quoted, its byte.
    ASSERT_TRUE(bind({ctlKey('Z')}, ToggleIns));
    EXPECT_EQ(read({ctlKey('Z')}), uint32_t(ToggleIns));
    EXPECT_EQ(read({ctlKey('Q'), ctlKey('Z')}), 0x1Au);
    EXPECT_EQ(headlessSuspends(), 1u);
}

TEST_F(Bindings, PastedKeysBypassTheKeyMap) {
    struct {
        uint32_t raw;
        uint32_t command;
    } cases[] = {
        {'a', 'a' | CodePasted},
        {0x0D, NewLine | CodePasted},   // line breaks: NewLine without auto-indent
        {0x0A, NewLine | CodePasted},
        {0x09, 0x09 | CodePasted},      // a tab is text, not TabFwd
        {ctlKey('Y'), 0x19 | CodePasted},
        {KeyEsc, 0x1B | CodePasted},
        {ctlKey('K'), 0x0B | CodePasted},
        {ctlKey('Q'), 0x11 | CodePasted},
    };
    for (auto& c : cases) {
        displayFlags &= ~DispStatusDirty;
        putString(0, 24, "untouched", 0x07);
        EXPECT_EQ(read({c.raw | CodePasted}), c.command) << std::hex << c.raw;
        EXPECT_EQ(row(24).substr(0, 9), "untouched");   // no prefix prompt
        EXPECT_FALSE(quoteNext);
    }
    // After a typed Ctl-Q a pasted key comes back as it was pasted.
    EXPECT_EQ(read({ctlKey('Q'), 'z' | CodePasted}), 'z' | CodePasted);
    // Pasted text never completes a typed prefix.
    EXPECT_EQ(read({ctlKey('K'), 'b' | CodePasted}), uint32_t(KeyNotBound));
}

TEST_F(Bindings, ThreeKeySequenceUnderAnExistingPrefix) {
    Binding* oldSub = findBinding(ctlKey('K'))->sub;
    ASSERT_TRUE(bind({ctlKey('K'), 'x', 'y'}, ToggleIns));
    EXPECT_EQ(bindingCount, 88u);
    Binding* k = findBinding(ctlKey('K'));
    ASSERT_EQ(subLength(k->sub), 5u);
    EXPECT_NE(k->sub, oldSub);
    EXPECT_EQ(k->sub[4].key, uint32_t('X'));   // stored in upper case, like the defaults
    EXPECT_EQ(k->sub[4].command, uint32_t(PrefixCmd));
    ASSERT_EQ(subLength(k->sub[4].sub), 1u);
    EXPECT_EQ(k->sub[4].sub[0].key, uint32_t('Y'));
    EXPECT_EQ(k->sub[4].sub[0].command, uint32_t(ToggleIns));

    EXPECT_EQ(read({ctlKey('K'), 'X', 'y'}), uint32_t(ToggleIns));
    EXPECT_EQ(read({ctlKey('K'), 'x', 'Y'}), uint32_t(ToggleIns));
    EXPECT_EQ(read({ctlKey('K'), 'x', KeyEsc}), uint32_t(Abort));
    EXPECT_EQ(read({ctlKey('K'), 'x', 'b'}), uint32_t(KeyNotBound));
    EXPECT_EQ(read({ctlKey('K'), 'b'}), uint32_t(KeyBinding));

    // A further key under the nested prefix, a change of the existing one, and a typed letter
    // that changes an entry instead of adding a second one.
    ASSERT_TRUE(bind({ctlKey('K'), 'X', 'Z'}, Quit));
    ASSERT_TRUE(bind({ctlKey('K'), 'X', 'y'}, DelLine));
    ASSERT_TRUE(bind({ctlKey('K'), 'b'}, SaveAll));
    k = findBinding(ctlKey('K'));
    EXPECT_EQ(subLength(k->sub), 5u);
    EXPECT_EQ(subLength(k->sub[4].sub), 2u);
    EXPECT_EQ(read({ctlKey('K'), 'x', 'z'}), uint32_t(Quit));
    EXPECT_EQ(read({ctlKey('K'), 'x', 'y'}), uint32_t(DelLine));
    EXPECT_EQ(read({ctlKey('K'), 'B'}), uint32_t(SaveAll));
    EXPECT_EQ(read({ctlKey('K'), 'b'}), uint32_t(SaveAll));

    // Five keys deep, through a plain key that becomes a prefix.
    ASSERT_TRUE(bind({ctlKey('Y'), '1', '2', '3', '4'}, GotoLine));
    EXPECT_EQ(read({ctlKey('Y'), '1', '2', '3', '4'}), uint32_t(GotoLine));
    EXPECT_EQ(bindingCount, 88u);
    EXPECT_FALSE(bind({ctlKey('Y'), '1', '2', '3', '4', '5'}, GotoLine));
    EXPECT_FALSE(bind({}, GotoLine));
    expectSortedTable();
}

TEST_F(Bindings, RebindingAPrefixAlone) {
    ASSERT_TRUE(bind({ctlKey('K')}, Quit));
    EXPECT_EQ(bindingCount, 88u);
    EXPECT_EQ(findBinding(ctlKey('K'))->command, uint32_t(Quit));
    keys({ctlKey('K'), 'b'});
    EXPECT_EQ(readBoundCommand(), uint32_t(Quit));   // no prompt, the b is left for later
    EXPECT_EQ(readBoundCommand(), uint32_t('b'));

    ASSERT_TRUE(bind({ctlKey('K'), 'l'}, LoadKeyMap));
    EXPECT_EQ(subLength(findBinding(ctlKey('K'))->sub), 1u);
    EXPECT_EQ(read({ctlKey('K'), 'L'}), uint32_t(LoadKeyMap));
    EXPECT_EQ(read({ctlKey('K'), 'b'}), uint32_t(KeyNotBound));

    // QuoteKey reached through a sequence quotes the key after it.
    ASSERT_TRUE(bind({ctlKey('K'), 'q'}, QuoteKey));
    EXPECT_EQ(read({ctlKey('K'), 'Q', ctlKey('Y')}), 0x19u);
    EXPECT_FALSE(quoteNext);
}

TEST_F(Bindings, NullCmdRemovesTheWholePrefix) {
    ASSERT_TRUE(bind({ctlKey('T'), 'Q'}, NullCmd));
    EXPECT_EQ(bindingCount, 87u);
    expectSortedTable();
    EXPECT_EQ(findBinding(ctlKey('T')), nullptr);
    EXPECT_EQ(read({ctlKey('T')}), uint32_t(KeyNotBound));   // now an unbound control key
    // Every other default is still found.
    for (uint32_t k : {uint32_t(ctlKey('S')), uint32_t(ctlKey('U')), 0x0300u, 0x8400u, kAltX})
        EXPECT_NE(findBinding(k), nullptr) << std::hex << k;

    // Removing an unbound key stores nothing.
    ASSERT_TRUE(bind({kAltR, 'A'}, NullCmd));
    EXPECT_EQ(bindingCount, 87u);
    EXPECT_EQ(findBinding(kAltR), nullptr);

    // The first and the last entry.
    ASSERT_TRUE(bind({0x0300}, NullCmd));
    ASSERT_TRUE(bind({KeyCtlPgUp}, NullCmd));
    EXPECT_EQ(bindingCount, 85u);
    expectSortedTable();
    EXPECT_EQ(findBinding(0x0300), nullptr);
    EXPECT_EQ(findBinding(KeyCtlPgUp), nullptr);
}

TEST_F(Bindings, AltWAndF2ShareTheirSubTable) {
    ASSERT_TRUE(bind({kAltW, KeyUp}, CsrUp));
    EXPECT_EQ(read({KeyF2, KeyUp}), uint32_t(CsrUp));
    ASSERT_TRUE(bind({KeyF2, KeyDown}, CsrDn));
    EXPECT_EQ(read({kAltW, KeyDown}), uint32_t(CsrDn));
    EXPECT_EQ(findBinding(KeyF2)->sub, findBinding(kAltW)->sub);

    // A key new to the prefix gives that prefix a longer table of its own.
    ASSERT_TRUE(bind({kAltW, KeyHome}, StartOfLine));
    EXPECT_EQ(read({kAltW, KeyHome}), uint32_t(StartOfLine));
    EXPECT_EQ(read({KeyF2, KeyHome}), uint32_t(KeyNotBound));
    EXPECT_EQ(read({KeyF2, KeyUp}), uint32_t(CsrUp));
}

TEST_F(Bindings, FullTableRefusesNewKeysOnly) {
    uint32_t bells = headlessBells();
    for (uint32_t c = '!'; bindingCount < 149; c++) ASSERT_TRUE(bind({c}, Quit));
    expectSortedTable();
    EXPECT_EQ(headlessBells(), bells);

    struct {
        std::vector<uint32_t> keys;
        uint32_t command;
    } refused[] = {{{'~'}, Quit}, {{kAltR, 'A'}, Quit}, {{kAltR}, NullCmd}};
    for (auto& r : refused) {
        putString(0, 24, "          ", 0x07);
        EXPECT_FALSE(bind(r.keys, r.command));
        EXPECT_EQ(row(24).substr(0, 11), "adding key ");
        EXPECT_EQ(headlessBells(), ++bells);
        EXPECT_EQ(bindingCount, 149u);
    }
    EXPECT_EQ(findBinding('~'), nullptr);

    // Existing keys still change, including new keys under an existing prefix.
    EXPECT_TRUE(bind({'!'}, ToggleIns));
    EXPECT_TRUE(bind({ctlKey('K'), 'Z'}, Quit));
    EXPECT_EQ(read({'!'}), uint32_t(ToggleIns));
    EXPECT_EQ(read({ctlKey('K'), 'z'}), uint32_t(Quit));

    // Room again after a removal.
    EXPECT_TRUE(bind({'!'}, NullCmd));
    EXPECT_TRUE(bind({'~'}, Quit));
    EXPECT_EQ(bindingCount, 149u);
    expectSortedTable();
    EXPECT_EQ(headlessBells(), bells);
}

TEST_F(Bindings, OutOfMemoryLeavesTheTableValid) {
    Binding* ctlK = findBinding(ctlKey('K'));
    Binding* oldSub = ctlK->sub;
    struct {
        std::vector<uint32_t> keys;
        int allocations;      // tables the binding needs
        const char* message;
    } cases[] = {
        {{kAltR, 'A', 'B'}, 2, "adding key"},
        {{kAltR, 'A'}, 1, "adding key"},
        {{ctlKey('K'), 'Q', 'R'}, 2, "changing key binding"},   // grown table, then the chain
        {{ctlKey('K'), 'B', 'X'}, 1, "changing key binding"},   // plain entry under a prefix
        {{ctlKey('Y'), 'A', 'B'}, 2, "changing key binding"},   // plain key becoming a prefix
    };
    for (auto& c : cases) {
        for (int fail = 0; fail < c.allocations; fail++) {
            uint32_t bells = headlessBells();
            memFailAfter(fail);
            EXPECT_FALSE(bind(c.keys, Quit)) << c.message << " " << fail;
            memFailNever();
            EXPECT_EQ(row(24).substr(0, std::strlen(c.message) + 1), std::string(c.message) + " ");
            EXPECT_EQ(headlessBells(), bells + 1);
            EXPECT_EQ(bindingCount, 88u);
            expectSortedTable();
            EXPECT_EQ(findBinding(kAltR), nullptr);
            EXPECT_EQ(ctlK->sub, oldSub);
            EXPECT_EQ(subLength(oldSub), 4u);
            EXPECT_EQ(boundTo(ctlKey('K'), 'B'), uint32_t(KeyBinding));
            EXPECT_EQ(boundTo(ctlKey('Y')), uint32_t(DelLine));
            EXPECT_EQ(findBinding(ctlKey('Y'))->sub, nullptr);
        }
    }
    for (auto& c : cases) EXPECT_TRUE(bind(c.keys, Quit));   // and with memory they work
    EXPECT_EQ(read({ctlKey('K'), 'q', 'r'}), uint32_t(Quit));
}

TEST_F(Bindings, SubTablesAreTrackedUntilReset) {
    // Tables given back early leave the list intact; the rest is freed by the reset.
    Binding* a = allocSubTable(3);
    Binding* b = allocSubTable(1);
    Binding* c = allocSubTable(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a[0].key, TableEnd);
    EXPECT_EQ(a[2].key, TableEnd);
    releaseSubTable(b);
    releaseSubTable(c);
    memFailAfter(0);
    EXPECT_EQ(allocSubTable(2), nullptr);
    memFailNever();
}

TEST_F(Bindings, SortRecountsAndOrders) {
    uint32_t keysInOrder[] = {0x8400, 0x41, 0x3B00, 0x01, 0x1B};
    int n = 0;
    for (uint32_t k : keysInOrder) bindingTable[n++] = Binding{k, NullCmd, nullptr};
    bindingTable[n] = Binding{TableEnd, 0, nullptr};
    sortBindings();
    EXPECT_EQ(bindingCount, 5u);
    expectSortedTable();
    EXPECT_EQ(bindingTable[0].key, 0x01u);
    EXPECT_EQ(bindingTable[4].key, 0x8400u);
    EXPECT_NE(findBinding(0x3B00), nullptr);
    EXPECT_EQ(findBinding(0x3C00), nullptr);
}

TEST_F(Bindings, SubTableMatchFoldsOnlyLettersBelow0x80) {
    Binding t[] = {{'F', 1, nullptr}, {'x', 2, nullptr}, {0xC9, 3, nullptr},
                   {KeyUp, 4, nullptr}, {TableEnd, 0, nullptr}};
    struct {
        uint32_t key;
        uint32_t command;   // 0: no match
    } cases[] = {
        {'F', 1}, {'f', 1}, {ctlKey('F'), 0}, {'x', 2}, {'X', 0},
        {0xC9, 3}, {0xE9, 0}, {KeyUp, 4}, {KeyUp | 'f', 0},
    };
    for (auto& c : cases) {
        Binding* f = findSubBinding(t, c.key);
        EXPECT_EQ(f ? f->command : 0u, c.command) << std::hex << c.key;
    }
}

class BindingsProgram : public Scenario {};

TEST_F(BindingsProgram, AltXNEndsTheProgramWithCode0) {
    for (uint32_t n : {uint32_t('N'), uint32_t('n')}) {
        TearDown();
        SetUp();
        writeFile("a.txt", "hello\n");
        EXPECT_EQ(start({"a.txt"}), -1);
        keys({kAltX, KeyEsc, kAltX, n});   // Esc after the prefix cancels; N leaves
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(readFile("a.txt"), "hello\n");
    }
}
