// .editorconfig through the editorconfig C library.
#include "platform/editorconfig.h"

#include <editorconfig/editorconfig.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The library opens every .editorconfig on the way up and reads it through: one that is not a
// regular file (a FIFO would wait for a writer, a device may never end) must keep it from
// starting at all.
bool onlyRegularFilesOnTheWay(const char* path) {
    std::string dir = path;
    for (;;) {
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos) return true;
        dir.resize(slash);
        struct stat st;
        std::string name = dir + "/.editorconfig";
        if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
        if (dir.empty()) return true;
    }
}

StyleSays yesNo(const char* value, const char* yes, const char* no) {
    if (std::strcmp(value, yes) == 0) return StyleSays::Yes;
    if (std::strcmp(value, no) == 0) return StyleSays::No;
    return StyleSays::Unset;
}

// A width of 1 to 255 cells; 0 for anything else.
uint8_t widthOf(const char* value) {
    if (*value < '1' || *value > '9') return 0;
    char* end;
    long n = std::strtol(value, &end, 10);
    return *end == 0 && n >= 1 && n <= 255 ? uint8_t(n) : 0;
}

// Frees the library's handle on every way out.
struct Handle {
    editorconfig_handle h = editorconfig_handle_init();
    ~Handle() {
        if (h) editorconfig_handle_destroy(h);
    }
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};
}  // namespace

FileStyle editorStyleOf(const char* path) {
    FileStyle style{};
    if (!path || path[0] != '/' || !onlyRegularFilesOnTheWay(path)) return style;
    Handle handle;
    if (!handle.h || editorconfig_parse(path, handle.h) != 0) return style;
    uint8_t indentSize = 0;
    for (int i = 0, n = editorconfig_handle_get_name_value_count(handle.h); i < n; i++) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.h, i, &name, &value);
        if (!name || !value) continue;
        if (std::strcmp(name, "indent_style") == 0) style.indentTabs = yesNo(value, "tab", "space");
        else if (std::strcmp(name, "tab_width") == 0) style.tabWidth = widthOf(value);
        else if (std::strcmp(name, "indent_size") == 0) indentSize = widthOf(value);
        else if (std::strcmp(name, "trim_trailing_whitespace") == 0)
            style.trimTrailing = yesNo(value, "true", "false");
        else if (std::strcmp(name, "end_of_line") == 0) style.crlf = yesNo(value, "crlf", "lf");
    }
    if (!style.tabWidth) style.tabWidth = indentSize;   // indent_size stands for it when alone
    return style;
}

#if defined(__SANITIZE_ADDRESS__)
// The library leaves what it had taken in behind when a malformed line follows it (the answer is
// dropped then): a few hundred bytes per such file opened, its own and not the editor's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libeditorconfig.so\n"; }
#endif
