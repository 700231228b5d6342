// The shape tween character: a start shape and an end shape with the same edges and paired
// styles, between which a player interpolates by the ratio of the placing record. Each style
// of a pair sits at the same index in both shapes, the start values in the start shape and the
// end values in the end shape.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/movie/shape_bin.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

class MorphShapeBin : public VisualBin {
public:
    MorphShapeBin();
    ~MorphShapeBin() override;

    // Clears both shapes; the morph shape's own alias and bounds are kept.
    void Clear() override;
    // {kind 3, hash of both shapes' keys, hash of the end shape's key}; returns 1.
    int ComputeKey() override;
    // The start shape's bitmap ids (the end shape's fills name the same bitmaps).
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;
    // Both shapes equal.
    bool ContentEquals(const Bin& other) const override;
    // Stores and returns the start shape's bounds extended by the end shape's; a side without
    // bounds adds nothing.
    const Rect& GetBounds() override;

    // 1 when both shapes' bounds are empty.
    int IsBoundsEmpty();
    // 1 when both shapes' bounds have zero width or zero height.
    int IsBoundsDegenerate();

    ShapeBin& StartShape() { return start_; }
    ShapeBin& EndShape() { return end_; }
    const ShapeBin& StartShape() const { return start_; }
    const ShapeBin& EndShape() const { return end_; }

private:
    ShapeBin start_;
    ShapeBin end_;
};

}  // namespace quenvar
