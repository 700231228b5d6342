/*
 * Answers what the engine asks of a shape tween by putting the question to its two shapes and
 * combining the results. Bounds are the union of both sides, the empty, degenerate and equality
 * tests need both sides to agree, and the key hashes the keys of both. Bitmap ids come from the
 * start shape alone.
 */
#include "engine/movie/morph_shape_bin.h"

#include "engine/core/checksum.h"

namespace quenvar {

MorphShapeBin::MorphShapeBin() : VisualBin(BinKind::kMorphShape) {
    Clear();
}

// Members go in reverse order: the end shape, then the start shape, then the VisualBin part.
MorphShapeBin::~MorphShapeBin() = default;

void MorphShapeBin::Clear() {
    start_.Clear();
    end_.Clear();
}

const Rect& MorphShapeBin::GetBounds() {
    Rect& bounds = Bounds();
    // The stored bounds are overwritten on each call, so the union can shrink again when a shape
    // does.
    bounds = start_.GetBounds();
    // An empty side adds nothing, so a morph with one empty shape keeps the other's bounds.
    ExtendRectByRect(bounds, end_.GetBounds());
    return bounds;
}

int MorphShapeBin::IsBoundsEmpty() {
    return start_.IsBoundsEmpty() != 0 && end_.IsBoundsEmpty() != 0 ? 1 : 0;
}

int MorphShapeBin::IsBoundsDegenerate() {
    return start_.IsBoundsDegenerate() != 0 && end_.IsBoundsDegenerate() != 0 ? 1 : 0;
}

int MorphShapeBin::ComputeKey() {
    // Both shape keys are computed afresh first, since the hashes below read them. Start words go
    // in before end words, so the order of the shapes counts.
    start_.ComputeKey();
    end_.ComputeKey();
    const BinKey& startKey = start_.Key();
    const BinKey& endKey = end_.Key();
    std::uint32_t hash = CRC32MixU32(kCRC32Start, startKey.words[1]);
    hash = CRC32MixU32(hash, startKey.words[2]);
    hash = CRC32MixU32(hash, endKey.words[1]);
    hash = CRC32MixU32(hash, endKey.words[2]);
    const std::uint32_t extra =
        CRC32MixU32(CRC32MixU32(kCRC32Start, endKey.words[1]), endKey.words[2]);
    Key().words[0] = static_cast<std::uint32_t>(BinKind::kMorphShape);
    Key().words[1] = hash;
    Key().words[2] = extra;
    return 1;
}

bool MorphShapeBin::ContentEquals(const Bin& other) const {
    // The kind test has to precede the cast, which checks nothing itself.
    if (other.Kind() != BinKind::kMorphShape) return false;
    const MorphShapeBin& morph = static_cast<const MorphShapeBin&>(other);
    return start_.ContentEquals(morph.start_) && end_.ContentEquals(morph.end_);
}

int MorphShapeBin::CollectReferencedIds(IdList& ids) {
    return start_.CollectReferencedIds(ids);
}

void MorphShapeBin::Dump(std::FILE* file, int level) {
    DumpPrintf(file, level, "MorphShape -\n");
    DumpPrintf(file, level, "StartShape:\n");
    start_.Dump(file, level + 1);
    DumpPrintf(file, level, "EndShape:\n");
    end_.Dump(file, level + 1);
}

}  // namespace quenvar
