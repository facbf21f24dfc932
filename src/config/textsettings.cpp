// The text settings file and its table.
#include "config/textsettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/prompt.h"
#include "core/memory.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dirs.h"
#include "platform/fileio.h"

namespace {
// The order of the rows is the order in which missing settings are added to a file. Each value
// pointer must match its kind: an OnOff row is read and written as one uint8_t, a Number row as a
// uint32_t.
const TextSetting kTable[] = {
    {"syntax_colours", TextSettingKind::OnOff, &moreSettings.syntaxColours, nullptr, 0, 1,
     "Source files shown in colours by their syntax (C and C++, shell, make files,\n"
     "Python, diffs and patches): on or off. Ctl-T H switches them for the session."},
    {"mouse", TextSettingKind::OnOff, &moreSettings.mouse, nullptr, 0, 1,
     "The mouse: a click places the cursor, the wheel scrolls, a drag marks a block: on\n"
     "or off (off leaves the mouse to the terminal's own selection)."},
    {"clipboard", TextSettingKind::OnOff, &moreSettings.clipboard, nullptr, 0, 1,
     "A block copied or cut also goes to the terminal's clipboard (OSC 52): on or off."},
};
constexpr size_t kTableRows = sizeof kTable / sizeof kTable[0];

constexpr size_t kMostBytes = 1 << 20;   // of a file read; a longer one is read that far

constexpr const char* kHeader =
    "# Vorla's settings beyond those of vorla.cnf (which the configuration screen edits).\n"
    "# One setting a line, name = value; a line starting with # is a comment. A line the\n"
    "# editor does not understand is left alone and changes nothing.\n";

// Shortens the view without copying, so the result lives only as long as the text it points into.
// Dropping '\r' at the end lets lines ending in CR LF parse like the others.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The name and the value of a `name = value` line; false for a comment, a blank line, or a line
// of another form.
bool splitLine(std::string_view line, std::string_view* name, std::string_view* value) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') return false;
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" gives "a" and
    // "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    *name = trimmed(line.substr(0, eq));
    *value = trimmed(line.substr(eq + 1));
    return !name->empty();
}

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Names are compared with their case, unlike values: "Mouse = off" finds no row, while "mouse =
// OFF" works.
const TextSetting* rowNamed(const TextSetting* table, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; i++)
        if (name == table[i].name) return &table[i];
    return nullptr;
}

// The value into the setting; false (and the setting as it was) when it has the wrong form.
bool parseValue(const TextSetting& s, std::string_view v) {
    switch (s.kind) {
    case TextSettingKind::OnOff: {
        // Stays -1 when no word matches, which keeps a bad value from reaching the setting.
        int on = -1;
        for (const char* word : {"on", "yes", "true", "1"})
            if (equalNoCase(v, word)) on = 1;
        for (const char* word : {"off", "no", "false", "0"})
            if (equalNoCase(v, word)) on = 0;
        if (on < 0) return false;
        *static_cast<uint8_t*>(s.value) = uint8_t(on);
        return true;
    }
    case TextSettingKind::Number: {
        // Ten digits hold the largest uint32_t, 4294967295, and at most 9999999999 builds up in n,
        // far below the 64-bit limit. Leading zeros count towards the ten.
        if (v.empty() || v.size() > 10) return false;
        uint64_t n = 0;
        for (char c : v) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + uint64_t(c - '0');
        }
        // Tested on the 64-bit number, before the cast: 4294967297 would otherwise be cut to 1 and
        // pass as in range.
        if (n < s.low || n > s.high) return false;
        *static_cast<uint32_t*>(s.value) = uint32_t(n);
        return true;
    }
    case TextSettingKind::Choice:
        for (uint32_t i = 0; s.choices && s.choices[i]; i++) {
            if (!equalNoCase(v, s.choices[i])) continue;
            *static_cast<uint8_t*>(s.value) = uint8_t(i);
            return true;
        }
        return false;
    }
    return false;
}

