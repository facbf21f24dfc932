// Editor state: screens, windows, files and lines, and the ring operations that keep them
// consistent.
//
// A screen is a ring of windows (nextInScreen/prevInScreen) tiling the editing area; screens form
// a ring (nextScreen/prevScreen) whose links point at each neighbour's representative window.
// Every window points at the record of the file it shows (FileRecord); the windows on one file
// share one record. The shell window is a screen of its own, outside the ring.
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

// Line end a text file is written with.
enum LineEnd : uint8_t { LineEndLF = 0, LineEndCRLF = 1 };

enum WindowFlag : uint32_t {
    WinRedraw = 0x01,      // redraw in full at the next refresh
    WinShell = 0x02,       // the shell window
    // Per window, not per file: a window opened on a file already shown takes the shown one's
    // flags, but the writable question clears WinReadOnly in the window it was asked in only.
    WinReadOnly = 0x04,    // the file may not be changed through this window
    WinBinary = 0x08,      // binary mode: read and shown as records; set when the window opens
    WinInsert = 0x10,      // insert mode (clear: overwrite)
    WinUndoMark = 0x40,    // carried inside undo records
};

// How far a file has been read (FileRecord::flags).
enum FileFlag : uint32_t {
    FileNotLoaded = 0x01,   // named, lines not read yet: a deferred load
    FileUnread = 0x02,      // the file is there but was not read: its text must never replace it
};

enum DisplayFlag : uint32_t {
    DispStatusDirty = 0x01,  // status line must be redrawn
    DispMsgLock = 0x02,      // the last row is owned by whoever set this
    DispLive = 0x04,         // screen output is live
    DispNoCursor = 0x08,     // the hardware cursor is not moved
    DispTextOnly = 0x10,     // window redraw keeps the attributes on screen
    DispRawKey = 0x20,       // a prompt reads keys: prefixes are not expanded
    DispCaptureKey = 0x40,   // the command reader returns key codes
    DispUndoActive = 0x80,   // an undo replays or blocking runs: no classic undo record is made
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

// The file on disk as this editor last read or wrote it, so that a save can tell
// when another program changed it meanwhile.
struct DiskStamp {
    bool known;                 // read or written here: there is something to compare with
    bool present;               // the file existed then
    int64_t size, modifiedNs;
    uint64_t device, inode;
    bool operator==(const DiskStamp&) const = default;
};

// What belongs to a file rather than to a window on it: one record per file, shared by pointer
// (Window::file) by every window that shows it, so a change made through one window is the
// file's. A new per-file field goes here, never into Window.
//
// newWindow gives a window a record of its own (no name, id 0, no lines); a split or a second
// window on an open file shares the first one's (newWindow(shared), shareFileRecord); freeWindow
// frees the record with the last window on it. The record never owns the lines or the undo
// history in the sense of freeing them: whoever drops the file's last window frees those first
// (freeLineList, discardUndo), as resets do for every file (freeAllFileLines, resetUndo).
// The shell window has a record of its own that never holds lines.
struct FileRecord {
    char name[kNameMax];       // normalised absolute path; empty for the shell window
    int32_t id;                // nextFileId when the file was opened, never reused; 0 for the shell
    LineNode* firstLine;       // the line list; null until the file is read
    LineNode* lastLine;
    uint32_t lineCount;
    int32_t changeState;       // 1 changed since saved, 2 unchanged
    uint32_t flags;            // FileFlag bits
    UndoRecord* undoRecords;   // the undo history (text/history.h): what UNDO takes back
    uint32_t undoCapacity;
    uint32_t undoCount;
    UndoRecord* redoRecords;   // and what Redo carries forward again
    uint32_t redoCapacity;
    uint32_t redoCount;
    LineEnd lineEnd;           // how the file is written back
    DiskStamp disk;
    uint32_t windows;          // windows pointing at this record
};

// A window: a view of a file, with what is its own (cursor, scroll, area, mode flags, marks).
struct Window {
    FileRecord* file;                 // never null; shared with every other window on the file
    LineNode* curLine;                // line under the cursor, in file's list
    Window* nextScreen;               // representative of the next screen
    Window* prevScreen;               // representative of the previous screen
    Window* nextInScreen;
    Window* prevInScreen;
    uint32_t textIndex;               // byte offset of the column (column - 1 a byte a column)
    uint32_t column;                  // 1-based cursor column in cells (may lie past the line's end)
    uint32_t lineNo;                  // 1-based number of curLine
    uint32_t cursorX, cursorY;        // console position of the cursor
    uint32_t left, top, right, bottom;  // text area, inclusive
    uint32_t width, height;
    uint32_t flags;                   // WindowFlag bits
    uint32_t windowCount;             // windows in this screen, equal in all of them
    SavedPlace places[7];             // [0] scratch, [1] last place, [2..6] marks 1..5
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

void computeGeometry(uint32_t cols, uint32_t rows);

// --- windows and rings ---
// A window on a new empty record (changeState 2, no name, id 0), or on `shared` when given; null
// when memory is exhausted.
Window* newWindow(FileRecord* shared = nullptr);
// w leaves its record (freed when w was its last window) and shares f.
void shareFileRecord(Window* w, FileRecord* f);
void linkWindowAfter(Window* w, Window* n);    // n into w's screen after w (caller counts)
void linkScreenAfter(Window* w, Window* n);    // n's screen into the ring after w's screen
void unlinkScreen(Window* w);                  // removes single-window screen w, frees w
void reanchorScreens(Window* w);               // w becomes its screen's representative
void redrawScreen();                           // WinRedraw on every window of the current screen
uint32_t countFileWindows(int32_t fileId);
Window* findOtherWindowOnFile(Window* w);
// After a change made through w that is not a text edit (a load, a save, an undo): the other
// windows on its file are marked for redraw, and one that never had a line yet (a split of a
// deferred load) goes to the first line. The file's fields are shared and need no copying.
void syncSiblingWindows(Window* w);
// Releases the window record, and its file record when w was the last window on it (not the
// lines or the undo history).
void freeWindow(Window* w);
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
// neighbours), every window on a live record whose window count is the windows on it, one record
// per file id. The line lists are checked on top of this by checkInvariants (text/invariants.h).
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

void resetEditorState();   // frees every window and file record (their lines first: freeAllFileLines)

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
