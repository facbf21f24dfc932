// The binding table and everything below it, for tests and fuzzers that compare the table before
// and after an operation.
#pragma once
#include <cstdint>
#include <string>

#include "core/codes.h"
#include "keys/bindings.h"

// Appends the table's bytes (pointers included) to out; false for a table that is not sorted,
// not ended, or nests deeper than five keys.
inline bool bindingSnapshot(std::string& out) {
    out.assign(reinterpret_cast<const char*>(bindingTable), sizeof bindingTable);
    if (bindingCount >= uint32_t(kBindingSlots) || bindingTable[bindingCount].key != TableEnd)
        return false;
    for (uint32_t i = 1; i < bindingCount; i++)
        if (bindingTable[i - 1].key >= bindingTable[i].key) return false;
    struct Walk {
        std::string& out;
        bool operator()(const Binding* t, int depth) {
            if (depth > kMaxSequence - 1) return false;
            for (; t->key != TableEnd; t++) {
                out.append(reinterpret_cast<const char*>(t), sizeof *t);
                if (t->command == PrefixCmd && (!t->sub || !(*this)(t->sub, depth + 1))) return false;
            }
            return true;
        }
    } walk{out};
    for (uint32_t i = 0; i < bindingCount; i++)
        if (bindingTable[i].command == PrefixCmd && !walk(bindingTable[i].sub, 1)) return false;
    return true;
}

// What the table binds, as text ("key>command", sub-tables in braces), without its addresses:
// equal for equal key maps, however they were built.
inline std::string bindingContent() {
    struct Walk {
        std::string out;
        void operator()(const Binding* t, uint32_t n, int depth) {
            for (uint32_t i = 0; (n ? i < n : t[i].key != TableEnd) && depth <= kMaxSequence; i++) {
                out += std::to_string(t[i].key) + ">" + std::to_string(t[i].command) + " ";
                if (t[i].command == PrefixCmd && t[i].sub) {
                    out += "{";
                    (*this)(t[i].sub, 0, depth + 1);
                    out += "}";
                }
            }
        }
    } walk;
    walk(bindingTable, bindingCount, 1);
    return walk.out;
}
