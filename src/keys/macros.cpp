// Keyboard macros.
#include "keys/macros.h"

#include <cstdio>
#include <cstring>

#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "core/state.h"
#include "files/names.h"
#include "files/picker.h"
#include "keys/bindings.h"
#include "keys/keymap.h"
#include "keys/wordfile.h"
#include "platform/fileio.h"
#include "platform/system.h"

namespace {
struct MacroBuffer {
    uint32_t* codes = nullptr;   // null: not defined
    uint32_t length = 0, capacity = 0;
};

MacroBuffer buffers[kMacroBuffers + 1];   // [0] is not used
uint32_t recordingBuffer = 0;             // 0 while not recording
uint32_t playingBuffer = 0;               // 0 while not playing
uint32_t playPosition = 0;                // index of the next code to play
int nesting = 0;                          // macro file commands in progress
char macroPath[kNameMax];                 // the macro file to open

// Counts a macro file command for as long as it runs, even when a test's end of script unwinds it.
struct Nested {
    Nested() { nesting++; }
    ~Nested() { nesting--; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
};

void say(const char* format, uint32_t a, uint32_t b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    showMessage(text);
}

void release(MacroBuffer& b) {
    memFree(b.codes);
    b = MacroBuffer{};
}

void setRecording(uint32_t buffer) {
    recordingBuffer = buffer;
    setRecordingIndicator(buffer);
    displayFlags |= DispStatusDirty;   // the indicator comes or goes with the status line
}

void stopPlaying() {
    playingBuffer = 0;
    playPosition = 0;
    nextCommand = readBoundCommand;
}

bool isPlay(uint32_t c) { return (c >= Play1 && c <= Play5) || c == PlayStartupMacro; }
bool isRecToggle(uint32_t c) { return c >= RecToggle1 && c <= RecToggle5; }
bool isMacroFile(uint32_t c) { return c == LoadMacro || c == SaveMacro || c == LoadStartupMacro; }
bool isKeyMapFile(uint32_t c) { return c == LoadKeyMap || c == SaveKeyMap; }

void play(uint32_t n) {
    if (playingBuffer) {
        say("Macro #%d already playing.", playingBuffer);
    } else if (!buffers[n].codes) {
        say("Macro #%d not defined.", n);
    } else if (n == recordingBuffer) {
        showMessage("Cannot play macro that is recording.");
    } else {
        say("Playing macro #%d.", n);
        playingBuffer = n;
        playPosition = 0;
        nextCommand = playMacro;
    }
}

uint32_t recToggle(uint32_t n) {
    if (recordingBuffer == n) {
        setRecording(0);
        say("Stop recording macro #%d.", n);
        return NullCmd;
    }
    if (recordingBuffer) {
        say("Cannot record macro #%d while recording macro #%d.", n, recordingBuffer);
        return NullCmd;
    }
    if (n == playingBuffer) {
        // Recording over it would free the codes being played.
        say("Macro #%d already playing.", n);
        return NullCmd;
    }
    release(buffers[n]);
    auto* codes = static_cast<uint32_t*>(memAlloc(kMacroGrowth * sizeof(uint32_t)));
    if (!codes) return RecordFailed;
    buffers[n] = MacroBuffer{codes, 0, kMacroGrowth};
    setRecording(n);
    say("Start recording macro #%d.", n);
    return NullCmd;
}

// The buffer asked for at the load or save prompt: 1 to 5, or 0 when the user gave up.
uint32_t askBuffer(const char* prompt) {
    for (;;) {
        showMessage(prompt);
        setCursor(uint32_t(std::strlen(prompt)), lastRow);
        uint32_t c = nextCommand();
        if (c == Abort) return 0;
        if (c >= '1' && c <= '5') return c - '0';   // a pasted digit keeps its mark: no answer
    }
}

void saveMacroFile(uint32_t n, const char* path) {
    char expanded[kNameMax];
    WordWriter out;
    bool ok = beginWords(out, expandUserHome(path, expanded));
    const MacroBuffer& b = buffers[n];
    for (uint32_t i = 0; ok && i < b.length; i++) ok = putWord(out, b.codes[i]);
    ok = commitWords(out) && ok;
    if (ok) showMessage("Macro saved.");
    else showError("writing macro.");
}

// LoadMacro, SaveMacro and the start-up load.
uint32_t macroFileCommand(uint32_t c) {
    uint32_t n = 6;
    if (c != LoadStartupMacro) {
        n = askBuffer(c == LoadMacro ? "Load macro: Which macro buffer? (1-5): "
                                     : "Save macro: Which macro buffer? (1-5): ");
        if (!n) {
            showAborted();
            return Abort;
        }
    }
    if (n == recordingBuffer) {
        say("Cannot load/save macro #%d while recording macro #%d.", n, recordingBuffer);
        return NullCmd;
    }
    bool load = c != SaveMacro;
    if (load && n == playingBuffer) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Macro aborted: Cannot load macro #%u while playing macro #%u.", n,
                      playingBuffer);
        showError(text);
        stopPlaying();
        return NullCmd;
    }
    if (!load && !buffers[n].codes) {
        say("Macro #%d not defined.", n);
        return NullCmd;
    }
    if (c == LoadStartupMacro) {
        // Never from the current directory: a directory one edits in must not run a macro.
        if (!settings.macroFile[0] || !configPath(macroPath, settings.macroFile)) return NullCmd;
    } else {
        uint32_t options;
        if (promptFileName(macroPath, 0, &options) == Abort) return Abort;   // it said so
    }
    if (load) {
        int fd = openWithChecks(macroPath, false);
        if (fd >= 0) loadMacroFile(n, fd);
    } else if (checkBeforeOpen(macroPath, true)) {
        saveMacroFile(n, macroPath);
    }
    return NullCmd;
}

