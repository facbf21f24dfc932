// The registered command table, its index by code and its names sorted.
#include "core/commands.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kMaxNames = 256;

// Before the top layer registers its table every code does nothing.
constexpr CommandRow kNoRow{0, nullptr, [](Window*, uint32_t) { return int(ResultDone); }, 0,
                            UndoKind::None};
constexpr CommandRow kNoGroups[8] = {kNoRow, kNoRow, kNoRow, kNoRow,
                                     kNoRow, kNoRow, kNoRow, kNoRow};
CommandTable table{{}, &kNoRow, std::span<const CommandRow, 8>(kNoGroups)};

NameRow names[kMaxNames];
uint32_t nameCount = 0;

// A code the index holds: a command code of 16 bits whose group and low byte tell it (in group 0
// the codes are 0x01nn).
bool indexable(uint32_t code) {
    return code >= 0x100 && code <= 0xFFFF && ((code & 0xF00) == 0 || code < 0x1000);
}

CommandIndex indexOf(const CommandTable& t) {
    CommandIndex index{};
    index.typing = t.typing;
    for (int g = 0; g < 8; g++) index.groups[g] = &t.groups[g];
    return index;
}
}  // namespace

CommandIndex commandIndex = indexOf(table);

bool registerCommandTable(const CommandTable& t) {
    static CommandIndex built;
    built = indexOf(t);
    uint32_t named = 0;
    for (const CommandRow& row : t.rows) {
        const CommandRow*& slot = built.byCode[(row.code >> 12) & 0xF][row.code & 0xFF];
        if (!indexable(row.code) || slot) return false;
        slot = &row;
        if (row.name) named++;
    }
    if (named > kMaxNames) return false;
    commandIndex = built;
    table = t;
    nameCount = 0;
    for (const CommandRow& row : t.rows)
        if (row.name) names[nameCount++] = NameRow{row.name, row.code};
    // A stable sort keeps rows of the same name in the table's order.
    std::stable_sort(names, names + nameCount, [](const NameRow& a, const NameRow& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    return true;
}

const CommandTable& commandTable() { return table; }

const char* commandName(uint32_t code) {
    if (isTypedChar(code) || code > 0xFFFF) return nullptr;
    const CommandRow* row = commandIndex.byCode[code >> 12][code & 0xFF];
    return row && row->code == code ? row->name : nullptr;
}

std::span<const NameRow> commandNames() { return {names, nameCount}; }
