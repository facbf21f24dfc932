// Start-up, the command line, the main loop and shutdown.
#include "app/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/usage.h"
#include "config/configscreen.h"
#include "config/settings.h"
#include "config/tabs.h"
#include "console/highlight.h"
#include "console/keyboard.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/state.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "edit/undo.h"
#include "files/loading.h"
#include "files/names.h"
#include "files/picker.h"
#include "files/rescue.h"
#include "keys/bindings.h"
#include "keys/keymap.h"
#include "keys/macros.h"
#include "platform/dirs.h"
#include "platform/display.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "platform/input.h"
#include "platform/system.h"
#include "search/search.h"
#include "text/invariants.h"
#include "text/lineclasses.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/syntaxstate.h"
#include "text/textedit.h"
#include "tools/help.h"
#include "windows/mouse.h"
#include "windows/shell.h"

namespace {
bool firstCommandSeen = false;
int standardInput = -1;   // the copy of standard input while "-" waits to be read

void writeConsole(const char* text) { platformWriteNormal(text); }

// --- initialisation -------------------------------------------------------------------------

void initialise() {
    wireHooks();
    findHomeDir();
    findStateDirs();
    if (!platformOpenConsole()) shutdown(8);
    platformRawMode(true);
    currentWindow = shellWindow = nullptr;
    if (!buildDefaultBindings()) shutdown(2);
    nextCommand = readBoundCommand;
    displayFlags = 0;
    nextFileId = 2;
    setDefaultSettings();
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    startRows = lr;
    loadSettings();
    queryScreenSize(&lc, &lr);
    computeGeometry(lc + 1, lr + 1);
    if (!reserveConsoleBuffers()) shutdown(2);
}

// --- the command line -----------------------------------------------------------------------

// R, B, P as specified; U and C choose the display of text (UTF-8 characters, or a byte a cell in
// code page 437) whatever the locale says.
bool isOptionArgument(const char* a) {
    return a[0] == '-' && a[1] && std::strchr("RBPUCrbpuc", a[1]);
}

bool isPrefixSwitch(const char* a) {
    return a[0] == '-' && a[1] && std::strchr("RBrb", a[1]);
}

// "N" or "N:C", digits only, each 1 to 4,294,967,295.
bool parsePlace(const char* s, uint32_t* line, uint32_t* column) {
    uint64_t v[2] = {0, 0};
    int part = 0;
    const char* start = s;
    for (; *s; s++) {
        if (*s == ':' && part == 0 && s > start) {
            part = 1;
            start = s + 1;
            continue;
        }
        if (*s < '0' || *s > '9') return false;
        v[part] = v[part] * 10 + uint64_t(*s - '0');
        if (v[part] > UINT32_MAX) return false;
    }
    if (s == start || v[0] == 0 || (part == 1 && v[1] == 0)) return false;
    *line = uint32_t(v[0]);
    *column = part == 1 ? uint32_t(v[1]) : 0;
    return true;
}

// "+N" or "+N:C" before a file: where it opens.
bool isPlaceArgument(const char* a, uint32_t* line, uint32_t* column) {
    return a[0] == '+' && parsePlace(a + 1, line, column);
}

// "FILE:N" or "FILE:N:C" as compilers and grep -n print it, for a name that is not there: the
// name is cut to FILE. A name that exists is always a name.
bool splitPlaceSuffix(char* name, uint32_t* line, uint32_t* column) {
    if (!fileMissing(name)) return false;
    // The place starts after the first ':' whose rest reads as N or N:C.
    for (char* c = name + 1; (c = std::strchr(c, ':')); c++) {
        if (parsePlace(c + 1, line, column)) {
            *c = 0;
            return true;
        }
    }
    return false;
}

// Text from standard input ("-"): a window without a name, read at once (there is no file to
// read later).
Window* standardInputWindow() {
    Window* w = newWindow();
    if (!w) return nullptr;
    w->file->id = nextFileId++;
    int fd = standardInput;
    standardInput = -1;
    int result = ResultDone;
    if (fd >= 0) result = loadStandardInput(w, fileStandardInputPath(fd));
    else result = loadStandardInput(w, "");
    fileClose(fd);
    if (result == ResultNoMemory) {
        freeWindow(w);
        return nullptr;
    }
    return w;
}

// A file window already made for this name (the ring is still anchored on the shell window).
bool alreadyNamed(const char* fileName) {
    for (Window* q = shellWindow->nextScreen; q != shellWindow; q = q->nextScreen)
        if (std::strcmp(q->file->name, fileName) == 0) return true;
    return false;
}

void processCommandLine(int n, char** a) {
    shellWindow = newWindow();
    if (!shellWindow) shutdown(2);
    currentWindow = shellWindow;
    shellWindow->flags = WinShell;

    bool pick = false, prefixOn = false;
    char prefix[4] = "-x ";
    int i = 0;
    TextDisplay display = TextDisplay::Auto;
    uint32_t placeLine = 0, placeColumn = 0;   // from "+N[:C]", for the next file
    while (i < n && (isOptionArgument(a[i]) || isPlaceArgument(a[i], &placeLine, &placeColumn))) {
        if (a[i][0] == '+') {
            i++;
            continue;
        }
        for (const char* p = a[i]; *p; p++) {
            char c = char(std::toupper(static_cast<unsigned char>(*p)));
            if (c == 'P') pick = true;
            if (c == 'U') display = TextDisplay::Utf8;
            if (c == 'C') display = TextDisplay::CodePage;
            if (c == 'B' || c == 'R') {
                prefixOn = true;
                prefix[1] = c;
            }
        }
        i++;
    }
    if (i >= n) pick = true;
    setTextDisplay(display);

    std::string picked;
    int fileArgs = n - i;
    char** files = a + i;
    char* pickedArg[1];
    if (pick) {
        static char pattern[kNameMax];
        std::snprintf(pattern, sizeof pattern, "%s", i < n ? a[i] : "*.*");
        fileArgs = 0;
        if (i < n && !nameFits(a[i])) reportNameTooLong(a[i]);
        else if (pickFile(pattern)) {
            pickedArg[0] = pattern;
            files = pickedArg;
            fileArgs = 1;
        }
    }

    displayFlags |= DispStatusDirty | DispLive;
    int accepted = 0;
    LoadResult firstLoad;
    static char match[kNameMax];
    static char name[kNameMax + 4];
    for (int f = 0; f < fileArgs; f++) {
        if (!pick && isPlaceArgument(files[f], &placeLine, &placeColumn)) continue;
        if (!pick && std::strcmp(files[f], "-") == 0) {
            accepted++;
            Window* w = standardInputWindow();
            if (!w) {
                if (accepted == 1) shutdown(2);
                reportOutOfMemory();
                break;
            }
            linkScreenAfter(shellWindow->prevScreen, w);
            w->openLine = placeLine;
            w->openColumn = placeColumn;
            placeLine = placeColumn = 0;
            continue;
        }
        // A name that does not fit is refused whole: cut, it could name another file.
        if (!nameFits(files[f])) {
            reportNameTooLong(files[f]);
            continue;
        }
        uint32_t line = placeLine, column = placeColumn;
        placeLine = placeColumn = 0;
        static char spelled[kNameMax];
        std::snprintf(spelled, sizeof spelled, "%s", files[f]);
        if (!pick && !std::strpbrk(spelled, "*?") && splitPlaceSuffix(spelled, &line, &column))
            files[f] = spelled;
        for (char* m = expandWildcard(1, files[f], match); m; m = expandWildcard(0, files[f], match)) {
            if (isPrefixSwitch(m)) {
                prefixOn = true;
                prefix[1] = char(std::toupper(static_cast<unsigned char>(m[1])));
                continue;
            }
            if (!nameFits(m)) {
                reportNameTooLong(m);
                continue;
            }
            int kind = checkFileName(m);
            if (kind == NameBad) continue;
            accepted++;
            Window* w = newWindow();
            if (!w) {
                if (accepted == 1) shutdown(2);
                reportOutOfMemory();
                break;
            }
            std::snprintf(name, sizeof name, "%s%s", prefixOn ? prefix : "", m);
            setFileName(w, name);
            if (alreadyNamed(w->file->name)) {
                // Two windows on one file, each with its own copy, would save over each other.
                freeWindow(w);
                accepted--;
                continue;
            }
            linkScreenAfter(shellWindow->prevScreen, w);
            if (kind == NameReadOnly) w->flags |= WinReadOnly;
            w->file->id = nextFileId++;
            w->openLine = line;
            w->openColumn = column;
            if (accepted == 1) {
                firstLoad = loadFile(w, 1, w->flags);
                if (firstLoad.result == ResultNoMemory) shutdown(2);
            } else {
                w->file->flags |= FileNotLoaded;
            }
        }
    }
    if (accepted == 0) shutdown(1);

    // The shell window leaves the ring it anchored.
    Window* s = shellWindow;
    currentWindow = s->nextScreen;
    s->prevScreen->nextScreen = s->nextScreen;
    s->nextScreen->prevScreen = s->prevScreen;
    s->nextScreen = s->prevScreen = s->nextInScreen = s->prevInScreen = s;

    // (The shell prompt is written when the shell screen is entered: written now, it would stay
    // behind on the user's screen after the editor ends, looking like a real prompt.)
    activateWindow(shellWindow, currentWindow);
    moveToOpenPlace(currentWindow);
    drawStatusLine();
    returnWindow = currentWindow;
    idleRefresh();
    // The first file was read before the screen was up: what its load had to say comes now,
    // or else a name refused for its length.
    char notice[kNameMax + 160];
    if (firstLoad.notice != LoadNotice::None)
        showMessage(loadNoticeText(firstLoad, notice, sizeof notice));
    else if (nameTooLongNotice()[0]) showError(nameTooLongNotice());

    {
        DisplayScope macro(DispMsgLock);
        dispatch(currentWindow, LoadStartupMacro);
        dispatch(currentWindow, PlayStartupMacro);
    }

    loadStartupKeyMap();
    hideCursor();
    showCursor();
}

// --- the banner -----------------------------------------------------------------------------

// Short on purpose: the box alone takes most of the bytes of the first screen, and F1 and the
// README hold the keys.
const char* const kBanner[] = {
    "Vorla 2.6 - a keyboard-driven editor for programmers",
    "",
    "F1 for help (or the README), Alt-X then Q to quit.",
    "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Start typing; the first key already acts and clears this box.",
};

void showBanner() {
    // The 68 x 23 box, cut to the editing area of a smaller console: writes past a row's end
    // would go on at the next row and over the status line.
    uint32_t width = screenCols < 68 ? screenCols : 68;
    uint32_t height = textRows < 23 ? textRows : 23;
    uint32_t left = (screenCols - width) / 2;
    uint32_t top = (textRows - height) / 2;
    fillRect(left, top, height, width, ' ', settings.blockColour);
    drawBox(left, top, height, width, FrameDouble, settings.borderColour);
    uint32_t room = width > 5 ? width - 5 : 0;   // from column 4 to the frame
    uint32_t row = top + 2;
    for (const char* line : kBanner) {
        if (row + 1 >= top + height) break;
        uint32_t n = uint32_t(std::strlen(line));
        putChars(left + 4, row++, line, n < room ? n : room, settings.blockColour);
    }
}
}  // namespace

