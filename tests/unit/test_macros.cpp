// Keyboard macros: recording, playing, the refusals and the macro files.
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "keys/bindings.h"
#include "keys/macros.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
// Default keys of the macro commands.
constexpr uint32_t kRec1 = KeyF6, kPlay1 = KeyF5;
constexpr uint32_t kRec2 = 0x5900, kPlay2 = 0x5800;   // Shift-F6, Shift-F5
constexpr uint32_t kRec3 = 0x6D00;                    // Alt-F6
constexpr uint32_t kAltM = 0x3200;

std::vector<uint32_t> codesOf(uint32_t buffer) {
    uint32_t n = 0;
    const uint32_t* p = macroCodes(buffer, &n);
    return p ? std::vector<uint32_t>(p, p + n) : std::vector<uint32_t>{};
}
}  // namespace

class Macros : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        openText({""});
        ASSERT_TRUE(buildDefaultBindings());
    }

    // Loads the codes into a buffer as a macro file would.
    void give(uint32_t buffer, const std::vector<uint32_t>& codes) {
        std::string name = "given" + std::to_string(buffer) + ".mac";
        writeFile(name, wordBytes(codes));
        int fd = fileOpenRead(path(name).c_str());
        ASSERT_GE(fd, 0);
        loadMacroFile(buffer, fd);
        ASSERT_EQ(codesOf(buffer), codes);
    }

    // Answers the "File:" prompt (which offers a pattern the first key replaces).
    void fileName(const std::string& name) {
        text(name);
        keys({KeyEnter});
    }
};

TEST_F(Macros, RecordedLettersPlayAgain) {
    keys({kRec1});
    text("abc");
    keys({kRec1, kPlay1});
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"abcabc"});
    EXPECT_EQ(codesOf(1), (std::vector<uint32_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(messageIs("Finished playing macro #1.")) << message();
    EXPECT_FALSE(macroPlaying());
    EXPECT_EQ(nextCommand, &readBoundCommand);
}

TEST_F(Macros, IndicatorWhileRecording) {
    keys({kRec1, 'x'});
    run();
    EXPECT_TRUE(macroRecording());
    EXPECT_EQ(row(24).substr(51, 2), "M1");   // lastCol - 28
    EXPECT_EQ(attr(51, 24), settings.statusColour);
    EXPECT_EQ(row(24).substr(54, 6), "[...i]");

    // Gone with the next status line once recording stops.
    headlessClearKeys();
    keys({kRec1, 'y'});
    run();
    EXPECT_FALSE(macroRecording());
    EXPECT_EQ(row(24).substr(48, 6), "Text  ");
}

TEST_F(Macros, RecordingAgainDiscardsTheOldMacro) {
    keys({kRec1, 'x', kRec1, kRec1, 'y', 'z', kRec1});
    run();
    EXPECT_EQ(codesOf(1), (std::vector<uint32_t>{'y', 'z'}));
    EXPECT_TRUE(messageIs("Stop recording macro #1.")) << message();
}

TEST_F(Macros, Refusals) {
    struct {
        const char* what;
        std::vector<uint32_t> keys;
        const char* message;
    } cases[] = {
        {"a second recording", {kRec1, kRec2}, "Cannot record macro #2 while recording macro #1."},
        {"playing the recording", {kRec1, kPlay1}, "Cannot play macro that is recording."},
        {"an empty buffer", {kPlay2}, "Macro #2 not defined."},
        {"saving the recording", {kRec3, kAltM, 'S', '3'},
         "Cannot load/save macro #3 while recording macro #3."},
        {"loading the recording", {kRec3, kAltM, 'l', '3'},
         "Cannot load/save macro #3 while recording macro #3."},
        {"saving an empty buffer", {kAltM, 'S', '4'}, "Macro #4 not defined."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        runKeys(c.keys);
        EXPECT_TRUE(messageIs(c.message)) << message();
        EXPECT_EQ(lines(), std::vector<std::string>{""});   // nothing typed
    }
}

TEST_F(Macros, PlayingInsideAPlayingMacroIsRefusedAndPlaybackGoesOn) {
    // A macro that plays itself, or plays one that plays it, does not start over: one macro
    // plays at a time.
    give(1, {'a', Play1, 'b'});
    give(2, {'x', Play1 + 2, 'y'});   // Play3
    give(3, {'p', Play1 + 1, 'q'});   // Play2
    keys({kPlay1});
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(messageIs("Finished playing macro #1.")) << message();

    headlessClearKeys();
    keys({kPlay2});
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"abxy"});
    EXPECT_FALSE(macroPlaying());
}

