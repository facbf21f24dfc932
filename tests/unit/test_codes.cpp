// Key names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/codes.h"

TEST(Codes, KeyNames) {
    struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x3B00, "F1"},       {0x5D00, "Shift-F10"}, {0x6C00, "Alt-F5"},   {0x8400, "Ctl-PgUp"},
        {0x08, "Ctl-H"},      {0x09, "Ctl-I"},       {0x0D, "Ctl-M"},      {0x1B, "Esc"},
        {0x20, "Space-Bar"},  {0x7F, "Ctl-BS"},      {0x1C, "Ctl-\\"},     {0x0F00, "Back-tab"},
        {0x2D00, "Alt-X"},    {0x8100, "Alt-0"},     {0x8200, "Alt--"},    {0x0300, "Ctl-@"},
        {'a', "A"},           {'z', "Z"},            {'5', "5"},           {0xE9, "\xE9"},
    };
    // The name must exist before it is compared; codes print in hex, as the table writes them.
    for (auto& c : cases) {
        ASSERT_NE(keyName(c.code), nullptr) << std::hex << c.code;
        EXPECT_STREQ(keyName(c.code), c.name) << std::hex << c.code;
    }
    EXPECT_EQ(keyName(0x8500), nullptr);   // F11 has no row
    // Either case of a letter gives its Alt key. A digit gives 0 here, although Alt with a digit
    // has a key name of its own.
    EXPECT_EQ(altLetterKey('q'), 0x1000u);
    EXPECT_EQ(altLetterKey('Z'), 0x2C00u);
    EXPECT_EQ(altLetterKey('1'), 0u);
}

// The set drops repeats, so its size equals the row count only if no two rows share a name.
TEST(Codes, KeyNameTableHasEveryRowOnce) {
    std::set<std::string> names;
    for (const NameRow& r : keyNameTable) names.insert(r.name);
    EXPECT_EQ(names.size(), size_t(kKeyNameRows));
}
