// The base class of every movie character ("bin"): its kind, its dictionary id, the content key
// by which identical characters are shared, and an optional alias under which markup refers to
// it and the SWF writer exports it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/memory.h"

namespace quenvar {

enum class BinKind : std::int32_t {
    kNone = 0,
    kBitmap = 1,
    kShape = 2,
    kMorphShape = 3,
    kFont = 4,
    kText = 5,
    kTextField = 6,
    kMovieClip = 7,
    kScript = 8,
    kButton = 9,
    kAudio = 16,
    kNative = 64,
};

// "shape", "movieclip", ... as dumps and messages name a kind; "unknown type" for any value
// outside the table.
const char* BinKindName(std::int32_t kind);
inline const char* BinKindName(BinKind kind) {
    return BinKindName(static_cast<std::int32_t>(kind));
}

// A content checksum of 12 bytes compared byte for byte; all zero means "no key".
struct BinKey {
    std::uint32_t words[3] = {0, 0, 0};

    void Clear() { words[0] = words[1] = words[2] = 0; }
    bool IsEmpty() const { return words[0] == 0 && words[1] == 0 && words[2] == 0; }
    friend bool operator==(const BinKey&, const BinKey&) = default;
};

// Ids of the characters a bin uses, in the order it uses them (repeats kept).
using IdList = std::vector<std::int32_t>;

// An owned 8-bit text from MemAlloc; null means "none".
using OwnedTextA = std::unique_ptr<char, MemDeleter>;

// Dump output: `level` times two blanks, then the text formatted by the engine formatter (so
// reals never depend on the locale). Formats use "%s" for 8-bit text.
void DumpPrintf(std::FILE* file, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

class Bin {
public:
    Bin() = default;
    Bin(const Bin&) = delete;
    Bin& operator=(const Bin&) = delete;
    virtual ~Bin();

    // Frees the alias; derived classes also free their content and return to the state right
    // after construction.
    virtual void Clear();
    // Fills the key from the content and returns non-zero when the bin may be shared; the base
    // class clears the key and returns 0.
    virtual int ComputeKey();
    // Finishes the content just before a writer writes it: 1 prepared, 0 nothing to do, -1
    // failure. The base class has nothing to do.
    virtual int Prepare();
    // Appends the ids of the characters this one uses and returns how many it appended.
    virtual int CollectReferencedIds(IdList& ids);
    // Prints the bin's text at an indent level of two blanks per level.
    virtual void Dump(std::FILE* file, int level);
    // Whether `other` has the same content, so that one may stand in for the other. Keys are
    // checksums and can collide; the dictionary shares a bin only when this also agrees. The
    // base class never agrees; a shareable class compares its content when the kinds match.
    virtual bool ContentEquals(const Bin& other) const;

    BinKind Kind() const { return kind_; }
    std::int32_t Id() const { return id_; }
    void SetId(std::int32_t id) { id_ = id; }
    const BinKey& Key() const { return key_; }
    BinKey& Key() { return key_; }
    // 1 for visual bins (those that have bounds), else 0.
    int IsVisual() const { return visual_; }
    // The alias, or null.
    const char* Alias() const { return alias_.get(); }
    // Replaces the alias by a copy of `alias` and returns the copy; null when `alias` is null
    // (the bin then has no alias) or the copy cannot be made (the old alias is kept).
    const char* SetAlias(const char* alias);

protected:
    explicit Bin(BinKind kind, int visual = 0) : kind_(kind), visual_(visual) {}

private:
    BinKind kind_ = BinKind::kNone;
    std::int32_t id_ = -1;  // -1 until a dictionary registers the bin
    BinKey key_;
    int visual_ = 0;
    OwnedTextA alias_;
};

}  // namespace quenvar
