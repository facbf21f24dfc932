// The key map file and the binding commands DefineKey and KeyBinding.
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "keys/bindings.h"
#include "keys/keymap.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
// The bindings as text, sub-tables written out in place (shared ones once per user), so two
// tables compare equal when every sequence runs the same command.
std::string describe(const Binding* t, int depth = 0) {
    std::string s;
    // A null table gives an empty string, the same as one holding only its end record.
    for (; t && t->key != TableEnd; t++) {
        s += std::string(size_t(depth) * 2, ' ') + std::to_string(t->key) + "=" +
             std::to_string(t->command) + "\n";
        // The raw sub pointer is never printed, only what it leads to, so tables built at
        // different addresses can still compare equal.
        if (t->command == PrefixCmd) s += describe(t->sub, depth + 1);
    }
    return s;
}

// The whole table as it is in memory, pointers included, and the sub-tables below it.
std::string snapshot() {
    // The raw bytes cover every slot, those after the end record included, so even a stray write
    // there shows. They hold only the addresses of the sub-tables, so describe() adds the contents
    // to catch a change made in place.
    std::string s(reinterpret_cast<const char*>(bindingTable), sizeof bindingTable);
    return s + describe(bindingTable);
}

// Strictly ascending keys also rule out a key that appears twice. An empty table passes the loop
// and must still have its end record in slot 0.
void expectSortedAndEnded() {
    for (uint32_t i = 1; i < bindingCount; i++)
        ASSERT_LT(bindingTable[i - 1].key, bindingTable[i].key) << "at " << i;
    // This has to stop the function before the next line, which reads the slot at bindingCount.
    ASSERT_LT(bindingCount, uint32_t(kBindingSlots));
    EXPECT_EQ(bindingTable[bindingCount].key, TableEnd);
}

// The 36-byte example: Ctl-K with B KeyBinding and D DefineKey.
const std::vector<uint32_t> kCtlKOnly = {0x0B, 0x100, 2, 0x42, 0x7010, 0x44, 0x700F, 0xFFFF, 0};

constexpr uint32_t kCtlK = 0x0B;
}  // namespace

// Starts each test with a two-line text, the default bindings and homeDir set, so a test that
// loads a map replaces a full table and not an empty one.
class KeyMap : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        openText({"one", "two"});
        ASSERT_TRUE(buildDefaultBindings());
        findHomeDir();
    }

    // Loads the bytes as a key map file; the message row after it.
    std::string load(const std::string& bytes) {
        writeFile("map.key", bytes);
        int fd = fileOpenRead(path("map.key").c_str());
        // The descriptor goes to loadKeyMap and is not closed or used here afterwards.
        EXPECT_GE(fd, 0);
        loadKeyMap(fd);
        return message();
    }

    std::string home(const std::string& name) const { return std::string(homeDir) + "/" + name; }

    // A k2 of 0 means a sequence of one key. A key that is not found gives 0xFFFFFFFF, which no
    // loaded command can equal, since the loader refuses commands beyond 16 bits.
    uint32_t commandOf(uint32_t k1, uint32_t k2 = 0) {
        Binding* e = findBinding(k1);
        if (e && k2) e = findSubBinding(e->sub, k2);
        return e ? e->command : 0xFFFFFFFF;
    }
};

TEST_F(KeyMap, TheExampleFileByteForByte) {
    // Nine words of 4 bytes: the key and prefix command 0x100, the count 2, two pairs of key and
    // command, and the end pair 0xFFFF, 0.
    ASSERT_EQ(wordBytes(kCtlKOnly).size(), 36u);
    // Both "Key-map loaded." and "loading key-map" are 15 characters long, so the tests compare
    // that much of the row and ignore the rest.
    EXPECT_EQ(load(wordBytes(kCtlKOnly)).substr(0, 15), "Key-map loaded.");
    // Only the top level is counted: Ctl-K is one binding, and the two keys below it do not add to
    // it.
    EXPECT_EQ(bindingCount, 1u);
    // The file holds 'B' (0x42), so finding it by 'b' shows that the second key matches in either
    // case.
    EXPECT_EQ(commandOf(kCtlK, 'b'), uint32_t(KeyBinding));
    EXPECT_EQ(commandOf(kCtlK, 'D'), uint32_t(DefineKey));
    // Loading replaces the whole table and does not merge: the default binding of F1 is gone.
    EXPECT_EQ(commandOf(KeyF1), 0xFFFFFFFFu);

    ASSERT_TRUE(saveKeyMap(path("again.key").c_str()));
    EXPECT_TRUE(messageIs("Key-map saved."));
    EXPECT_EQ(readFile("again.key"), wordBytes(kCtlKOnly));
}