TEST_F(Macros, AlreadyPlayingNamesTheMacroPlaying) {
    give(1, {Play1 + 1, 'z'});   // Play2
    give(2, {'y'});
    command(Play1);
    EXPECT_TRUE(messageIs("Playing macro #1.")) << message();
    command(nextCommand());
    EXPECT_TRUE(messageIs("Macro #1 already playing.")) << message();
    command(nextCommand());
    EXPECT_EQ(lines(), std::vector<std::string>{"z"});
}

TEST_F(Macros, RecordTogglesInsidePlaybackKeepThePlayedCodes) {
    // Recording over the buffer being played would free the codes under the player.
    give(1, {'a', RecToggle1, 'b', RecToggle1 + 1, 'c', RecToggle1 + 1, 'd'});
    keys({kPlay1});
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"abcd"});
    EXPECT_EQ(codesOf(1).size(), 7u);   // still the macro that was played
    // Buffer 2 recorded what was played while it recorded, its own toggle included.
    EXPECT_EQ(codesOf(2), (std::vector<uint32_t>{'c', RecToggle1 + 1}));
    EXPECT_FALSE(macroRecording());
}

TEST_F(Macros, AnEndingSignalStopsPlayback) {
    give(1, {'a', 'b', 'c'});
    command(Play1);
    headlessRequestEnd();
    try {
        command(nextCommand());
    } catch (const ScenarioEnd&) {
    }
    EXPECT_FALSE(macroPlaying());
    EXPECT_EQ(lines(), std::vector<std::string>{""});
}

TEST_F(Macros, LongRecordingsGrowWithoutLosingCodes) {
    std::string typed(170, ' ');
    for (size_t i = 0; i < typed.size(); i++) typed[i] = char('a' + i % 26);
    keys({kRec1});
    text(typed);
    keys({kRec1});
    run();
    std::vector<uint32_t> want(typed.begin(), typed.end());
    EXPECT_EQ(codesOf(1), want);

    // A growth that fails ends the recording there: the codes recorded so far stay the macro,
    // the key that could not be recorded does not act (so the macro holds what was done), and
    // the shortage is reported.
    headlessClearKeys();
    keys({kRec2});
    text(std::string(50, 'x'));
    run();
    memFailAfter(0);
    keys({'y'});
    run();
    memFailNever();
    EXPECT_FALSE(macroRecording());
    EXPECT_EQ(codesOf(2), std::vector<uint32_t>(50, 'x'));
    EXPECT_EQ(lines().back().back(), 'x');
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
}

TEST_F(Macros, ARecordingThatCannotStartSaysSo) {
    memFailAfter(0);
    keys({kRec1});
    run();
    memFailNever();
    EXPECT_FALSE(macroRecording());
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
    EXPECT_TRUE(codesOf(1).empty());
}

TEST_F(Macros, FilesHoldFourBytesACode) {
    // Saving 3 codes writes 12 bytes.
    keys({kRec1});
    text("abc");
    keys({kRec1, kAltM, 'S', '1'});
    fileName("three.mac");
    run();
    EXPECT_TRUE(messageIs("Macro saved.")) << message();
    EXPECT_EQ(readFile("three.mac"), wordBytes({'a', 'b', 'c'}));

    // A 14-byte file gives 3 codes; the last two bytes are read but not counted.
    writeFile("fourteen.mac", wordBytes({0x1003, 'q', NewLine}) + "zz");
    headlessClearKeys();
    keys({kAltM, 'L', '2'});
    fileName("fourteen.mac");
    run();
    EXPECT_TRUE(messageIs("Macro loaded.")) << message();
    EXPECT_EQ(codesOf(2), (std::vector<uint32_t>{0x1003, 'q', NewLine}));

    // An empty file leaves the buffer as it was, and says nothing.
    writeFile("empty.mac", "");
    headlessClearKeys();
    keys({kAltM, 'L', '2'});
    fileName("empty.mac");
    run();
    EXPECT_EQ(codesOf(2), (std::vector<uint32_t>{0x1003, 'q', NewLine}));
    EXPECT_FALSE(messageIs("Macro loaded."));

    // A file that is not there: the buffer stays; other keys at the buffer prompt ask again.
    headlessClearKeys();
    keys({kAltM, 'L', 'x', '9', '2'});
    fileName("missing.mac");
    run();
    EXPECT_TRUE(messageWithName("File: \"", "missing.mac", "\" not found.")) << message();
    EXPECT_EQ(codesOf(2).size(), 3u);
}

