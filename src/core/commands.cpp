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

// Row number + 1 (0: no row) by group digit and low byte; a command code is 0xGnnn with nnn
// below 0x100 in every group but 0, whose codes are 0x01nn.
uint16_t rowOf[16][256];
NameRow names[kMaxNames];
uint32_t nameCount = 0;

uint16_t& slotOf(uint32_t code) { return rowOf[(code >> 12) & 0xF][code & 0xFF]; }

// A code the index holds exactly: a command code of 16 bits whose group and low byte tell it.
bool indexable(uint32_t code) {
    return code >= 0x100 && code <= 0xFFFF && ((code & 0xF00) == 0 || code < 0x1000);
}
}  // namespace

bool registerCommandTable(const CommandTable& t) {
    static uint16_t built[16][256];
    std::memset(built, 0, sizeof built);
    uint32_t named = 0;
    for (uint32_t i = 0; i < t.rows.size(); i++) {
        uint32_t code = t.rows[i].code;
        uint16_t& slot = built[(code >> 12) & 0xF][code & 0xFF];
        if (!indexable(code) || slot != 0 || i + 1 > 0xFFFF) return false;
        slot = uint16_t(i + 1);
        if (t.rows[i].name) named++;
    }
    if (named > kMaxNames) return false;
    std::memcpy(rowOf, built, sizeof rowOf);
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

const CommandRow& commandRow(uint32_t code) {
    uint32_t c = commandOf(code);
    if (isTypedChar(c)) return *table.typing;
    uint16_t slot = slotOf(c);
    if (slot && table.rows[slot - 1].code == c) return table.rows[slot - 1];
    uint32_t group = c >> 12;
    return table.groups[group < 8 ? group : 0];
}

const char* commandName(uint32_t code) {
    if (isTypedChar(code) || code > 0xFFFF) return nullptr;
    uint16_t slot = slotOf(code);
    return slot && table.rows[slot - 1].code == code ? table.rows[slot - 1].name : nullptr;
}

std::span<const NameRow> commandNames() { return {names, nameCount}; }
