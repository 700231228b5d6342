/*
 * Maps keys to pointer-sized values through chained buckets kept in one slot array. Insert and
 * Lookup turn the key into a bucket with BucketOf, then follow `next` indices from that slot;
 * KeyEquals decides a match, since different keys can share a bucket. Text and binary keys are
 * copied into one byte buffer and slots hold offsets into it, while value keys sit in the slot
 * itself. The mode fixed at construction selects hashing, stored size and comparison, which must
 * agree on which keys are equal.
 */
#include "engine/core/string_hash_table.h"

#include <algorithm>

#include "engine/core/char_case.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// Folds the top four bits back into bits 4 to 7 and clears them, so the result stays below 2^28
// and the next shift loses nothing. From 0, the bytes of "ab" give 0x61, then 0x610 + 0x62 =
// 0x672.
std::uint32_t ElfStep(std::uint32_t h, std::uint32_t byte) {
    h = (h << 4) + byte;
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    return h & ~g;
}

// UTF-16 units hash as their bytes, low byte first; without case each unit is lower-cased with
// the mapping the comparison uses, so that keys equal without case share a bucket.
std::uint32_t ElfHashUnits(const char16_t* text, bool ignoreCase) {
    std::uint32_t h = 0;
    for (; *text != 0; ++text) {
        const char16_t unit = ignoreCase ? CharToLowerW(*text) : *text;
        h = ElfStep(h, unit & 0xffu);
        h = ElfStep(h, unit >> 8);
    }
    return h;
}

bool IsTextMode(HashKeyMode mode) {
    return mode <= 0 && mode >= kHashKeyTextNoCaseW;
}
bool IsWideMode(HashKeyMode mode) {
    return mode == kHashKeyTextW || mode == kHashKeyTextNoCaseW;
}
bool IsKnownMode(HashKeyMode mode) {
    return mode >= kHashKeyValue;
}

// Bucket counts beyond this would ask for slot arrays no buffer can hold.
constexpr std::int32_t kMaxBucketCount = 1 << 24;

// At least one bucket, since BucketOf divides by the count: 0 and negative requests become 1.
std::uint32_t ClampBuckets(std::int32_t bucketCount) {
    return static_cast<std::uint32_t>(std::clamp(bucketCount, 1, kMaxBucketCount));
}

}  // namespace

std::uint32_t ELFHash(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < n; ++i) h = ElfStep(h, p[i]);
    return h;
}

std::uint32_t ELFHashNoCase(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Sign extension makes bytes from 0x80 up hash differently than in ELFHash: 0xE9 alone is
        // added as 0xFFFFFFE9 and gives 0x0FFFFF19, not 0xE9.
        const auto lowered = static_cast<std::int8_t>(CharToLowerA(p[i]));
        h = ElfStep(h, static_cast<std::uint32_t>(std::int32_t{lowered}));
    }
    return h;
}

StringHashTable::StringHashTable(std::int32_t bucketCount, HashKeyMode mode, bool ownsValues)
    : keys_(ClampBuckets(bucketCount) * 5, ClampBuckets(bucketCount) * 5, 1.0f),
      slots_(ClampBuckets(bucketCount) + ClampBuckets(bucketCount) / 5),
      bucketCount_(static_cast<std::int32_t>(ClampBuckets(bucketCount))),
      keyMode_(mode),
      ownsValues_(ownsValues) {
    if (slots_.Resize(static_cast<std::uint32_t>(bucketCount_)) == 0) return;
    // Insert and Lookup test the empty mark before following a chain, so every bucket needs it
    // from the start.
    for (std::int32_t i = 0; i < bucketCount_; ++i) {
        *slots_.At(static_cast<std::uint32_t>(i)) = HashSlot{0, 0, kHashSlotEmpty};
    }
}

StringHashTable::~StringHashTable() {
    FreeValues();
}

// An empty text gives 0 like a missing one, which is how Insert and Lookup reject both. The UTF-16
// text "ab" takes (2 + 1) * 2 = 6 bytes.
std::size_t StringHashTable::StoredKeySize(HashKey key) const {
    if (keyMode_ > 0) return key.Data() != nullptr ? static_cast<std::size_t>(keyMode_) : 0;
    if (!IsTextMode(keyMode_) || key.Data() == nullptr) return 0;
    if (IsWideMode(keyMode_)) {
        const std::size_t length = StrLenW(static_cast<const char16_t*>(key.Data()));
        return length == 0 ? 0 : (length + 1) * sizeof(char16_t);
    }
    const std::size_t length = StrLenA(static_cast<const char*>(key.Data()));
    return length == 0 ? 0 : length + 1;
}

