// Tab widths by file extension, from the "Tabs" setting.
#include "config/tabs.h"

#include <cctype>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"   // kNameMax

namespace {
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// True when the setting holds the lower-cased key at `at` (the key's bytes compared exactly).
bool keyAt(const char* setting, size_t settingLength, size_t at, const char* key,
           size_t keyLength) {
    if (keyLength > settingLength - at) return false;
    for (size_t i = 0; i < keyLength; i++)
        if (setting[at + i] != lower(key[i])) return false;
    return true;
}

// The width for the key in the setting (its `length` bytes): the digits after the key's first
// occurrence, 8 when there is none.
uint32_t searchWidth(const char* key, size_t keyLength, const char* setting, size_t length) {
    size_t at = 0;
    while (at < length && !keyAt(setting, length, at, key, keyLength)) at++;
    if (at >= length) return 8;

    while (at < length && !std::isdigit(static_cast<unsigned char>(setting[at]))) at++;
    uint32_t width = 0;
    for (; at < length && std::isdigit(static_cast<unsigned char>(setting[at])); at++) {
        uint32_t digit = uint32_t(setting[at] - '0');
        // Saturates rather than wrapping: a long run of digits is a very wide tab, not a small one.
        width = width > (UINT32_MAX - digit) / 10 ? UINT32_MAX : width * 10 + digit;
    }
    return width;
}

// The last answer, with the key and the setting it was found for: the width is looked up before
// every command, and searching the setting costs more than comparing them.
struct LastWidth {
    bool known;
    size_t keyLength, length;
    char key[kNameMax];
    char setting[kSettingText];
    uint32_t width;
} last;
}  // namespace

uint32_t tabWidthFor(const char* fileName) {
    // The key comes from the file's own name: a dot in a directory name says nothing of it.
    const char* name = fileName ? fileName : "";
    const char* slash = std::strrchr(name, '/');
    if (slash) name = slash + 1;
    const char* key = std::strchr(name, '.');
    if (!key) key = ".=";
    size_t keyLength = std::strlen(key);
    const char* setting = settings.tabSettings;
    size_t length = strnlen(setting, kSettingText);
    if (last.known && last.keyLength == keyLength && last.length == length &&
        std::memcmp(last.key, key, keyLength) == 0 && std::memcmp(last.setting, setting, length) == 0)
        return last.width;
    uint32_t width = searchWidth(key, keyLength, setting, length);
    if (keyLength <= kNameMax) {
        last = LastWidth{true, keyLength, length, {}, {}, width};
        std::memcpy(last.key, key, keyLength);
        std::memcpy(last.setting, setting, length);
    }
    return width;
}

void resetTabs() { last.known = false; }

bool tabsAreSyntax(const char* fileName) {
    const char* slash = std::strrchr(fileName, '/');
    const char* name = slash ? slash + 1 : fileName;
    size_t n = std::strlen(name);
    auto endsWith = [&](const char* tail) {
        size_t t = std::strlen(tail);
        return n > t && std::strcmp(name + n - t, tail) == 0;
    };
    return std::strcmp(name, "Makefile") == 0 || std::strcmp(name, "makefile") == 0 ||
           std::strcmp(name, "GNUmakefile") == 0 || endsWith(".mk") || endsWith(".mak");
}

uint32_t tabWidthInUse(const char* fileName) {
    uint32_t w = tabWidthFor(fileName);
    return w < kMaxTabWidth ? w : kMaxTabWidth;
}

uint32_t tabStepFor(const char* fileName) {
    uint32_t w = tabWidthInUse(fileName);
    return w ? w : 8;
}
