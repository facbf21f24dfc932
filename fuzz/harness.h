// What the fuzz targets share: the input read as numbers, a scratch directory, a fresh editor on
// the headless console, and checks that abort (libFuzzer and the random driver then keep the
// input that failed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The editor ended (its exit code) or its key script ran out (-1).
struct FuzzEnd {
    int code;
};

// The input, front to back; past its end every read gives 0.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t below(uint32_t n);           // 0 .. n-1 (0 when n is 0)
    uint32_t word();                      // four bytes, little-endian
    std::string text(size_t most);        // a length, then up to that many bytes
    std::string rest();                   // every byte left
};

// Appends w as four bytes, little-endian: the words of key map and macro files.
void fuzzAppendWord(std::string& out, uint32_t w);

[[noreturn]] void fuzzFail(const std::string& what);
#define FUZZ_CHECK(condition, what)                                                     \
    do {                                                                                \
        if (!(condition)) fuzzFail(std::string(__FILE__ ":") + std::to_string(__LINE__) + \
                                   ": " + (what));                                      \
    } while (0)

// The scratch directory: made at the first call, the current directory and HOME from then on.
const std::string& fuzzDir();
void fuzzClearDir();                                          // empties it
std::string fuzzPath(const std::string& name);
void fuzzWrite(const std::string& name, const std::string& bytes);
std::string fuzzRead(const std::string& name);               // "" when missing
bool fuzzExists(const std::string& name);

// A fresh editor (resetEditor) on a headless console of cols x rows; its end and exit throw
// FuzzEnd, a broken invariant in the checked build is fatal.
void fuzzFreshEditor(uint32_t cols = 80, uint32_t rows = 25);
// An emptied scratch directory holding these files (name, bytes), and a fresh editor started on
// the first of them (80 x 25); false when the editor ended during start-up.
bool fuzzEditorOn(const std::vector<std::pair<std::string, std::string>>& files);
// Start-up on these arguments with the keys queued so far; false when the editor ended there.
bool fuzzStart(const std::vector<std::string>& args);
// While on, a key script used up inside a command is given one finishing key at a time (Esc,
// N, Enter, Y in turn) so that prompts end as a user would end them, halfway with the default
// key map loaded again (the input may have bound those keys to other commands); more than `most`
// in a row is reported as a prompt that cannot be left. Off: the script's end throws FuzzEnd.
// (A throw unwinds the commands waiting, whose allocations are then lost: with it on, inputs
// end only where nothing waits, so the leak checker speaks of real leaks.)
void fuzzFinishPrompts(bool on, uint32_t most = 96);
void fuzzFinishedCommand();   // the count of finishing keys starts again


// One turn of the main loop (the next command from nextCommand, dispatched), or the command
// given; the dispatcher's result, or -1 when the editor ended: *ended is 0 when a command quit
// (the main loop's end), else the exit code (FuzzEnd).
int fuzzStep(int* ended, uint32_t* code = nullptr);   // *code: what nextCommand gave
int fuzzCommand(uint32_t code, int* ended);
int fuzzEnd(int* ended);   // the main loop's act on a recorded ending signal
// A raw key value as a terminal would give one: any key of the key-name table, or a character.
uint32_t fuzzKey(FuzzInput& in);
// Commands carried out by the fuzz targets so far (for the summary of a long run).
uint64_t fuzzCommandsRun();
