// Test fixtures on the headless console.
#include "scenario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/settings.h"
#include "core/dispatch.h"
#include "core/startup.h"
#include "edit/linestore.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/headless.h"

namespace {
void throwEnd(int code) { throw ScenarioEnd{code}; }
}  // namespace

void Scenario::SetUp() {
    char buf[4096];
    savedCwd = getcwd(buf, sizeof buf) ? buf : "/";
    char tmpl[] = "/tmp/vorla-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("VORLA");
    unsetenv("XDG_CONFIG_HOME");
    resetEditor();
    headlessStart(80, 25);
    headlessSetEndHook(throwEnd);
    headlessSetExitHook(throwEnd);
}

void Scenario::TearDown() {
    resetEditor();
    if (chdir(savedCwd.c_str()) != 0) {
    }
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
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Scenario::exists(const std::string& name) const {
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

int Scenario::start(const std::vector<std::string>& args) {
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

int Scenario::run() {
    try {
        runMainLoop();
    } catch (const ScenarioEnd& e) {
        return e.code;
    }
}

void fillWindowLines(Window* w, const std::vector<std::string>& text, uint32_t spare) {
    LineNode* prev = nullptr;
    w->lineCount = 0;
    for (const std::string& s : text) {
        LineNode* n = allocLine(uint32_t(s.size() + spare));
        n->length = uint32_t(s.size());
        s.copy(n->text(), s.size());
        linkAfter(prev, n);
        if (!prev) w->firstLine = n;
        prev = n;
        w->lineCount++;
    }
    if (!prev) {
        prev = w->firstLine = allocLine(0);
        w->lineCount = 1;
    }
    w->lastLine = prev;
    w->curLine = w->firstLine;
}

Window* Scenario::openText(const std::vector<std::string>& text, const std::string& name) {
    setDefaultSettings();
    computeGeometry(displayCols(), displayRows());
    reserveShellScreen();
    shellWindow = newWindow();
    shellWindow->flags = WinShell;
    Window* w = newWindow();
    std::string full = path(name);
    snprintf(w->fileName, kNameMax, "%s", full.c_str());
    w->fileId = nextFileId++;
    fillWindowLines(w, text);
    currentWindow = returnWindow = w;
    displayFlags |= DispLive | DispStatusDirty;
    nextCommand = readBoundCommand;
    return w;
}

void Scenario::keys(std::initializer_list<uint32_t> raw) {
    for (uint32_t k : raw) headlessQueueKey(k);
}

void Scenario::text(const std::string& s) { headlessQueueText(s); }

int Scenario::command(uint32_t code) {
    try {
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

std::string Scenario::lineText(uint32_t lineNo) const {
    const LineNode* p = currentWindow->firstLine;
    for (uint32_t i = 1; p && i < lineNo; i++) p = p->next;
    return p ? std::string(p->text(), p->length) : std::string("<no line>");
}

std::vector<std::string> Scenario::lines() const {
    std::vector<std::string> out;
    for (const LineNode* p = currentWindow->firstLine; p; p = p->next)
        out.emplace_back(p->text(), p->length);
    return out;
}

std::string Scenario::normalScreen() const { return headlessNormalScreen(); }

void Scenario::expectInvariants() const { EXPECT_EQ(checkInvariants(), ""); }

::testing::AssertionResult Scenario::messageWithName(const std::string& before,
                                                     const std::string& name,
                                                     const std::string& after, uint32_t room) const {
    std::string shown = name;
    size_t fixed = before.size() + after.size();
    if (fixed + name.size() > room) {
        size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
        shown = "..." + name.substr(name.size() - std::min(keep, name.size()));
    }
    std::string want = before + shown + after;
    std::string got = row(displayRows() - 1).substr(0, want.size());
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "message row: " << testing::PrintToString(row(displayRows() - 1))
                                         << "\n    wanted: " << testing::PrintToString(want);
}
