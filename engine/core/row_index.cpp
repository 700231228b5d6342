#include "engine/core/row_index.h"

namespace quenvar {

void RowIndex::Rebuild() {
    // The rows and one more take at most half the new slots, so that a rebuild pays for itself
    // however many rows were erased.
    std::size_t count = slots_.empty() ? 16 : slots_.size();
    while ((live_ + 1) * 2 > count) count *= 2;
    std::vector<Slot> old(count);
    old.swap(slots_);
    const std::size_t mask = count - 1;
    for (const Slot& slot : old) {
        if (slot.row >= kErasedRow) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].row != kNoRow) i = (i + 1) & mask;
        slots_[i] = slot;
    }
    used_ = live_;
}

}  // namespace quenvar
