// Test fixtures on the headless console.
#include "scenario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "config/filestyle.h"
#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/headless.h"

namespace {
// The value of displayFlags at the latest hook call, copied before the throw unwinds the editor's
// frames and kept until the next one.
uint32_t flagsAtEnd = 0;

// Serves as both the end hook and the exit hook. start, run and command turn the exception into a
// return value; a test that calls the reader directly has to catch it itself.
void throwEnd(int code) {
    flagsAtEnd = displayFlags;
    throw ScenarioEnd{code};
}

void failTest(const char* what) { ADD_FAILURE() << "checked build: " << what; }
}  // namespace

void Scenario::SetUp() {
    char buf[4096];
    savedCwd = getcwd(buf, sizeof buf) ? buf : "/";
    // A writable array, because mkdtemp puts the chosen name over the X's in place.
    char tmpl[] = "/tmp/vorla-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("VORLA");
    // An inherited XDG path would take precedence over the directories below HOME, where
    // writeSettingsFile puts its file.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("TMPDIR", dir.c_str(), 1);   // emergency copies that find no other place go here
    resetEditor();
    // The fixture can be set up more than once in a test, so pointers from the previous editor are
    // dropped here without being followed.
    fillers.clear();
    headlessStart(80, 25);
    headlessSetEndHook(throwEnd);
    headlessSetExitHook(throwEnd);
    setCheckFailureHook(failTest);
}

void Scenario::TearDown() {
    resetEditor();
    // The process leaves the directory before it is removed. A failure here does not stop the
    // cleanup.
    if (chdir(savedCwd.c_str()) != 0) {
    }
    // A test may have taken permissions away, and rm could not empty such a directory, so they are
    // restored first. The semicolon lets rm run even when chmod fails.
    std::string cmd = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
}

std::string Scenario::path(const std::string& name) const { return dir + "/" + name; }

std::string Scenario::writeFile(const std::string& name, const std::string& bytes) {
    std::string p = path(name);
    std::ofstream f(p, std::ios::binary);
    f << bytes;
    return p;
}