// Carries out a macro command; `record` while the reader hands it in (the files are recorded
// first, Play and RecToggle never). Other codes are recorded and answered as they are.
uint32_t carryOut(uint32_t c, bool record) {
    if (recordingBuffer) drawRecordingIndicator();
    if (isPlay(c)) {
        play(c == PlayStartupMacro ? 6 : c - Play1 + 1);
        return NullCmd;
    }
    if (isRecToggle(c)) return recToggle(c - RecToggle1 + 1);
    if (isMacroFile(c) || isKeyMapFile(c)) {
        if (nesting >= kMacroNesting) {
            showError("Macro commands nested too deeply.");
            return NullCmd;
        }
        // A code that cannot be recorded is not carried out either, so the macro holds what
        // was done; the reader's answer says memory ran out.
        if (record && recordingBuffer && recordCode(c) == RecordFailed) return RecordFailed;
        Nested nested;
        return isMacroFile(c) ? macroFileCommand(c) : keyMapFileCommand(c);
    }
    if (record && recordingBuffer && recordCode(c) == RecordFailed) return RecordFailed;
    return c;
}
}  // namespace

uint32_t macroGroup(uint32_t code) { return carryOut(code, true); }

int macroCommand(uint32_t code) {
    return carryOut(code, false) == RecordFailed ? ResultNoMemory : ResultDone;
}

uint32_t recordCode(uint32_t code) {
    MacroBuffer& b = buffers[recordingBuffer];
    if (!recordingBuffer || !b.codes) return RecordFailed;
    if (b.length == b.capacity) {
        uint32_t grown = b.capacity + kMacroGrowth;
        void* p = grown > b.capacity ? memRealloc(b.codes, size_t(grown) * sizeof(uint32_t)) : nullptr;
        if (!p) {
            // The recording stops where it is: what was recorded so far stays the macro.
            setRecording(0);
            return RecordFailed;
        }
        b.codes = static_cast<uint32_t*>(p);
        b.capacity = grown;
    }
    b.codes[b.length++] = code;
    return code;
}

uint32_t playMacro() {
    const MacroBuffer& b = buffers[playingBuffer];
    // An ending signal stops a long playback; the key read next ends the editor.
    if (playingBuffer && playPosition < b.length && !platformEndRequested()) {
        uint32_t c = b.codes[playPosition++];
        // The playback goes on when the recording of it cannot: that recording stops, said so.
        if (recordingBuffer && recordCode(c) == RecordFailed) reportOutOfMemory();
        return c;
    }
    uint32_t finished = playingBuffer;
    stopPlaying();
    say("Finished playing macro #%d.", finished);
    return readBoundCommand();
}

bool macroRecording() { return recordingBuffer != 0; }
bool macroPlaying() { return playingBuffer != 0; }

void loadMacroFile(uint32_t n, int fd) {
    long long size = fileSizeOf(fd);
    if (size == 0) {
        fileClose(fd);
        return;
    }
    if (size < 0) {
        fileClose(fd);
        showError("reading macro.");
        return;
    }
    // The new codes are read aside: the buffer changes only when the whole file was read.
    uint64_t count = uint64_t(size) / 4;
    uint32_t* codes = nullptr;
    if (count <= UINT32_MAX) codes = static_cast<uint32_t*>(memAlloc((size_t(size) + 3) / 4 * 4));
    if (!codes) {
        fileClose(fd);
        showError("no memory for macro.");
        return;
    }
    long got = fileReadBytes(fd, codes, size_t(size));
    fileClose(fd);
    if (got != size) {
        memFree(codes);
        showError("reading macro.");
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(codes);
    for (uint64_t i = 0; i < count; i++) codes[i] = wordAt(bytes + 4 * i);
    release(buffers[n]);
    buffers[n] = MacroBuffer{codes, uint32_t(count), uint32_t(count)};
    showMessage("Macro loaded.");
}

const uint32_t* macroCodes(uint32_t buffer, uint32_t* length) {
    if (buffer < 1 || buffer > kMacroBuffers) {
        *length = 0;
        return nullptr;
    }
    *length = buffers[buffer].length;
    return buffers[buffer].codes;
}

void resetMacros() {
    for (MacroBuffer& b : buffers) release(b);
    if (playingBuffer && nextCommand == playMacro) nextCommand = readBoundCommand;
    recordingBuffer = playingBuffer = playPosition = 0;
    nesting = 0;
    macroPath[0] = 0;
}
