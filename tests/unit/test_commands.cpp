// The command table: its own consistency and the name lookups it serves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "core/commands.h"

namespace {
class CommandTableTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test looks into a table
    // that was not registered.
    void SetUp() override { ASSERT_TRUE(registerCommands()); }
};
}  // namespace

TEST_F(CommandTableTest, RowsAreCoherent) {
    const CommandTable& t = commandTable();
    std::map<std::string, int> names;
    for (const CommandRow& r : t.rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.code);
        EXPECT_NE(r.handler, nullptr);
        // Comparing addresses shows that a row's code leads back to that very row; two rows with
        // one code would fail here.
        EXPECT_EQ(&commandRow(r.code), &r);
        if (r.name) names[r.name]++;
        // What offers or records a change changes the text; what changes it says how undo
        // records it (itself, or as the commands it dispatches); a window command leaves it
        // alone. In blocking only a journal is kept (a replace among the moves).
        bool changes = r.flags & CmdChangesText;
        // These checks have the form "not A, or B", meaning that A requires B. The one on
        // CmdWindow lets that flag stand only by itself.
        EXPECT_TRUE(changes || !(r.flags & CmdOffersWritable));
        EXPECT_TRUE(changes || r.undo == UndoKind::None || r.undo == UndoKind::Dispatched);
        EXPECT_TRUE(!changes || r.undo != UndoKind::None);
        EXPECT_TRUE(r.flags == CmdWindow || !(r.flags & CmdWindow));
        EXPECT_TRUE(r.undo == UndoKind::None || r.undo == UndoKind::Journal ||
                    !(r.flags & CmdInBlocking));
    }
    // One name a command; InsLine names both the line opened above (0x3011) and the marked line
    // inserted (0x400C).
    for (const auto& [name, count] : names) EXPECT_EQ(count, name == "InsLine" ? 2 : 1) << name;
    // The counts are summed because commandNames lists a name once for each row that has it:
    // InsLine adds two, so the number of distinct names would be one short.
    EXPECT_EQ(commandNames().size(), [&] {
        size_t n = 0;
        for (const auto& [name, count] : names) n += count;
        return n;
    }());
}

TEST_F(CommandTableTest, EveryCommandCodeHasARow) {
    std::ifstream header(VORLA_SOURCE_DIR "/src/core/codes.h");
    if (!header) GTEST_SKIP() << "the source tree is not readable here";
    std::stringstream text;
    text << header.rdbuf();
    std::string all = text.str();
    size_t from = all.find("enum Command"), to = all.find("};", from);
    ASSERT_NE(from, std::string::npos);
    std::string body = all.substr(from, to - from);
    int seen = 0;
    // The enum's text is searched for each " = 0x". For "Name = 0x1000", at is the space after the
    // name, at + 3 is where "0x1000" begins, and stoul in base 16 accepts the prefix. The name,
    // used only in the failure text, starts after the last space or newline before it.
    for (size_t at = body.find(" = 0x"); at != std::string::npos; at = body.find(" = 0x", at + 1)) {
        size_t start = body.find_last_of(" \n", at - 1) + 1;
        uint32_t code = uint32_t(std::stoul(body.substr(at + 3), nullptr, 16));
        // The lookup returns a group's row for a code without its own, so the code in the row is
        // compared to tell the two apart.
        EXPECT_EQ(commandRow(code).code, code) << body.substr(start, at - start) << " has no row";
        seen++;
    }
    // Guards against a change in the header's layout that leaves the search with little or nothing
    // to check.
    EXPECT_GT(seen, 100);
}

TEST_F(CommandTableTest, CodesWithoutARowTakeTheirGroups) {
    const CommandTable& t = commandTable();
    EXPECT_EQ(&commandRow('a'), t.typing);
    // The pasted mark does not affect the lookup: a pasted character is still typing, and a pasted
    // DelLine finds DelLine's row.
    EXPECT_EQ(&commandRow(charCode(0x4E00) | CodePasted), t.typing);
    EXPECT_EQ(&commandRow(DelLine | CodePasted), &commandRow(DelLine));
    // The top four bits pick the group, so 0x6013 takes group 6. The codes in the next loop all
    // take group 0, even 0x8000 and 0xF001, whose top bits are 8 and 15.
    for (uint32_t c : {0x2005u, 0x2105u, 0x6013u, 0x7013u})
        EXPECT_EQ(&commandRow(c), &t.groups[c >> 12]) << std::hex << c;
    for (uint32_t c : {0x0102u, 0x0201u, 0x8000u, 0xF001u})
        EXPECT_EQ(&commandRow(c), &t.groups[0]) << std::hex << c;
}

// Capitals come before small letters in byte order, so BlockWrt precedes BlockingBlock (W before
// i) and DOSToggle precedes DefineKey (O before e). A sort that ignored case would swap both
// pairs.
TEST_F(CommandTableTest, NamesSortByBytes) {
    auto names = commandNames();
    for (size_t i = 1; i < names.size(); i++)
        EXPECT_LE(std::strcmp(names[i - 1].name, names[i].name), 0);
    int blockWrt = -1, blockingBlock = -1, dosToggle = -1, defineKey = -1, insLine = -1;
    for (size_t i = 0; i < names.size(); i++) {
        std::string n = names[i].name;
        if (n == "BlockWrt") blockWrt = int(i);
        if (n == "BlockingBlock") blockingBlock = int(i);
        if (n == "DOSToggle") dosToggle = int(i);
        if (n == "DefineKey") defineKey = int(i);
        // Keeps the first of the two InsLine entries; the second must follow directly, with the
        // higher code.
        if (n == "InsLine" && insLine < 0) insLine = int(i);
    }
    EXPECT_LT(blockWrt, blockingBlock);
    EXPECT_LT(dosToggle, defineKey);
    EXPECT_EQ(names[insLine].code, 0x3011u);
    EXPECT_EQ(names[insLine + 1].code, 0x400Cu);
}

TEST_F(CommandTableTest, CommandNames) {
    EXPECT_STREQ(commandName(0x1000), "CsrRight");
    EXPECT_STREQ(commandName(0x400C), "InsLine");
    EXPECT_STREQ(commandName(0x3011), "InsLine");
    EXPECT_STREQ(commandName(0x7010), "KeyBinding");
    EXPECT_STREQ(commandName(0x102D), "C_Function");
    EXPECT_STREQ(commandName(0x101F), "GoMark2");
    EXPECT_EQ(commandName(0x3012), nullptr);   // ViewWord has no name
    EXPECT_EQ(commandName(0x500A), nullptr);
    EXPECT_EQ(commandName(0x2005), nullptr);
    // The low sixteen bits are those of CsrRight, yet no name is found: the higher bits are not
    // dropped.
    EXPECT_EQ(commandName(0x11000), nullptr);
    EXPECT_EQ(commandName('a'), nullptr);
}