std::string Scenario::readFile(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, the same as an empty file; exists
    // tells a missing one apart.
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Scenario::exists(const std::string& name) const {
    struct stat st;
    // lstat does not follow links, so a dangling symlink counts as existing.
    return lstat(path(name).c_str(), &st) == 0;
}

int Scenario::start(const std::vector<std::string>& args) {
    // Owns the characters argv points to. It is filled completely before any pointer is taken,
    // since a later push_back could move the strings.
    std::vector<std::string> storage;
    storage.push_back("vorla");
    for (const std::string& a : args) storage.push_back(a);
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    try {
        vorlaMain(int(argv.size() - 1), argv.data());
    } catch (const ScenarioEnd& e) {
        return e.code;
    }
}

// Continues from the state the editor is in, so a test can call start, get -1, queue more keys and
// run on.
int Scenario::run() {
    try {
        runMainLoop();
    } catch (const ScenarioEnd& e) {
        return e.code;
    }
}

int Scenario::runKeys(const std::vector<uint32_t>& raw) {
    headlessClearKeys();
    for (uint32_t k : raw) headlessQueueKey(k);
    return run();
}

void fillWindowLines(Window* w, const std::vector<std::string>& text, uint32_t spare) {
    LineNode* prev = nullptr;
    w->file->lineCount = 0;
    for (const std::string& s : text) {
        // With the default spare of 10, a line "one" asks for 13 bytes and has length 3.
        LineNode* n = allocLine(uint32_t(s.size() + spare));
        n->length = uint32_t(s.size());
        s.copy(n->text(), s.size());
        linkAfter(prev, n);
        if (!prev) w->file->firstLine = n;
        prev = n;
        w->file->lineCount++;
    }
    // Empty text still gives one line of length 0, so firstLine, lastLine and curLine are never
    // null afterwards. tileAround relies on this for its fillers.
    if (!prev) {
        prev = w->file->firstLine = allocLine(0);
        w->file->lineCount = 1;
    }
    w->file->lastLine = prev;
    w->curLine = w->file->firstLine;
}

Window* Scenario::openText(const std::vector<std::string>& text, const std::string& name) {
    // Settings return to their defaults on each call, so a test changes them after openText. The
    // console size is read here, so it must be changed before.
    setDefaultSettings();
    computeGeometry(displayCols(), displayRows());
    reserveConsoleBuffers();
    shellWindow = newWindow();
    shellWindow->flags = WinShell;
    Window* w = newWindow();
    std::string full = path(name);
    snprintf(w->file->name, kNameMax, "%s", full.c_str());
    w->file->id = nextFileId++;
    fillWindowLines(w, text);
    refreshTabWidth(w);   // as a load sets it
    currentWindow = returnWindow = w;
    displayFlags |= DispLive | DispStatusDirty;
    // Commands come from the key queue through the key map, which is not built here; fixtures that
    // need it call buildDefaultBindings.
    nextCommand = readBoundCommand;
    return w;
}

void Scenario::keys(std::initializer_list<uint32_t> raw) {
    for (uint32_t k : raw) headlessQueueKey(k);
}

void Scenario::text(const std::string& s) { headlessQueueText(s); }

int Scenario::command(uint32_t code) {
    try {
        // The result is dispatch's own, or the ScenarioEnd code when the command ended the
        // scenario, such as -1 for a prompt that ran out of keys.
        return dispatch(currentWindow, code);
    } catch (const ScenarioEnd& e) {
        return e.code;
    }
}

std::string Scenario::row(uint32_t r) const {
    std::string s;
    const Cell* c = displayRow(r);
    for (uint32_t i = 0; i < displayCols(); i++) s += char(c[i].ch);
    return s;
}

char Scenario::ch(uint32_t col, uint32_t r) const { return char(displayRow(r)[col].ch); }
uint8_t Scenario::attr(uint32_t col, uint32_t r) const { return displayRow(r)[col].attr; }

uint32_t Scenario::flagsAtScriptEnd() const { return flagsAtEnd; }

std::string Scenario::message() const { return row(lastRow); }

bool Scenario::messageIs(const std::string& text) const {
    return message().compare(0, text.size(), text) == 0;
}

uint32_t Scenario::capacity(uint32_t lineNo) const {
    const LineNode* p = currentWindow->file->firstLine;
    // Lines count from 1, and the line must exist; unlike lineText, this walk has no check for the
    // end of the list.
    for (uint32_t i = 1; i < lineNo; i++) p = p->next;
    return lineCapacity(p);
}

void Scenario::place(Window* w, uint32_t lineNo, uint32_t column, uint32_t rowY, uint32_t h) {
    // Comes first because the offset below is computed on curLine.
    cursorTo(w, lineNo);
    w->cursorY = w->top + rowY;
    w->column = column;
    w->textIndex = offsetOfColumn(w, w->curLine, column - 1);
    // column counts from 1 and h from 0. With left 0, column 5 and h 2, the cursor lands on screen
    // column 2. column - 1 must not be less than h, as the arithmetic is unsigned.
    w->cursorX = w->left + (column - 1 - h);
}

void Scenario::cursorTo(Window* w, uint32_t lineNo) {
    LineNode* p = w->file->firstLine;
    for (uint32_t i = 1; i < lineNo; i++) p = p->next;
    w->curLine = p;
    w->lineNo = lineNo;
}

void Scenario::setEdges(Window* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    w->left = w->cursorX = left;
    w->top = w->cursorY = top;
    w->right = right;
    w->bottom = bottom;
    // Both edges belong to the window, so 0 to 79 is 80 columns wide.
    w->width = right - left + 1;
    w->height = bottom - top + 1;
}

Window* Scenario::sibling(Window* w) {
    Window* n = newWindow(w->file);
    *n = *w;
    // The copy also brought w's links, so n is first made a ring of its own, with a count of one,
    // before it joins the screens.
    n->nextScreen = n->prevScreen = n->nextInScreen = n->prevInScreen = n;
    n->windowCount = 1;
    n->flags &= ~uint32_t(WinRedraw);
    linkScreenAfter(w, n);
    reanchorScreens(w);
    return n;
}

void Scenario::settle() {
    // Forces a redraw of the current window even when nothing was pending for it.
    currentWindow->flags |= WinRedraw;
    redrawPendingWindows();
}

void Scenario::tileAround(Window* w) {
    for (Window* q : fillers) {
        if (!inSameScreen(w, q)) continue;   // gone with an editor started afresh
        // The neighbours are joined around the filler before it is freed, and w's count drops with
        // it, so the ring and the count stay in step.
        q->prevInScreen->nextInScreen = q->nextInScreen;
        q->nextInScreen->prevInScreen = q->prevInScreen;
        freeLineList(q->file->firstLine);
        freeWindow(q);
        w->windowCount--;
    }
    fillers.clear();
    auto add = [&](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        Window* q = newWindow();
        // The number is the count of fillers so far, so each gets its own name.
        snprintf(q->file->name, kNameMax, "%s", path("filler" + std::to_string(fillers.size())).c_str());
        q->file->id = nextFileId++;
        fillWindowLines(q, {});
        setEdges(q, left, top, right, bottom);
        q->nextScreen = w->nextScreen;   // every window of a screen carries its links
        q->prevScreen = w->prevScreen;
        w->windowCount++;
        linkWindowAfter(w, q);
        fillers.push_back(q);
    };
    const uint32_t lastText = textRows - 1;
    // One row or column stays free for the separator: with top 5, the filler above covers rows 0
    // to 3 and row 4 separates. Those above and below take the full width, those beside only w's
    // rows, so none overlap. An edge away from the border must leave room for both, so top or left
    // must not be 1.
    if (w->top > 0) add(0, 0, lastCol, w->top - 2);
    if (w->bottom < lastText) add(0, w->bottom + 2, lastCol, lastText);
    if (w->left > 0) add(0, w->top, w->left - 2, w->bottom);
    if (w->right < lastCol) add(w->right + 2, w->top, lastCol, w->bottom);
    reanchorScreens(w);
}

void KeyedEdit::SetUp() {
    Scenario::SetUp();
    buildDefaultBindings();
}

Window* KeyedEdit::restart(const std::vector<std::string>& text, uint32_t line, uint32_t column) {
    // Pointers to earlier windows and files written earlier do not survive this. SetUp is the
    // override, so the default bindings are built again.
    TearDown();
    SetUp();
    Window* w = openText(text);
    place(w, line, column, line - 1);
    return w;
}

int KeyedEdit::undoAll(Window* w, int most) {
    int presses = 0;
    // The count is read from w but the command goes to currentWindow, so w's file must be the
    // current one. The limit ends the loop if the count never reaches zero.
    while (w->file->undoCount > 0 && presses < most) {
        command(UNDO);
        presses++;
    }
    return presses;
}

int KeyedEdit::redoAll(Window* w, int most) {
    int presses = 0;
    // Needs the same current file as undoAll; a result equal to most can mean that records are
    // left.
    while (w->file->redoCount > 0 && presses < most) {
        command(Redo);
        presses++;
    }
    return presses;
}

std::string Scenario::lineText(uint32_t lineNo) const {
    const LineNode* p = currentWindow->file->firstLine;
    for (uint32_t i = 1; p && i < lineNo; i++) p = p->next;
    return p ? std::string(p->text(), p->length) : std::string("<no line>");
}

std::vector<std::string> Scenario::lines() const {
    std::vector<std::string> out;
    for (const LineNode* p = currentWindow->file->firstLine; p; p = p->next)
        out.emplace_back(p->text(), p->length);
    return out;
}

std::string Scenario::normalScreen() const { return headlessNormalScreen(); }

void Scenario::writeSettingsFile(void (*change)(Settings&)) {
    // mkdir makes one level at a time. Its result is ignored, so directories that already exist do
    // no harm.
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    // setDefaultSettings fills only the global, so the defaults are copied out of it and the
    // running editor's settings put back before change runs.
    Settings saved = settings;
    setDefaultSettings();
    Settings s = settings;
    settings = saved;
    change(s);
    writeFile(".config/vorla/vorla.cnf", std::string(reinterpret_cast<const char*>(&s), sizeof s));
}

std::string wordBytes(const std::vector<uint32_t>& values) {
    std::string s;
    for (uint32_t v : values)
        for (int i = 0; i < 4; i++) s += char(v >> (8 * i));
    return s;
}

void Scenario::expectInvariants() const { EXPECT_EQ(checkInvariants(), ""); }

::testing::AssertionResult Scenario::messageWithName(const std::string& before,
                                                     const std::string& name,
                                                     const std::string& after, uint32_t room) const {
    std::string shown = name;
    size_t fixed = before.size() + after.size();
    if (fixed + name.size() > room) {
        // With room 54, 14 fixed characters and a name of 50, keep is 37: three dots and the last
        // 37 characters fill the 54 exactly. When not even the dots fit, keep is 0 instead of
        // wrapping below zero.
        size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
        shown = "..." + name.substr(name.size() - std::min(keep, name.size()));
    }
    std::string want = before + shown + after;
    // Only as many characters as wanted are compared, so whatever follows on the row does not
    // matter.
    std::string got = row(displayRows() - 1).substr(0, want.size());
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "message row: " << testing::PrintToString(row(displayRows() - 1))
                                         << "\n    wanted: " << testing::PrintToString(want);
}
