// A long random run of movement, typing, deletion and miscellaneous commands on a few files,
// with a second window on one of them and a window narrower and lower than the screen (in a screen
// it shares with others), checking every invariant after each command.
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/memory.h"
#include "text/linestore.h"
#include "scenario.h"
#include "platform/headless.h"

namespace {
const uint32_t kCommands[] = {
    CsrRight, CsrLeft, CsrUp, CsrDn, PageUp, PageDn, StartOfLine, EndOfLine, StartOfFile,
    EndOfFile, StartOfWindow, EndOfWindow, NextWord, PrevWord, SkipLeft, SkipRight,
    GoMark1, GoMark1 + 1, DropMark1, DropMark1 + 1, MakeTopLine, LastPlace, NewLine,
    DelCurChar, DelLastChar, DelLine, DelEOL, DelNextWord, ToggleIns, ToggleAutoIndent,
    DispValues, TabFwd, TabBackward, InsTime, InsLine, NewLine | CodePasted,
};

// Adds a file of its own in a new screen after the current one.
Window* addFile(const std::vector<std::string>& text, uint32_t top, uint32_t right) {
    Window* w = newWindow();
    snprintf(w->file->name, kNameMax, "/soak/file%d.txt", nextFileId);
    w->file->id = nextFileId++;
    fillWindowLines(w, text, 0);
    w->top = w->cursorY = top;
    w->height = w->bottom - top + 1;
    w->right = right;
    w->width = right - w->left + 1;
    linkScreenAfter(currentWindow, w);
    reanchorScreens(w);   // as when it is first shown: its neighbours' windows link to it
    reanchorScreens(currentWindow);
    return w;
}
}  // namespace

TEST_F(Edit, RandomCommandsKeepEveryInvariant) {
    std::mt19937 rng(1995);
    std::vector<std::string> code = {"int main(void) {", "    int x = 1;", "", "    return x;", "}"};
    Window* a = openText(code);
    Window* b = sibling(a);
    b->cursorY = 0;
    Window* c = addFile({"alpha beta", "", "\tgamma  delta_epsilon", "zeta"}, 5, 39);
    tileAround(c);   // c shares its screen with the windows around it
    Window* d = addFile({""}, 0, 79);
    Window* windows[] = {a, b, c, d};
    for (int step = 0; step < 6000; step++) {
        if (step % 500 == 0) currentWindow = windows[(step / 500) % 4];
        uint32_t pick = rng() % 100;
        uint32_t cmd;
        if (pick < 40) cmd = " abc(){};_-x\tZ"[rng() % 14];
        else cmd = kCommands[rng() % (sizeof kCommands / sizeof kCommands[0])];
        // Now and then a key waits, so held-key paths run too.
        if (rng() % 8 == 0) headlessQueueKey(KeyDown, true);
        // Now and then memory runs out for the whole command.
        bool starve = rng() % 50 == 0;
        if (starve) memFailAfter(0, true);
        command(cmd);
        if (starve) memFailNever();
        headlessClearKeys();
        if (rng() % 16 == 0) redrawPendingWindows();
        std::string broken = checkInvariants();
        ASSERT_EQ(broken, "") << "after command " << std::hex << cmd << " at step " << std::dec
                              << step;
    }
}
