// Test fixtures on the headless console.
//
// Every test starts from a fresh editor (resetEditor) in its own temporary directory, which is
// also the current directory and HOME, so no user settings leak in. When the key script is used
// up, or the program ends, the headless hooks throw ScenarioEnd back to the fixture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/state.h"

struct ScenarioEnd {
    int code;      // exit code, or -1 when the script ran out
};

class Scenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string dir;                                   // the temporary directory
    std::string path(const std::string& name) const;   // dir + "/" + name
    std::string writeFile(const std::string& name, const std::string& bytes);
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Starts the program with these arguments on the queued keys; the exit code, or -1 when the
    // key script ran out while the editor waited.
    int start(const std::vector<std::string>& args);
    int run();                                         // the main loop on the queued keys

    // A started editor without files: one window showing these lines (80 x 25 console unless
    // resized first), current, with DispLive set. The end line is not added.
    Window* openText(const std::vector<std::string>& lines, const std::string& name = "text.c");

    void keys(std::initializer_list<uint32_t> raw);    // raw key values, queued in order
    void text(const std::string& s);                   // one key per byte
    int command(uint32_t code);                        // dispatch for currentWindow

    std::string row(uint32_t r) const;                 // characters of a console row
    char ch(uint32_t col, uint32_t row) const;
    uint8_t attr(uint32_t col, uint32_t row) const;
    std::string lineText(uint32_t lineNo) const;       // of the current window's file
    std::vector<std::string> lines() const;
    std::string normalScreen() const;                  // text written to the normal screen
    void expectInvariants() const;
    // The message row shows before + name + after within `room` columns (what the status fields
    // leave, 54 at 80 columns): the name whole when it fits, else its longest end that fits,
    // after "...".
    ::testing::AssertionResult messageWithName(const std::string& before, const std::string& name,
                                               const std::string& after, uint32_t room = 54) const;

private:
    std::string savedCwd;
};

// Gives w a line list holding these lines (one empty line when there are none), each with
// `spare` bytes of room; sets firstLine, lastLine, curLine and lineCount.
void fillWindowLines(Window* w, const std::vector<std::string>& lines, uint32_t spare = 10);

// Raw key values of script keys are the key codes of core/codes.h: a character, or the scan
// code << 8 for keys without one (KeyF10, altLetterKey('x')).
