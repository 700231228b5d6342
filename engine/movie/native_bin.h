// A character that carries SWF tag bytes the engine does not model (tags of an imported movie
// that no other character understands, ready-made video frame tags). The SWF writer copies the
// bytes unchanged; the ids the bytes refer to are noted beside them so that the writer defines
// those characters first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/movie/visual_bin.h"

namespace quenvar {

// Family of bytes that the SWF writer copies; a new bin has kNativeFamilyNew and is written as
// nothing until its builder marks it.
inline constexpr std::uint32_t kNativeFamilyCopied = 0;
inline constexpr std::uint32_t kNativeFamilyNew = 6;

// Bytes shown by Dump at most.
inline constexpr std::size_t kNativeDumpBytes = 512;

class NativeBin : public VisualBin {
public:
    NativeBin();
    ~NativeBin() override;

    // Frees the alias and the bytes and forgets the ids; Family and BinType stay.
    void Clear() override;
    // Appends every noted id; returns how many.
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;

    // Replaces the bytes by a copy: 1, or 0 when out of memory (then no bytes remain).
    int SetData(std::span<const std::uint8_t> bytes);
    // Replaces the bytes by `size` zero bytes and returns them for the caller to fill; null
    // when out of memory (the old bytes then stay).
    std::uint8_t* AllocData(std::uint32_t size);
    // The bytes (null when there are none) and their number through `size` (may be null).
    const std::uint8_t* GetData(std::uint32_t* size) const;
    std::span<const std::uint8_t> Data() const { return data_; }

    // Notes an id: 0 when it was already noted, else 1 (also when it could not be stored).
    int AddIdReference(std::uint32_t id);
    std::span<const std::uint32_t> IdReferences() const { return ids_; }

    std::uint32_t Family() const { return family_; }
    void SetFamily(std::uint32_t family) { family_ = family; }
    // The SWF tag code of the bytes.
    std::uint32_t BinType() const { return binType_; }
    void SetBinType(std::uint32_t binType) { binType_ = binType; }

private:
    std::vector<std::uint8_t> data_;
    std::vector<std::uint32_t> ids_;
    std::uint32_t family_ = kNativeFamilyNew;
    std::uint32_t binType_ = 0;
};

}  // namespace quenvar