std::uint32_t StringHashTable::BucketOf(HashKey key) const {
    std::uint32_t h = 0;
    if (keyMode_ == kHashKeyValue) {
        const std::uintptr_t value = key.AsValue();
        // Only the low 32 bits are hashed, low byte first whatever the platform. Values that
        // differ above them share a bucket, and KeyEquals, which compares the whole value, tells
        // them apart.
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        h = ELFHash(bytes, sizeof bytes);
    } else if (StoredKeySize(key) == 0) {
        return 0;
    } else if (keyMode_ > 0) {
        h = ELFHash(key.Data(), static_cast<std::size_t>(keyMode_));
    } else if (IsWideMode(keyMode_)) {
        h = ElfHashUnits(static_cast<const char16_t*>(key.Data()), keyMode_ == kHashKeyTextNoCaseW);
    } else {
        const auto* text = static_cast<const char*>(key.Data());
        h = keyMode_ == kHashKeyTextNoCaseA ? ELFHashNoCase(text, StrLenA(text))
                                            : ELFHash(text, StrLenA(text));
    }
    // With 7 buckets, "ab" in mode kHashKeyTextA hashes to 0x672 = 1650 and falls into bucket 5.
    return h % static_cast<std::uint32_t>(bucketCount_);
}

int StringHashTable::KeyEquals(const HashSlot& slot, HashKey key) const {
    if (keyMode_ == kHashKeyValue) return slot.key == key.AsValue();
    // In these modes slot.key is an offset, so it stays valid if the buffer moves as it grows.
    const std::uint8_t* stored = keys_.Data() + slot.key;
    switch (keyMode_) {
        case kHashKeyTextA:
            return StrEqualA(reinterpret_cast<const char*>(stored),
                             static_cast<const char*>(key.Data()));
        case kHashKeyTextW:
            return StrEqualW(reinterpret_cast<const char16_t*>(stored),
                             static_cast<const char16_t*>(key.Data()));
        case kHashKeyTextNoCaseA:
            return StrEqualNoCaseA(reinterpret_cast<const char*>(stored),
                                   static_cast<const char*>(key.Data()));
        case kHashKeyTextNoCaseW:
            return StrEqualNoCaseW(reinterpret_cast<const char16_t*>(stored),
                                   static_cast<const char16_t*>(key.Data()));
        default:
            return MemEqual(stored, key.Data(), static_cast<std::size_t>(keyMode_));
    }
}

int StringHashTable::Insert(HashKey key, std::uintptr_t value) {
    if (!IsKnownMode(keyMode_) || slots_.Count() == 0) return 0;
    const std::uint32_t bucket = BucketOf(key);

    // The key is stored first, so that a failure leaves no half-linked slot behind.
    std::uintptr_t storedKey = key.AsValue();
    const std::uint32_t keyOffset = keys_.UsedSize();
    if (keyMode_ != kHashKeyValue) {
        const std::size_t size = StoredKeySize(key);
        if (size == 0 || keys_.WriteAt(keyOffset, key.Data(), size) == 0) return 0;
        storedKey = keyOffset;
    }

    HashSlot* slot = slots_.At(bucket);
    if (slot->next == kHashSlotEmpty) {
        *slot = HashSlot{storedKey, value, kHashSlotEnd};
        return 1;
    }
    // New pairs go at the chain's end, so that a search meets older pairs first.
    std::uint32_t last = bucket;
    while (slot->next != kHashSlotEnd) {
        last = static_cast<std::uint32_t>(slot->next);
        slot = slots_.At(last);
    }
    const std::int32_t added = slots_.Append(HashSlot{storedKey, value, kHashSlotEnd});
    if (added < 0) {
        if (keyMode_ != kHashKeyValue) keys_.Truncate(keyOffset);
        return 0;
    }
    // Found again by index, because Append may have moved the slots and left `slot` dangling.
    // Linking last keeps the chain whole when Append fails.
    slots_.At(last)->next = added;
    return 1;
}

int StringHashTable::Lookup(HashKey key, std::uintptr_t* value) const {
    if (!IsKnownMode(keyMode_) || slots_.Count() == 0) return 0;
    // BucketOf sends unreadable keys to bucket 0, which may hold other pairs, so they must stop
    // here before KeyEquals reads them.
    if (keyMode_ != kHashKeyValue && StoredKeySize(key) == 0) return 0;
    const HashSlot* slot = slots_.At(BucketOf(key));
    if (slot->next == kHashSlotEmpty) return 0;
    while (true) {
        if (KeyEquals(*slot, key)) {
            if (value != nullptr) *value = slot->value;
            return 1;
        }
        if (slot->next == kHashSlotEnd) return 0;
        slot = slots_.At(static_cast<std::uint32_t>(slot->next));
    }
}

void StringHashTable::FreeValues() {
    if (!ownsValues_) return;
    // Freed values are forgotten, so a second call (the destructor's) frees nothing twice.
    for (std::uint32_t i = 0; i < slots_.Count(); ++i) {
        // Walking the array rather than the chains reaches bucket slots and colliding slots alike.
        // An owned value must be held by one slot only, as each slot frees its own.
        HashSlot* slot = slots_.At(i);
        if (slot->next == kHashSlotEmpty || slot->value == 0) continue;
        MemFree(reinterpret_cast<void*>(slot->value));
        // The pair stays in its chain, so a later Lookup still finds the key, with value 0.
        slot->value = 0;
    }
}

}  // namespace quenvar
