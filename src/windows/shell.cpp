// The shell screen: the user's own console with a command prompt, the command lines run by the
// user's shell, and a history of the last ten.
#include "windows/shell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/state.h"
#include "platform/dirs.h"
#include "platform/system.h"

namespace {
constexpr int kHistory = 10;
constexpr uint32_t kEntryBytes = 259;
constexpr uint32_t kLineBytes = 120;   // a command line: at most 119 characters
// Less room than this after the prompt (a long directory), and the line starts below it.
constexpr uint32_t kNarrowestField = 10;

char history[kHistory][kEntryBytes];
int current = 0;   // the entry being edited

struct Field {
    uint32_t col, row, width;
};

// The prompt with the current directory, where the cursor was left; the command line's field
// after it, to the right edge.
Field writePrompt() {
    char cwd[kNameMax];
    platformPromptBegins();
    platformWriteNormal("\r\n(Vorla 2.6) ");
    platformWriteNormalName(currentDirectory(cwd));
    platformWriteNormal("> ");
    Field f;
    getCursor(&f.col, &f.row);
    if (f.col + kNarrowestField > screenCols) {
        platformWriteNormal("\r\n");
        getCursor(&f.col, &f.row);
    }
    f.width = screenCols - f.col;
    platformPromptField(f.col);
    return f;
}

// Runs the line with the user's shell ($SHELL, else /bin/sh) on the normal screen.
void runLine(const char* line) {
    const char* shell = std::getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/sh";
    const char* const argv[] = {shell, "-c", line, nullptr};
    if (platformRunProgram(argv) >= 0) return;
    int error = errno;
    platformWriteNormal("Cannot run ");
    platformWriteNormalName(shell);
    platformWriteNormal(": ");
    platformWriteNormal(std::strerror(error));
}
}  // namespace

int shellEscape(Window* w) {
    returnWindow = w;
    activateWindow(w, shellWindow);
    Field f = writePrompt();
    uint32_t code;
    do {
        code = editLine(f.col, f.row, history[current], kLineBytes, f.width,
                        EditVertExit | EditShellExit, 0x07);
        if (code == CsrUp) current = (current + kHistory - 1) % kHistory;
        if (code == CsrDn) current = (current + 1) % kHistory;
        if (code == NewLine) {
            platformPromptEnds(false);
            platformWriteNormal("\r\n");
            runLine(history[current]);
            current = (current + 1) % kHistory;
            history[current][0] = 0;
            f = writePrompt();
        }
    } while (code != Abort && code != DOSToggle);
    // The prompt is the editor's, not the user's: it goes with the shell screen, so that it is
    // never left behind as the terminal's last line.
    platformPromptEnds(true);
    activateWindow(shellWindow, returnWindow);
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    return ResultDone;
}

void resetShell() {
    for (auto& entry : history) entry[0] = 0;
    current = 0;
}