// The setting's value as the file writes it.
void formatValue(const TextSetting& s, char* out, size_t size) {
    switch (s.kind) {
    case TextSettingKind::OnOff:
        std::snprintf(out, size, "%s", *static_cast<const uint8_t*>(s.value) ? "on" : "off");
        return;
    case TextSettingKind::Number:
        std::snprintf(out, size, "%u", *static_cast<const uint32_t*>(s.value));
        return;
    case TextSettingKind::Choice: {
        uint8_t i = *static_cast<const uint8_t*>(s.value);
        uint32_t n = 0;
        while (s.choices && s.choices[n]) n++;
        // The bound keeps a stored index beyond the last word from reading past the list.
        std::snprintf(out, size, "%s", i < n ? s.choices[i] : "");
        return;
    }
    }
}

// Text built through the allocation seam.
struct Text {
    // Nothing here frees the block: writeTextSettings either hands it to its caller or frees it.
    char* p = nullptr;
    size_t n = 0, cap = 0;
    // Once set, every later add does nothing, so the builder can run to its end and test for
    // failure once.
    bool failed = false;
    void add(std::string_view s) {
        if (failed || s.empty()) return;
        if (n + s.size() > cap) {
            // Capacity doubles from 256 until the new bytes fit: 700 bytes added to an empty text
            // take 1024.
            size_t grown = cap ? cap : 256;
            while (grown < n + s.size()) grown *= 2;
            // Held in q first, so that a failure does not lose the old block, which p must still
            // name to be freed.
            char* q = static_cast<char*>(memRealloc(p, grown));
            if (!q) {
                failed = true;
                return;
            }
            p = q;
            cap = grown;
        }
        std::memcpy(p + n, s.data(), s.size());
        n += s.size();
    }
    void addSetting(const TextSetting& s) {
        char value[64];
        formatValue(s, value, sizeof value);
        add(s.name);
        add(" = ");
        add(value);
        add("\n");
    }
};

// Calls f(line) for every line of the text, without its end.
template <class F> void eachLine(const char* text, size_t n, F f) {
    for (size_t at = 0; at < n;) {
        const void* nl = std::memchr(text + at, '\n', n - at);
        size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : n;
        f(std::string_view(text + at, end - at));
        // Steps over the newline, so "a\n" gives one line and not an empty second one, and a last
        // line without a newline is still passed on.
        at = end + 1;
    }
}
}  // namespace

// Lines are applied one by one as they are read: a bad line does not undo the good ones, and of
// two lines for one setting the later wins.
uint32_t readTextSettings(const char* text, size_t n, const TextSetting* table, size_t count) {
    uint32_t bad = 0;
    eachLine(text, n, [&](std::string_view line) {
        std::string_view name, value;
        if (!splitLine(line, &name, &value)) {
            line = trimmed(line);
            // splitLine also refuses comments and blank lines, so the line is looked at again to
            // count only the malformed ones.
            if (!line.empty() && line.front() != '#') bad++;
            return;
        }
        const TextSetting* s = rowNamed(table, count, name);
        if (!s || !parseValue(*s, value)) bad++;
    });
    return bad;
}

// Goes through the old text once, replacing the lines of known settings where they stand, then
// appends the rows that were not met. The text is built whole before the out parameters are
// touched, so on failure they keep what the caller put there.
bool writeTextSettings(const char* text, size_t n, const TextSetting* table, size_t count,
                       char** out, size_t* outBytes) {
    Text t;
    bool written[64] = {};
    if (n == 0) t.add(kHeader);
    eachLine(text, n, [&](std::string_view line) {
        std::string_view name, value;
        // Only the name has to be known. With the mouse setting on, "mouse = maybe" is rewritten
        // as "mouse = on", although reading refused that value.
        const TextSetting* s = splitLine(line, &name, &value) ? rowNamed(table, count, name) : nullptr;
        size_t row = s ? size_t(s - table) : 0;
        // Rewriting just one of several lines for a setting could leave an older value further
        // down to win at the next load. The limit of 64 is the size of written.
        if (s && row < 64) {   // every line of it: the last one read is the one that counts
            t.addSetting(*s);
            written[row] = true;
        } else {
            // The line goes back untrimmed, so its indentation and any '\r' survive; a last line
            // that lacked a newline gains one.
            t.add(line);
            t.add("\n");
        }
    });
    for (size_t i = 0; i < count && i < 64; i++) {
        if (written[i]) continue;
        t.add("\n");
        eachLine(table[i].comment, std::strlen(table[i].comment), [&](std::string_view c) {
            t.add("# ");
            t.add(c);
            t.add("\n");
        });
        t.addSetting(table[i]);
    }
    if (t.failed) {
        memFree(t.p);
        return false;
    }
    *out = t.p;
    *outBytes = t.n;
    return true;
}