TEST_F(Macros, AbortedPromptsChangeNothing) {
    give(2, {'k'});
    struct {
        const char* what;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"at the buffer prompt", {kAltM, 'L', KeyEsc}},
        {"at the file prompt", {kAltM, 'L', '2', KeyEsc}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        runKeys(c.keys);
        EXPECT_TRUE(messageIs("Command aborted")) << message();
        EXPECT_EQ(codesOf(2), std::vector<uint32_t>{'k'});
    }
}

TEST_F(Macros, LoadingThePlayingBufferEndsPlayback) {
    give(1, {'a', LoadMacro, '1', 'b'});
    uint32_t bells = headlessBells();
    keys({kPlay1});
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"a"});
    // (The status fields take the row from column 54 on.)
    EXPECT_TRUE(messageIs(std::string("Macro aborted: Cannot load macro #1 while playing macro #1.")
                              .substr(0, 54)))
        << message();
    EXPECT_EQ(headlessBells(), bells + 1);
    EXPECT_FALSE(macroPlaying());
    EXPECT_EQ(codesOf(1).size(), 4u);
}

TEST_F(Macros, PromptAnswersAreRecordedAndReplayed) {
    writeFile("m.mac", wordBytes({'m'}));
    keys({kRec1, kAltM, 'L', '2'});
    fileName("m.mac");
    keys({kRec1});
    run();
    std::vector<uint32_t> want = {LoadMacro, '2', 'm', '.', 'm', 'a', 'c', NewLine};
    EXPECT_EQ(codesOf(1), want);
    EXPECT_EQ(codesOf(2), std::vector<uint32_t>{'m'});

    // Played back, the same answers reach the same prompts.
    writeFile("m.mac", wordBytes({'n', 'o'}));
    headlessClearKeys();
    keys({kPlay1});
    run();
    EXPECT_EQ(codesOf(2), (std::vector<uint32_t>{'n', 'o'}));
    EXPECT_EQ(lines(), std::vector<std::string>{""});
}

TEST_F(Macros, MacroCommandsTypedInsideEachOtherStopAtADepth) {
    // While recording, a macro command typed at another's prompt is carried out inside it.
    keys({kRec1});
    for (int i = 0; i < 3 * kMacroNesting; i++) keys({kAltM, 'L'});
    for (int i = 0; i < 3 * kMacroNesting; i++) keys({KeyEsc});
    run();
    std::vector<uint32_t> recorded = codesOf(1);
    ASSERT_GT(recorded.size(), size_t(kMacroNesting));
    for (int i = 0; i < kMacroNesting; i++) EXPECT_EQ(recorded[i], uint32_t(LoadMacro)) << i;
    EXPECT_EQ(recorded[kMacroNesting], uint32_t(Abort));
    EXPECT_TRUE(macroRecording());
}

TEST_F(Macros, ReadOnlyWindowsRunNoMacroCommands) {
    currentWindow->flags |= WinReadOnly;
    give(1, {'a'});
    keys({kRec2, kPlay1});
    run();
    EXPECT_FALSE(macroRecording());
    EXPECT_FALSE(macroPlaying());
}

TEST_F(Macros, StartUpMacroComesFromTheConfigurationDirectory) {
    TearDown();
    Scenario::SetUp();
    writeSettingsFile([](Settings& s) { std::strcpy(s.macroFile, "start.mac"); });
    writeFile(".config/vorla/start.mac", wordBytes({'h', 'i'}));
    writeFile("start.mac", wordBytes({'X'}));   // the current directory is never looked in
    writeFile("x.c", "");
    start({"x.c"});
    EXPECT_EQ(lines(), std::vector<std::string>{"hi"});
    EXPECT_TRUE(messageIs("Finished playing macro #6.")) << message();

    // No start-up macro named: nothing plays, nothing is said.
    TearDown();
    Scenario::SetUp();
    writeFile("start.mac", wordBytes({'X'}));
    writeFile("x.c", "");
    start({"x.c"});
    EXPECT_EQ(lines(), std::vector<std::string>{""});
    EXPECT_FALSE(messageIs("Finished"));
}
