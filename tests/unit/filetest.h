// Helpers for the file tests: windows built from given lines, and a file size limit held for
// the length of a scope.
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/state.h"

// A window on the file at fullPath showing these lines (no end line is added), in a new screen
// at the end of the ring (just before the current one); the current window stays current.
Window* addScreenWith(const std::vector<std::string>& lines, const std::string& fullPath);

// Changes the text of line lineNo (1-based) of w's file in place, as typing would, and marks
// the file changed.
void replaceLine(Window* w, uint32_t lineNo, const std::string& text);

// RLIMIT_FSIZE lowered to `bytes` with SIGXFSZ ignored, so an oversized write fails with EFBIG
// instead of ending the process; both restored at the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
};