// --- the program ----------------------------------------------------------------------------

void startEditor(int argc, char** argv) {
    firstCommandSeen = false;
    // Standard input is read before the console opens: the terminal then takes its place.
    for (int k = 1; k < argc && standardInput < 0; k++)
        if (std::strcmp(argv[k], "-") == 0) standardInput = fileTakeStandardInput();
    writeConsole("\r\n");
    initialise();
    processCommandLine(argc - 1, argv + 1);
    showBanner();
}

void runMainLoop() {
    for (;;) {
        // An ending signal stops a playing macro; the end itself comes here (or at a key read).
        platformActOnEnd();
        uint32_t code = nextCommand();
        if (!firstCommandSeen) {
            firstCommandSeen = true;
            currentWindow->flags |= WinRedraw;
        }
        if (dispatch(currentWindow, code) == ResultQuit) break;
    }
    shutdown(0);
}

void vorlaMain(int argc, char** argv) {
    // --help and --version answer on standard output and leave the terminal alone.
    std::string info = commandLineInfo(argc, argv);
    if (!info.empty()) {
        std::fwrite(info.data(), 1, info.size(), stdout);
        std::fflush(stdout);
        platformExit(0);
    }
    startEditor(argc, argv);
    runMainLoop();
}

void shutdown(int code) {
    platformLeaveScreen();
    writeConsole("\r\n");
    if (code == 1) writeConsole("No valid files specified, aborted");
    if (code == 2) {
        beep();
        writeConsole("\r\n*** Not Enough Memory ***");
    }
    if (code == 8) writeConsole("\r\nError: Vorla initialazation failed");
    writeConsole("\r\n");
    platformRawMode(false);
    if (startRows == 24 && lastRow != 24) setScreenRows(25);
    platformExit(code);
}

