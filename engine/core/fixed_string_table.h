// Short UTF-16 texts kept in insertion order, with an index from a key text to the row number.
#pragma once

#include <cstdint>

#include "engine/core/ptr_array.h"
#include "engine/core/string_hash_table.h"

namespace quenvar {

class FixedStringTable {
public:
    // Room for `capacity` rows; the index has `capacity` buckets and reads keys by `mode`.
    FixedStringTable(HashKeyMode mode, std::uint32_t capacity);

    // Appends the row and indexes it under the key: the row number, or -1 when the row cannot
    // be stored or indexed (the key is then not indexed either).
    std::int32_t Add(HashKey key, const FixedStringRow& row);
    // The row, or null for a row number not below the count.
    const FixedStringRow* At(std::uint32_t rowNumber) const { return rows_.At(rowNumber); }
    // 1 when the key is indexed, else 0.
    int Contains(HashKey key) const { return index_.Lookup(key, nullptr); }
    std::uint32_t Count() const { return rows_.Count(); }

private:
    FixedStringArray rows_;
    StringHashTable index_;  // declared last, destroyed first
};

}  // namespace quenvar
