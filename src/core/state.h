// Editor state: screens, windows, files and lines, and the ring operations that keep them
// consistent.
//
// A screen is a ring of windows (nextInScreen/prevInScreen) tiling the editing area; screens form
// a ring (nextScreen/prevScreen) whose links point at each neighbour's representative window.
// There is no file record: the file-level fields live in every window on the file and
// syncSiblingWindows keeps them equal. The shell window is a screen of its own, outside the ring.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kNameMax = 4096;   // bytes of every file name buffer (PATH_MAX)

struct LineNode;   // one line of text (text/linestore.h): the records here only point at lines

struct SavedPlace {
    uint32_t column, lineNo, cursorX, cursorY, textIndex;   // set when lineNo != 0
};

struct UndoRecord;

// Line end a text file is written with (file-level, like lineCount).
enum LineEnd : uint8_t { LineEndLF = 0, LineEndCRLF = 1 };

enum WindowFlag : uint32_t {
    WinRedraw = 0x01,      // redraw in full at the next refresh
    WinShell = 0x02,       // the shell window
    WinReadOnly = 0x04,    // the file may not be changed
    WinBinary = 0x08,      // binary mode
    WinInsert = 0x10,      // insert mode (clear: overwrite)
    WinNotLoaded = 0x20,   // named, lines not read yet
    WinUndoMark = 0x40,    // carried inside undo records
    WinUnread = 0x80,      // the file is there but was not read: its text must never replace it
};

enum DisplayFlag : uint32_t {
    DispStatusDirty = 0x01,  // status line must be redrawn
    DispMsgLock = 0x02,      // the last row is owned by whoever set this
    DispLive = 0x04,         // screen output is live
    DispNoCursor = 0x08,     // the hardware cursor is not moved
    DispTextOnly = 0x10,     // window redraw keeps the attributes on screen
    DispRawKey = 0x20,       // a prompt reads keys: prefixes are not expanded
    DispCaptureKey = 0x40,   // the command reader returns key codes
    DispUndoActive = 0x80,   // nothing is recorded for undo
};

// A screen's layout as its windows last made it, kept across resizes (console/layout.h): every
// resize lays the screen out from it, so shares stay proportional however often the terminal
// changes size, and a window moved out of a screen too small for it comes back when it grows.
struct LayoutMemory {
    uint32_t group;                      // the layout it belongs to; 0 before the first resize
    uint32_t members, order;             // windows in that layout, this one's place in its ring
    uint32_t cols, rows;                 // the editing area the layout was made for
    uint32_t left, top, right, bottom;   // this window's area in it
    uint32_t placed[4];                  // its edges as the last resize left them
    bool displaced;                      // in a screen of its own until its layout fits again
};

// The file on disk as this editor last read or wrote it (file-level), so that a save can tell
// when another program changed it meanwhile.
struct DiskStamp {
    bool known;                 // read or written here: there is something to compare with
    bool present;               // the file existed then
    int64_t size, modifiedNs;
    uint64_t device, inode;
    bool operator==(const DiskStamp&) const = default;
};

struct Window {
    char fileName[kNameMax];          // normalised absolute path; empty in the shell window
    int32_t fileId;                   // equal in all windows on one file; 0 in the shell window
    LineNode* curLine;                // line under the cursor
    LineNode* firstLine;              // file-level
    LineNode* lastLine;               // file-level
    Window* nextScreen;               // representative of the next screen
    Window* prevScreen;               // representative of the previous screen
    Window* nextInScreen;
    Window* prevInScreen;
    uint32_t textIndex;               // byte offset of the column (column - 1 a byte a column)
    uint32_t column;                  // 1-based cursor column in cells (may lie past the line's end)
    uint32_t lineNo;                  // 1-based number of curLine
    uint32_t lineCount;               // file-level
    uint32_t cursorX, cursorY;        // console position of the cursor
    int32_t changeState;              // 1 changed since saved, 2 unchanged (file-level)
    uint32_t left, top, right, bottom;  // text area, inclusive
    uint32_t width, height;
    uint32_t flags;                   // WindowFlag bits
    uint32_t windowCount;             // windows in this screen, equal in all of them
    SavedPlace places[7];             // [0] scratch, [1] last place, [2..6] marks 1..5
    UndoRecord* undoRecords;          // file-level undo history
    uint32_t undoCapacity;
    uint32_t undoCount;
    LineEnd lineEnd;                  // file-level: how the file is written back
    DiskStamp disk;                   // file-level
    LayoutMemory layout;              // where it lies in its screen's remembered layout
};