TEST_F(KeyMap, TheDefaultMapSavedAndLoadedGivesTheSameBindings) {
    const std::string defaults = describe(bindingTable);
    ASSERT_TRUE(saveKeyMap(path("default.key").c_str()));
    std::string bytes = readFile("default.key");
    // Ctl-A comes first: a prefix followed by its block of 2.
    EXPECT_EQ(bytes.substr(0, 12), wordBytes({0x01, 0x100, 2}));
    EXPECT_EQ(bytes.substr(bytes.size() - 8), wordBytes({0xFFFF, 0}));

    // With the defaults still in force, the comparison below would pass even if the load did
    // nothing.
    uint32_t keys[] = {KeyF1};
    ASSERT_TRUE(bindSequence(keys, 1, ToggleIns));   // something to be replaced
    EXPECT_EQ(load(bytes).substr(0, 15), "Key-map loaded.");
    // snapshot() would differ here, because the load allocates new sub-tables and the raw bytes
    // include their addresses.
    EXPECT_EQ(describe(bindingTable), defaults);
    expectSortedAndEnded();
    // Alt-W and F2 shared a sub-table; read back they have one each.
    EXPECT_NE(findBinding(KeyF2)->sub, findBinding(0x1100)->sub);
}

TEST_F(KeyMap, OnlyAnEndRecordLoadsAnEmptyMap) {
    EXPECT_EQ(load(wordBytes({0xFFFF, 0})).substr(0, 15), "Key-map loaded.");
    EXPECT_EQ(bindingCount, 0u);
    headlessQueueKey('a');
    headlessQueueKey(KeyF1);
    headlessQueueKey(kCtlK);
    EXPECT_EQ(readBoundCommand(), uint32_t('a'));
    EXPECT_EQ(readBoundCommand(), uint32_t(KeyNotBound));
    EXPECT_EQ(readBoundCommand(), uint32_t(KeyNotBound));   // a control key types nothing
}

