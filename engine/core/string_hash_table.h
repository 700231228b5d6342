// A chained hash table from keys of several kinds to pointer-sized values, with the ELF hash.
// Buckets live at the start of the slot array and colliding keys go into slots appended after
// them, so a table of n buckets holding up to 0.2 n colliding keys never reallocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/byte_buffer.h"
#include "engine/core/ptr_array.h"

namespace quenvar {

// How a table reads and compares its keys; a positive mode n means binary keys of n bytes.
using HashKeyMode = int;
inline constexpr HashKeyMode kHashKeyTextA = 0;         // 8-bit text, case counts
inline constexpr HashKeyMode kHashKeyTextW = -1;        // UTF-16 text, case counts
inline constexpr HashKeyMode kHashKeyTextNoCaseA = -2;  // 8-bit text, case ignored
inline constexpr HashKeyMode kHashKeyTextNoCaseW = -3;  // UTF-16 text, case ignored
inline constexpr HashKeyMode kHashKeyValue = -4;        // a value (an id, a pointer) is its key

// A key as the table's mode reads it: the text or bytes it points to, or, for value keys, the
// pointer's own value (or a value given with HashKey::Value).
class HashKey {
public:
    HashKey(const char* text) : data_(text), value_(reinterpret_cast<std::uintptr_t>(text)) {}
    HashKey(const char16_t* text) : data_(text), value_(reinterpret_cast<std::uintptr_t>(text)) {}
    HashKey(const void* bytes) : data_(bytes), value_(reinterpret_cast<std::uintptr_t>(bytes)) {}
    static HashKey Value(std::uintptr_t value) {
        HashKey key(static_cast<const void*>(nullptr));
        key.value_ = value;
        return key;
    }

    const void* Data() const { return data_; }
    std::uintptr_t AsValue() const { return value_; }

private:
    const void* data_;
    std::uintptr_t value_;
};

// The ELF (PJW) hash of n bytes, each taken as an unsigned value.
std::uint32_t ELFHash(const void* bytes, std::size_t n);
// The same over the bytes lower-cased one by one with the Windows-1252 mapping, each lower-cased
// byte added as a signed value.
std::uint32_t ELFHashNoCase(const void* bytes, std::size_t n);

class StringHashTable {
public:
    // A table of `bucketCount` buckets (at least 1) with room for 1.2 times as many slots. A
    // table that owns its values frees them (MemFree) when it is destroyed.
    StringHashTable(std::int32_t bucketCount, HashKeyMode mode, bool ownsValues);
    ~StringHashTable();
    StringHashTable(const StringHashTable&) = delete;
    StringHashTable& operator=(const StringHashTable&) = delete;

    // Adds the pair without looking for an equal key; Lookup finds the earliest of equal keys.
    // 1, or 0 for a missing or empty text key, an unknown mode, or when memory runs out.
    int Insert(HashKey key, std::uintptr_t value);
    int Add(HashKey key, std::uintptr_t value) { return Insert(key, value); }
    // 1 with the value of the first pair whose key equals `key` stored through `value` (which
    // may be null), 0 when absent.
    int Lookup(HashKey key, std::uintptr_t* value) const;
    // The bucket a key falls into (0 for a key the mode cannot read).
    std::uint32_t BucketOf(HashKey key) const;
    // When the table owns its values, frees every non-null value and forgets it.
    void FreeValues();

    std::int32_t BucketCount() const { return bucketCount_; }
    HashKeyMode KeyMode() const { return keyMode_; }
    const HashSlotArray& Slots() const { return slots_; }

private:
    // Bytes of the key as stored, terminator included; 0 when the key is missing or empty.
    std::size_t StoredKeySize(HashKey key) const;
    int KeyEquals(const HashSlot& slot, HashKey key) const;

    ByteBuffer keys_;  // unused for value keys
    HashSlotArray slots_;
    std::int32_t bucketCount_;
    HashKeyMode keyMode_;
    bool ownsValues_;
};

}  // namespace quenvar