void wireHooks() {
    setEndingHook([](int signal) { rescueChangedFiles(signal, false); });
    setCrashHook([](int signal) { rescueChangedFiles(signal, true); });
    setDispatchFrame(dispatchFrame);
    setIdleStep(idleStep);
    if (!registerCommands() && kCheckedBuild) checkFailed("a broken command table");
    keyboardCommand = readBoundCommand;
    setFieldKey(FieldKey{SaveConfig, saveConfig});
}

void resetEditor() {
    // The histories, the paste buffer and the marked line go first: they hold lines of the
    // store that the windows and the store's reset release.
    resetUndo();
    resetBlocks();
    freeAllFileLines();
    resetEditorState();
    resetLineStore();
    resetLineIndex();
    resetTextEdit();
    resetInvariants();
    resetSyntaxState();
    resetLineClasses();
    resetDispatcher();
    resetBindings();
    resetMacros();
    resetKeyMap();
    resetSearch();
    resetMovement();
    resetLoading();
    resetNames();
    resetPicker();
    resetLayout();
    resetShell();
    resetRender();
    resetPrompt();
    resetScreen();
    resetHighlight();
    resetMouse();
    resetKeyboard();
    resetSettings();
    resetConfigScreen();
    resetTabs();
    resetHelp();
    resetHeadless();
    resetInput();
    resetSystem();
    resetDisplay();
    resetUtf8();
    memFailNever();
    resetFileAccess();
    firstCommandSeen = false;
    wireHooks();
}