TEST_F(KeyMap, FilesThatDoNotFitAreRefusedAndChangeNothing) {
    std::vector<uint32_t> tooMany;
    // The keys 1 to 150 are distinct and ascending, so the file is not refused for a repeated key.
    for (uint32_t k = 1; k <= 150; k++) tooMany.insert(tooMany.end(), {k, 0x1000});
    std::vector<uint32_t> tooDeep = {kCtlK, 0x100};
    for (int level = 0; level < 5; level++) tooDeep.insert(tooDeep.end(), {1, 'A', 0x100});
    tooDeep.insert(tooDeep.end(), {1, 'B', 0x1000, 0xFFFF, 0});
    // Ctl-K, three times A, then B makes five keys. Each of the first four is a prefix, followed
    // by a block with the count 1, so the file needs four sub-tables.
    std::vector<uint32_t> fiveKeys = {kCtlK, 0x100};
    for (int level = 0; level < 3; level++) fiveKeys.insert(fiveKeys.end(), {1, 'A', 0x100});
    fiveKeys.insert(fiveKeys.end(), {1, 'B', 0x1000, 0xFFFF, 0});
    ASSERT_EQ(load(wordBytes(fiveKeys)).substr(0, 15), "Key-map loaded.");   // the longest there is

    // Each file breaks one rule. In the block cut short, the count 2 takes 'B' and then the end
    // pair as its second entry, leaving no end record. The count 0x20000000 times 8 bytes an entry
    // is 0x100000000, which is 0 in 32 bits, so a size worked out in 32 bits would look small
    // enough.
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an empty file", ""},
        {"a record cut short", wordBytes({kCtlK, 0x1000}).substr(0, 7)},
        {"no end record", wordBytes({kCtlK, 0x1000})},
        {"150 records without an end", wordBytes(tooMany)},
        {"a block cut short", wordBytes({kCtlK, 0x100, 2, 'B', 0x7010, 0xFFFF, 0})},
        {"a count the file cannot hold", wordBytes({kCtlK, 0x100, 0x20000000, 0xFFFF, 0})},
        {"a count beyond every key", wordBytes({kCtlK, 0x100, 0xFFFFFFFF, 0xFFFF, 0})},
        {"a sequence of six keys", wordBytes(tooDeep)},
        {"a key beyond 16 bits", wordBytes({0x10001, 0x1000, 0xFFFF, 0})},
        {"a command beyond 16 bits", wordBytes({kCtlK, 0x11000, 0xFFFF, 0})},
        {"an end key inside a block", wordBytes({kCtlK, 0x100, 1, 0xFFFF, 0x1000, 0xFFFF, 0})},
        {"a key bound twice", wordBytes({KeyF1, 0x1000, KeyF1, 0x1001, 0xFFFF, 0})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table in force is the five-key map loaded above, so a refusal must also leave its
        // nested sub-tables as they were.
        const std::string before = snapshot();
        uint32_t bells = headlessBells();
        EXPECT_EQ(load(c.bytes).substr(0, 15), "loading key-map");
        EXPECT_EQ(headlessBells(), bells + 1);
        EXPECT_EQ(snapshot(), before);
    }

    // Out of memory for any of the four sub-tables: refused the same way.
    for (long n = 0; n < 4; n++) {
        const std::string before = snapshot();
        // With n from 0 to 3 the failure falls on each sub-table in turn, so a refusal after some
        // were already built is covered too.
        memFailAfter(n);
        std::string shown = load(wordBytes(fiveKeys));
        memFailNever();
        EXPECT_EQ(shown.substr(0, 15), "loading key-map") << n;
        EXPECT_EQ(snapshot(), before) << n;
    }
}

TEST_F(KeyMap, LoadAndSaveCommandsUseTheConfigurationDirectory) {
    // The name's last component, in homeDir; the directory is made on the first save.
    keys({kCtlK, 'S'});
    text("/elsewhere/MY.KEY");
    keys({KeyEnter});
    run();
    EXPECT_TRUE(messageIs("Key-map saved.")) << message();
    EXPECT_TRUE(exists(".config/vorla/MY.KEY"));   // the case is kept
    EXPECT_FALSE(exists("MY.KEY"));

    // Saving again asks before the file is replaced.
    headlessClearKeys();
    keys({kCtlK, 'S'});
    text("MY.KEY");
    // The n answers the question about replacing the file, and the command ends as aborted.
    keys({KeyEnter, 'n'});
    run();
    EXPECT_TRUE(messageIs("Command aborted")) << message();

    // A save that cannot be written leaves the old file whole.
    const std::string saved = readFile(".config/vorla/MY.KEY");
    headlessClearKeys();
    {
        // The limit of 16 bytes is less than the map needs, so the write fails partway. It is
        // lifted at the end of the block, before the files below are read and written.
        ScopedFileSizeLimit limit(16);
        keys({kCtlK, 'S'});
        text("MY.KEY");
        // Here the answer is y, so it is the write that fails and not the question that stops the
        // save.
        keys({KeyEnter, 'y'});
        run();
    }
    EXPECT_TRUE(messageIs("saving key-map")) << message();
    EXPECT_EQ(readFile(".config/vorla/MY.KEY"), saved);

    // Two files share the name: this one gives one binding, the other none, so bindingCount at the
    // end tells which was loaded.
    writeFile(".config/vorla/small.key", wordBytes(kCtlKOnly));
    writeFile("small.key", wordBytes({0xFFFF, 0}));   // not this one
    headlessClearKeys();
    // This load comes last because the new map has only B and D under Ctl-K, so S and L no longer
    // work after it.
    keys({kCtlK, 'L'});
    text("small.key");
    keys({KeyEnter});
    run();
    EXPECT_TRUE(messageIs("Key-map loaded.")) << message();
    EXPECT_EQ(bindingCount, 1u);
}

