// Storage for many short texts that keep their address: room is handed out from blocks of a
// fixed size and given back only all at once. A million variable names then cost a few hundred
// allocations instead of a million.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace quenvar {

class TextArena {
public:
    // Room for `units` units (1 to kBlockUnits), not initialised; std::bad_alloc when memory
    // runs out (the arena is then unchanged).
    char16_t* Allocate(std::size_t units) {
        if (units > kBlockUnits - used_) {
            auto block = std::make_unique_for_overwrite<char16_t[]>(kBlockUnits);
            blocks_.push_back(std::move(block));
            used_ = 0;
        }
        char16_t* room = blocks_.back().get() + used_;
        used_ += units;
        return room;
    }
    void clear() {
        blocks_.clear();
        used_ = kBlockUnits;
    }

private:
    static constexpr std::size_t kBlockUnits = 32 * 1024;

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t used_ = kBlockUnits;  // units taken of the last block
};

}  // namespace quenvar
