#pragma once
// Tables that must stay in step with an enumeration (setting numbers, filter states,
// character-set numbers): each row names the value it belongs to, and the build fails when a
// row is missing, doubled or out of place, instead of a table that silently disagrees.

#include <array>
#include <cstddef>
#include <utility>

// An array with one slot per value 0 .. Count-1 of `Key`, each filled from the row that
// names it; the rows may come in any order. A key outside the range, a second row for a key
// or a key without a row stops the build (the throw makes the call no constant expression).
template <size_t Count, typename Key, typename Value, size_t N>
consteval std::array<Value, Count> IndexedTable(const std::pair<Key, Value> (&rows)[N])
{
    std::array<Value, Count> table{};
    std::array<bool, Count> filled{};
    for (const auto& [key, value] : rows) {
        const auto index = static_cast<size_t>(key);
        if (index >= Count || filled[index])
            throw "IndexedTable: a key outside the table, or a second row for a key";
        table[index] = value;
        filled[index] = true;
    }
    for (const bool f : filled)
        if (!f)
            throw "IndexedTable: a key without a row";
    return table;
}

// Whether the rows, which carry their own `number`, are numbered 0, 1, 2, ... in order.
template <typename Row, size_t N> constexpr bool NumberedInOrder(const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].number != static_cast<int>(i))
            return false;
    return true;
}
