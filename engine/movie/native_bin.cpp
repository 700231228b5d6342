/*
 * Keeps a block of raw tag bytes together with the ids they refer to, and prints both for the
 * listing. The bytes come in as a copy through SetData, or through AllocData as a zeroed block
 * that the caller fills. Running out of memory while storing bytes or ids is caught here and does
 * not reach the caller as an exception.
 */
#include "engine/movie/native_bin.h"

#include <algorithm>
#include <limits>
#include <new>

namespace quenvar {

NativeBin::NativeBin() : VisualBin(BinKind::kNative) {
    // During construction this call resolves to NativeBin's own Clear, even when a derived object
    // is being built.
    Clear();
}

NativeBin::~NativeBin() = default;

void NativeBin::Clear() {
    Bin::Clear();
    data_ = {};
    ids_.clear();
}

int NativeBin::SetData(std::span<const std::uint8_t> bytes) {
    // The old bytes go first, so both failure returns below leave the bin empty.
    data_ = {};
    // GetData reports the size in 32 bits, so a longer block is refused.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return 0;
    try {
        data_.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

std::uint8_t* NativeBin::AllocData(std::uint32_t size) {
    std::vector<std::uint8_t> block;
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The block is built aside and moved in once complete, which keeps the old bytes on failure. A
    // size of 0 succeeds but also returns null, and the old bytes are then gone.
    data_ = std::move(block);
    return data_.empty() ? nullptr : data_.data();
}

const std::uint8_t* NativeBin::GetData(std::uint32_t* size) const {
    if (size != nullptr) *size = static_cast<std::uint32_t>(data_.size());
    return data_.empty() ? nullptr : data_.data();
}

int NativeBin::AddIdReference(std::uint32_t id) {
    // The linear search keeps the ids unique and in the order they were first noted.
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return 0;
    try {
        ids_.push_back(id);
    } catch (const std::bad_alloc&) {
    }
    return 1;
}

int NativeBin::CollectReferencedIds(IdList& ids) {
    int found = 0;
    for (const std::uint32_t id : ids_) {
        try {
            ids.push_back(static_cast<std::int32_t>(id));
        } catch (const std::bad_alloc&) {
            // The ids appended so far stay in the list, and the count covers just those.
            return found;
        }
        ++found;
    }
    return found;
}

void NativeBin::Dump(std::FILE* file, int level) {
    if (data_.empty()) {
        DumpPrintf(file, level, "Empty\n");
        return;
    }
    DumpPrintf(file, level, "Family=%u BinSize=%u BinType=%u (0x%.02x)\n", family_,
               static_cast<unsigned>(data_.size()), binType_, binType_);
    const Rect& bounds = GetBounds();
    DumpPrintf(file, 0, "(%i,%i - %i,%i)\n", bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);
    DumpPrintf(file, level, "%s", ids_.empty() ? "No IdReference." : "IdReference:");
    for (const std::uint32_t id : ids_) DumpPrintf(file, 0, " id=%u", id);
    DumpPrintf(file, 0, "\n");
    DumpPrintf(file, level, "= Bin ===========================\n");
    const std::size_t shown = std::min(data_.size(), kNativeDumpBytes);
    DumpPrintf(file, level, "x:");
    for (std::size_t i = 0; i < shown; ++i) DumpPrintf(file, 0, " %.02x", data_[i]);
    DumpPrintf(file, 0, "\n");
    DumpPrintf(file, level, "c:");
    for (std::size_t i = 0; i < shown; ++i) {
        // Control characters print as a space so that they cannot break the row. Both rows use
        // three columns per byte, " 41" above " A ", so characters line up with their hex values.
        DumpPrintf(file, 0, " %c ", data_[i] < 32 ? ' ' : static_cast<char>(data_[i]));
    }
    DumpPrintf(file, 0, "\n\n");
}

}  // namespace quenvar
