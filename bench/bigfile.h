// The benchmarks' big file: lines of 60 characters (61 bytes with the line end), written to a
// temporary directory and opened in a headless editor as the only window, current.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/startup.h"
#include "bench_util.h"
#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/state.h"
#include "edit/movement.h"
#include "files/loading.h"
#include "keys/bindings.h"
#include "platform/headless.h"
#include "text/lineindex.h"
#include "text/linestore.h"

namespace {
constexpr uint32_t kLineBytes = 61;   // 60 characters and the line end

void lineText(uint32_t n, char* out) {
    std::snprintf(out, kLineBytes, "%09u the quick brown fox jumps over the lazy dog %06u",
                  n, n % 1000000);
    size_t len = std::strlen(out);
    while (len < kLineBytes - 1) out[len++] = '.';
    out[kLineBytes - 1] = 0;
}

[[maybe_unused]] std::string writeFile(uint32_t lines) {
    std::string path;
    FILE* f = createScratchFile("big.txt", &path);
    if (!f) return "";
    char text[kLineBytes + 1];
    for (uint32_t n = 1; n <= lines; n++) {
        lineText(n, text);
        std::fputs(text, f);
        std::fputc('\n', f);
    }
    std::fclose(f);
    return path;
}

// Builds the list in memory when the loader cannot read the file.
void buildInMemory(Window* w, uint32_t lines) {
    char text[kLineBytes + 1];
    loadArenaBegin();
    LineNode* prev = nullptr;
    for (uint32_t n = 1; n <= lines; n++) {
        lineText(n, text);
        LineNode* node = allocLoadedLine(kLineBytes - 1);
        node->length = kLineBytes - 1;
        std::memcpy(node->text(), text, kLineBytes - 1);
        linkAfter(prev, node);
        if (!prev) w->file->firstLine = node;
        prev = node;
    }
    loadArenaEnd();
    w->file->lastLine = prev;
    w->file->lineCount = lines;
}

Window* openEditor(const std::string& path, uint32_t lines, bool* loaded) {
    resetEditor();
    headlessStart(80, 25);
    setDefaultSettings();
    computeGeometry(80, 25);
    reserveConsoleBuffers();   // as start-up sizes what drawing needs
    shellWindow = newWindow();
    shellWindow->flags = WinShell;
    Window* w = newWindow();
    std::snprintf(w->file->name, kNameMax, "%s", path.c_str());
    w->file->id = nextFileId++;
    AnchorRun anchors{};   // the line index, as loadFile gathers it
    ReadResult read = readLines(w->file->name, 0, 0, 0, &anchors);
    LineNode *first = read.first, *last = read.last;
    uint32_t count = read.lines;
    *loaded = read.status == ReadStatus::Read && count >= lines;
    if (*loaded) {
        w->file->lineEnd = read.lineEnd;
        w->file->firstLine = first;
        w->file->lastLine = last;
        w->file->lineCount = count;
        adoptAnchors(first, anchors);
    } else {
        dropAnchorRun(anchors);
        freeLineList(first);
        buildInMemory(w, lines);
    }
    w->curLine = w->file->firstLine;
    currentWindow = returnWindow = w;
    displayFlags |= DispLive | DispStatusDirty;
    nextCommand = readBoundCommand;
    return w;
}

// Puts the cursor on the line (or the last one, once the deletions have eaten into a small
// file), on row 10 of the window, in column 20.
void placeAt(Window* w, uint32_t lineNo) {
    if (lineNo > w->file->lineCount) lineNo = w->file->lineCount;
    w->curLine = lineAt(w, lineNo);
    w->lineNo = lineNo;
    w->cursorY = w->top + (lineNo > 10 ? 10 : lineNo - 1);
    w->column = 20;
    w->textIndex = 19;
    w->cursorX = w->left + 19;
    w->flags |= WinRedraw;
    idleRefresh();
}


void removeFile(const std::string& path) {
    if (path.empty()) return;
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}
}  // namespace
