// Growable arrays of fixed-size items (pointers, integers or small records) kept in a
// ByteBuffer and addressed by index, so that growth never invalidates a stored reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/byte_buffer.h"

namespace quenvar {

// The untyped part shared by every PtrArray: `count` items of one size at the buffer's start.
// The buffer's used size always equals count * item size.
class ItemStore {
public:
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // Count 0 and the storage kept.
    void Clear();
    std::uint32_t Count() const { return count_; }
    // Items that fit in the allocated storage.
    std::uint32_t Capacity() const { return storage_.Capacity() / itemSize_; }
    // Removes n items from `first` on, later items move down. 1 when first < count and
    // first + n <= count, else 0 with nothing done.
    int RemoveRange(std::uint32_t first, std::uint32_t n);

protected:
    // Initial room for `capacity` items, grow step twice that, growth factor 1.5.
    ItemStore(std::size_t itemSize, std::uint32_t capacity);
    ~ItemStore() = default;

    int SetBytes(std::uint32_t index, const void* item);
    std::int32_t AppendBytes(const void* item);
    void* AtBytes(std::uint32_t index) const {
        return index < count_ ? storage_.Data() + std::size_t{index} * itemSize_ : nullptr;
    }
    const void* PopBytes();
    int ResizeItems(std::uint32_t n);

private:
    ByteBuffer storage_;
    std::uint32_t itemSize_;
    std::uint32_t count_ = 0;
};

// A typed growable array. Items are copied bytewise, so they must be trivially copyable; a
// PtrArray<> holds full pointers.
template <typename Item = void*>
class PtrArray : public ItemStore {
    static_assert(std::is_trivially_copyable_v<Item>);

public:
    explicit PtrArray(std::uint32_t capacity) : ItemStore(sizeof(Item), capacity) {}

    // Writes the item at the index; an index beyond the count grows the array, with the items
    // between zeroed. 1, or 0 when the storage cannot grow.
    int Set(std::uint32_t index, const Item& item) { return SetBytes(index, &item); }
    // Copies the item after the last one: its index, or -1 when the storage cannot grow.
    std::int32_t Append(const Item& item) { return AppendBytes(&item); }
    // Address of the item, valid until the next write; null for an index not below the count.
    Item* At(std::uint32_t index) const { return static_cast<Item*>(AtBytes(index)); }
    // Removes the last item and returns its address (valid until the next write); null when
    // empty.
    const Item* Pop() { return static_cast<const Item*>(PopBytes()); }
    // Makes the storage hold at least n items and sets the count to n; items that come into
    // range are zero. 1, or 0 when the storage cannot grow.
    int Resize(std::uint32_t n) { return ResizeItems(n); }
};

// One slot of a StringHashTable: the key's offset in the key buffer (or, for value keys, the
// key itself), the value, and the link: kHashSlotEmpty marks an empty bucket, kHashSlotEnd the
// end of a chain, anything else the index of the next slot.
struct HashSlot {
    std::uintptr_t key;
    std::uintptr_t value;
    std::int32_t next;
};
inline constexpr std::int32_t kHashSlotEmpty = -2;
inline constexpr std::int32_t kHashSlotEnd = -1;

using HashSlotArray = PtrArray<HashSlot>;

// A row of a FixedStringTable: a UTF-16 text of at most 51 units and its terminator.
inline constexpr std::size_t kFixedStringUnits = 52;
using FixedStringRow = std::array<char16_t, kFixedStringUnits>;
using FixedStringArray = PtrArray<FixedStringRow>;

}  // namespace quenvar