const char* textSettingsPath() {
    // One buffer serves every call, so the pointer stays valid but its text is built again from
    // homeDir each time.
    static char path[kNameMax + 16];
    std::snprintf(path, sizeof path, "%s/vorla.conf", homeDir);
    return path;
}

namespace {
// The file's text in a block of memAlloc (null with *n 0 when there is no file); false when there
// is one that cannot be had: memory ran out (ENOMEM), or it is longer than any such file
// (EFBIG, read no further).
bool readWhole(const char* path, char** text, size_t* n, int* error) {
    *text = nullptr;
    *n = 0;
    int fd = fileOpenRead(path);
    if (fd < 0) return true;
    // Anything but a regular file gets size -1, which passes both branches below and leaves the
    // text null, as for an empty file.
    long long size = fileIsRegular(fd) ? fileSizeOf(fd) : -1;
    bool ok = true;
    if (size > 0 && size_t(size) > kMostBytes) {
        *error = EFBIG;
        ok = false;
    } else if (size > 0) {
        *text = static_cast<char*>(memAlloc(size_t(size)));
        long got = *text ? fileReadBytes(fd, *text, size_t(size)) : -1;
        if (!*text) *error = ENOMEM;
        ok = *text != nullptr;
        *n = got > 0 ? size_t(got) : 0;
    }
    fileClose(fd);
    return ok;
}
}  // namespace

bool loadTextSettings() {
    if (!homeDir[0]) return false;
    char* text;
    size_t n;
    int error = 0;
    // The result and the error are not needed here: text is null both when there is no file and
    // when it was refused, and either way the settings stay as they are.
    readWhole(textSettingsPath(), &text, &n, &error);
    if (!text) return false;
    readTextSettings(text, n, kTable, kTableRows);
    memFree(text);
    return true;
}

// Reads the file afresh at each save, so lines of the user's own added since the load are kept;
// the table's settings get the values in memory.
bool saveTextSettings() {
    const char* path = textSettingsPath();
    SafeWriter sw;
    char* old = nullptr;
    size_t oldBytes = 0;
    char* text = nullptr;
    size_t n = 0;
    bool ok = false;
    // Cleared so that a failure of makeHomeDir that sets no errno is reported as EACCES and not as
    // some earlier error.
    errno = 0;
    if (!homeDir[0]) {
        sw.error = ENOENT;
    } else if (!makeHomeDir()) {
        sw.error = errno ? errno : EACCES;
    } else if (!readWhole(path, &old, &oldBytes, &sw.error)) {
        // (the file is kept as it is)
    } else if (!writeTextSettings(old, oldBytes, kTable, kTableRows, &text, &n)) {
        sw.error = ENOMEM;
    } else {
        // Reached only when every step before it worked; the other branches leave ok false and a
        // reason in sw.error for the message below.
        ok = safeWriteFile(sw, path, text, n, false);
    }
    memFree(old);
    memFree(text);
    if (ok) return true;
    char message[kNameMax + 160];
    // saveSettings returns this function's result without a message of its own, so the failure has
    // to be shown here.
    showError(nameMessage(message, sizeof message, "Cannot write %s: %s", path, safeWriteReason(sw)));
    return false;
}