TEST_F(KeyMap, ThePromptsOfferAndListTheConfigurationDirectorysKeyMaps) {
    ASSERT_TRUE(makeHomeDir());
    writeFile(".config/vorla/small.key", wordBytes(kCtlKOnly));
    writeFile("here.key", wordBytes({0xFFFF, 0}));   // the current directory's: not offered
    // A file prompt before (Alt-F I, given up on "text.c": it offers "*.c" next) does not
    // change what the key map prompt offers.
    keys({0x2100, 'I'});
    text("text.c");
    keys({KeyEsc, kCtlK, 'L'});
    run();
    EXPECT_EQ(message().substr(0, 7), "File:  ");
    EXPECT_EQ(message().substr(7, home("*.key").size()), home("*.key")) << message();
    // Taken as offered, the picker lists the configuration directory: "../", then "small.key".
    headlessClearKeys();
    keys({kCtlK, 'L', KeyEnter, KeyDown, KeyEnter});
    run();
    EXPECT_TRUE(messageIs("Key-map loaded.")) << message();
    EXPECT_EQ(bindingCount, 1u);
}

TEST_F(KeyMap, StartUpLoadsTheNamedMapFromTheConfigurationDirectory) {
    TearDown();
    // The base SetUp is called, not the one of this class, so no text is open and no default
    // bindings are built before start() does its own work.
    Scenario::SetUp();
    writeSettingsFile([](Settings& s) { std::strcpy(s.keymapFile, "mine.key"); });
    // A plain character as the command types that character, so the text reads Z if this map was
    // loaded and Q if the other one was.
    writeFile(".config/vorla/mine.key", wordBytes({KeyF1, 'Z', 0xFFFF, 0}));
    writeFile("mine.key", wordBytes({KeyF1, 'Q', 0xFFFF, 0}));   // the current directory's: not used
    writeFile("x.c", "");
    keys({KeyF1});
    start({"x.c"});
    EXPECT_EQ(lines(), std::vector<std::string>{"Z"});
    EXPECT_EQ(bindingCount, 1u);
}

// Adds the typing of a whole DefineKey dialogue. define() only queues the keys; nothing happens
// until run().
class DefineKeys : public KeyMap {
protected:
    // DefineKey (Ctl-K D), the keys, then the command picked by typing its name.
    void define(std::initializer_list<uint32_t> typed, const std::string& commandName) {
        keys({kCtlK, 'D'});
        keys(typed);
        text(commandName);
        keys({KeyEnter});
    }
};

TEST_F(DefineKeys, QuotedEnterBindsTheEnterKey) {
    // Ctl-Q makes the first Enter one of the collected keys; the second Enter, unquoted, ends the
    // collecting and opens the picker.
    define({ctlKey('Q'), KeyEnter, KeyEnter}, "ToggleIns");
    run();
    EXPECT_EQ(commandOf(KeyEnter), uint32_t(ToggleIns));
    expectSortedAndEnded();
    // It works at once.
    bool insert = currentWindow->flags & WinInsert;
    headlessClearKeys();
    keys({KeyEnter});
    run();
    // The flag has flipped and the lines are unchanged, so Enter ran the command and did not split
    // the line.
    EXPECT_NE(bool(currentWindow->flags & WinInsert), insert);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
}

// The picker offers Redo by its name; bound to F11 it carries forward what UNDO took back.
TEST_F(DefineKeys, RedoIsOfferedAndWorksFromItsNewKey) {
    define({KeyF11, KeyEnter}, "Redo");
    run();
    EXPECT_EQ(commandOf(KeyF11), uint32_t(Redo));
    headlessClearKeys();
    keys({KeyEnd, 'z', ctlKey('U'), ctlKey('U'), KeyF11});
    run();
    EXPECT_EQ(lines(), (std::vector<std::string>{"onez", "two"}));
}