// --- global editor state ---
extern Window* currentWindow;   // receives the next command
extern Window* shellWindow;     // created first at start-up
extern Window* returnWindow;    // where leaving the shell screen goes
extern int32_t nextFileId;      // 2 at start-up; never reused
extern uint32_t displayFlags;   // DisplayFlag bits
extern uint32_t (*nextCommand)();  // the bound-key reader, or the macro player
// The bound-key reader (keys/ registers it): while nextCommand is it, commands come from the
// keyboard, and a held key's move may be dropped.
extern uint32_t (*keyboardCommand)();
extern char homeDir[kNameMax];  // directory of settings, key maps and macros

// --- console geometry (computeGeometry) ---
extern uint32_t lastCol, lastRow, screenCols, textRows;
extern uint32_t minSplitWidth, minSplitHeight;
extern uint32_t startRows;      // lastRow as found at start-up
extern uint32_t saveBytes;      // max(25, rows) * cols * 2

// The shell screen buffer (cells of character, attribute), at least 8000 bytes and saveBytes.
extern uint8_t* shellScreen;
extern uint32_t shellScreenBytes;

void computeGeometry(uint32_t cols, uint32_t rows);
// Allocates or grows the shell screen buffer to saveBytes, new cells blank; false when out of memory.
bool reserveShellScreen();

// --- windows and rings ---
Window* newWindow();                           // null when memory is exhausted
void linkWindowAfter(Window* w, Window* n);    // n into w's screen after w (caller counts)
void linkScreenAfter(Window* w, Window* n);    // n's screen into the ring after w's screen
void unlinkScreen(Window* w);                  // removes single-window screen w, frees w
void reanchorScreens(Window* w);               // w becomes its screen's representative
void redrawScreen();                           // WinRedraw on every window of the current screen
uint32_t countFileWindows(int32_t fileId);
Window* findOtherWindowOnFile(Window* w);
// Copies w's file-level fields that are not the lines (change state, line end, disk stamp, undo
// history, a finished deferred load) to every other window on its file and marks them for redraw. The
// text-edit API (text/textedit.h) keeps the lines, line counts and cursors of all of them.
void syncSiblingWindows(Window* w);
void freeWindow(Window* w);                    // releases the record (not its lines)
// True when q is the first window on its file met walking from `from` as forEachFileWindow
// does: a file shown in several windows is handled once, at that window.
bool firstWindowOfFile(Window* from, const Window* q);

bool inSameScreen(const Window* a, const Window* b);

// Calls f(window) for every window of every file screen: the screens from `from`'s nextScreen
// round to `from`'s own screen, each from its representative along nextInScreen, at most 2000
// screens. f must not unlink windows.
template <class F> void forEachFileWindow(Window* from, F f);

// First broken invariant of the records, or an empty string when all hold: both rings, window
// counts, every window inside the editing area with its cursor inside it, the windows of each
// screen tiling the editing area (no overlap, no gap, one separator column or row between
// neighbours), file-level fields equal among siblings. The line lists are checked on top of this
// by checkInvariants (text/invariants.h).
std::string checkWindowInvariants();
// Every file window once, screens from the current one (or the return window) round the ring;
// safe on rings a test left broken. For resets, not for commands.
std::vector<Window*> allFileWindows();

// The checked build (make check: VORLA_CHECKED): a broken invariant or a misuse of shared state
// found while the editor runs is reported here. The test fixture installs a hook that fails the
// test; without one the program says what broke on stderr and aborts. Other builds never report.
#ifdef VORLA_CHECKED
constexpr bool kCheckedBuild = true;
#else
constexpr bool kCheckedBuild = false;
#endif
void setCheckFailureHook(void (*hook)(const char* what));
void checkFailed(const char* what);

// Display flags a routine sets or clears for as long as it runs: when the scope ends, the bits it
// named are back as its caller had them, so a nested prompt leaves its caller's lock on.
struct DisplayScope {
    explicit DisplayScope(uint32_t set, uint32_t clear = 0);
    ~DisplayScope() { end(); }
    void end();   // gives the bits back now, before the scope ends
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    uint32_t touched_, saved_;
};

void resetEditorState();   // frees every window record (their lines first: freeAllFileLines)

// --- template body ---
template <class F> void forEachFileWindow(Window* from, F f) {
    if (!from || (from->flags & WinShell)) return;
    if (from->windowCount == 1 && from->nextScreen == from) {   // the one window there is
        f(from);
        return;
    }
    Window* screen = from->nextScreen;
    for (int visited = 0; visited < 2000; visited++) {
        bool last = inSameScreen(screen, from);
        Window* nextRep = screen->nextScreen;
        Window* q = screen;
        for (uint32_t i = 0, n = screen->windowCount; i < n; i++) {
            Window* following = q->nextInScreen;
            f(q);
            q = following;
        }
        if (last) break;
        screen = nextRep;
    }
}
