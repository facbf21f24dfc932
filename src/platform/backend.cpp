// The back end in force, and the table that stands in before a console opens.
#include "platform/backend.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/terminal.h"

namespace {
// No console: the text goes where the user can still see it.
void writeNormalAnywhere(const char* text, size_t length) {
    // Standard output is used only when it is a terminal; if it is redirected to a file or pipe,
    // the text goes to standard error.
    int fd = isatty(1) ? 1 : 2;
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        // A short write continues with the remainder; an error or zero ends the loop, since
        // retrying could spin forever.
        if (n <= 0) break;
        text += n;
        length -= size_t(n);
    }
}
}  // namespace

// Waiting for a key succeeds at once and the read gives 0x1B (Esc), so nothing blocks without a
// console.
const Backend noConsoleBackend = {
    .open = terminalOpenConsole,
    .peekKey = [] { return uint32_t(0); },
    .readKey = [] { return uint32_t(0x1B); },
    .waitKey = [] { return true; },
    .takeEvents = [] { return uint32_t(0); },
    .fitGrid = [] { return true; },
    .setRows = [](uint32_t) { return true; },
    .writeNormal = writeNormalAnywhere,
    .writeNormalName = writeNormalAnywhere,
    .followsLocale = true,
    .bell = [] {},
    .now = localNow,
    .clockMs = monotonicMs,
    .runProgram = [](const char* const*) { return -1; },
    .endSignal = [] { return 0; },
    .endBySignal = [](int) {},
    .writeCrashText = writeStandardOutput,
    .exit = [](int code) { std::exit(code); },
};

namespace backendState {
const Backend* active = &noConsoleBackend;
}

// Keeps the address, not a copy, so b must outlive its use as the active table.
void useBackend(const Backend& b) { backendState::active = &b; }

DateTime localNow() {
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint64_t monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying; 2 s and 345678901 ns give 2345, the fraction truncated.
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void writeStandardOutput(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = write(1, text, n);
        if (w <= 0) return;
        text += w;
        n -= size_t(w);
    }
}