TEST_F(DefineKeys, TheCollectedKeysOnTheRow) {
    // The first Backspace takes back the x, while the quoted one is collected as a key and shown
    // as Ctl-H. There is no closing Enter, so the script ends with the prompt still on the row.
    keys({kCtlK, 'D', KeyF1, 0x2D00, 'x', KeyBackspace, ctlKey('Q'), KeyBackspace});
    run();
    EXPECT_EQ(row(24).substr(0, 40), " Bind key(s):  F1 + Alt-X + Ctl-H       ");
    EXPECT_EQ(attr(1, 24), settings.statusColour);

    // A sixth key is refused with a beep.
    headlessClearKeys();
    // The DefineKey above was never finished, so the editor is started afresh.
    TearDown();
    SetUp();
    uint32_t bells = headlessBells();
    keys({kCtlK, 'D', 'a', 'b', 'c', 'd', 'e', 'f'});
    run();
    EXPECT_EQ(headlessBells(), bells + 1);
    // The prompt " Bind key(s):  " fills 15 columns, and the five names with their plus signs take
    // 17. The blank after E shows that F was not added.
    EXPECT_EQ(row(24).substr(15, 18), "A + B + C + D + E ");
}

TEST_F(DefineKeys, GivingUpChangesNothing) {
    // Taken once for all the cases, so a change left behind by one of them cannot become the
    // starting point of the next.
    const std::string before = snapshot();
    struct {
        const char* what;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"Esc as the first key", {kCtlK, 'D', KeyEsc}},
        {"Enter before any key", {kCtlK, 'D', KeyEnter}},
        {"Esc after keys", {kCtlK, 'D', KeyF1, KeyEsc}},
        {"Esc in the picker", {kCtlK, 'D', KeyF1, KeyEnter, KeyEsc}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        runKeys(c.keys);
        EXPECT_TRUE(messageIs("Command aborted")) << message();
        EXPECT_EQ(snapshot(), before);
        // Giving up must also release the message row and end the key capture, or later keys would
        // still go to the prompt.
        EXPECT_FALSE(displayFlags & (DispMsgLock | DispCaptureKey));
    }
}

TEST_F(DefineKeys, AFullTableSaysSoAfterThePicker) {
    // 149 bindings are as many as the table takes. The refusal comes only when the command has
    // been picked, so the script still types a name.
    for (uint32_t k = 0xA000; bindingCount < 149; k += 0x100) {
        uint32_t key[] = {k};
        ASSERT_TRUE(bindSequence(key, 1, ToggleIns));
    }
    define({KeyF11, KeyEnter}, "ToggleIns");
    run();
    EXPECT_TRUE(messageIs("adding key")) << message();
    EXPECT_EQ(commandOf(KeyF11), 0xFFFFFFFFu);
}

TEST_F(DefineKeys, KeyBindingShowsAPrefixsChoicesWhileItReadsTheNextKey) {
    runKeys({kCtlK, 'B', KeyF2});   // the script ends while the key after F2 is awaited
    std::string want = "F2: Up=WindUp Down=WindDn Right=WindRight Left=WindLeft";
    EXPECT_EQ(row(24), want + std::string(80 - want.size(), ' '));
    EXPECT_TRUE(flagsAtScriptEnd() & DispMsgLock);   // the row is still KeyBinding's
    // Afterwards a prefix read under another holder of the row stays quiet again.
    displayFlags |= DispMsgLock;
    putString(0, 24, "Held", settings.statusColour);
    runKeys({KeyF2});
    EXPECT_EQ(row(24).substr(0, 4), "Held");
}

TEST_F(DefineKeys, KeyBindingNamesTheCommand) {
    struct {
        std::vector<uint32_t> keys;
        const char* answer;
    } cases[] = {
        {{'q'}, "Key(s) not bound."},
        {{KeyF11}, "KeyNotBound"},
        {{kCtlK, 'B'}, "KeyBinding"},
        {{ctlKey('Q'), ctlKey('Y')}, "Key(s) not bound."},   // quoted: the character itself
        {{KeyF3}, "SearchFwd"},
        {{KeyF2, KeyUp}, "WindUp"},   // the choices covered the row meanwhile
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<uint32_t> script = {kCtlK, 'B'};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        runKeys(script);
        std::string want = std::string(" Bound key: ") + c.answer;
        EXPECT_EQ(row(24).substr(0, want.size()), want);
        EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
        EXPECT_FALSE(displayFlags & DispMsgLock);
    }
}
