#include "engine/core/ptr_array.h"

#include <algorithm>

namespace quenvar {
namespace {

// Byte size of n items; 0 tells that it does not fit a buffer.
std::uint64_t ItemBytes(std::uint64_t n, std::uint32_t itemSize) {
    const std::uint64_t bytes = n * itemSize;
    return bytes > ByteBuffer::kMaxSize ? 0 : bytes;
}

}  // namespace

ItemStore::ItemStore(std::size_t itemSize, std::uint32_t capacity)
    : itemSize_(static_cast<std::uint32_t>(itemSize)) {
    // At least one item of room, so that the grow step is never 0; room is capped at what a
    // buffer can hold, and a failed allocation only leaves the first write to allocate.
    const std::uint64_t room = std::clamp<std::uint64_t>(std::uint64_t{capacity} * itemSize_,
                                                         itemSize_, ByteBuffer::kMaxSize / 2);
    storage_.Allocate(static_cast<std::uint32_t>(room), static_cast<std::uint32_t>(room * 2), 1.5f);
}

void ItemStore::Clear() {
    count_ = 0;
    storage_.Clear();
}

int ItemStore::RemoveRange(std::uint32_t first, std::uint32_t n) {
    if (first >= count_ || n > count_ - first) return 0;
    storage_.RemoveRange(std::size_t{first} * itemSize_, (std::size_t{first} + n) * itemSize_);
    count_ -= n;
    return 1;
}

int ItemStore::SetBytes(std::uint32_t index, const void* item) {
    const std::uint64_t end = ItemBytes(std::uint64_t{index} + 1, itemSize_);
    if (end == 0) return 0;
    // Items between the count and the index read as zero, also where popped items lay.
    if (index > count_ && storage_.FillAt(std::size_t{count_} * itemSize_, 0,
                                          std::size_t{index - count_} * itemSize_) == 0) {
        return 0;
    }
    if (storage_.WriteAt(end - itemSize_, item, itemSize_) == 0) return 0;
    if (index >= count_) count_ = index + 1;
    return 1;
}

std::int32_t ItemStore::AppendBytes(const void* item) {
    if (count_ >= 0x7fffffffu) return -1;
    const std::uint32_t index = count_;
    return SetBytes(index, item) ? static_cast<std::int32_t>(index) : -1;
}

const void* ItemStore::PopBytes() {
    if (count_ == 0) return nullptr;
    --count_;
    // The bytes stay in the block until the next write.
    return storage_.Data() + std::size_t{count_} * itemSize_;
}

int ItemStore::ResizeItems(std::uint32_t n) {
    const std::uint64_t bytes = ItemBytes(n, itemSize_);
    if (bytes == 0 && n != 0) return 0;
    if (bytes > storage_.Capacity() && storage_.Reserve(bytes) == nullptr) return 0;
    if (n > count_) {
        const std::size_t used = std::size_t{count_} * itemSize_;
        if (storage_.FillAt(used, 0, bytes - used) == 0) return 0;
    } else {
        storage_.Truncate(bytes);
    }
    count_ = n;
    return 1;
}

}  // namespace quenvar
