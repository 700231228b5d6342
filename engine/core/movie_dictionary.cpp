/*
 * Stores bins in numbered rows and finds them by id, by content key or by alias through three hash
 * indexes. AddBin is the way in: it looks for an existing twin, otherwise picks an id, appends a
 * row, enters it in the indexes and takes over the bin. Alias rows and rootEntry_ keep pointers to
 * entries, so rows must not move while they are in use. Reset deletes the bins that are not
 * borrowed, empties every index and restarts the id counters, which ends the life of all entry
 * pointers given out before.
 */
#include "engine/core/movie_dictionary.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"

namespace quenvar {
namespace {

// Folds the high half into the low bits before and after the multiply, so that differences high up
// also reach the low bits.
std::uint64_t MixHash(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

std::uint64_t IdHash(std::int32_t id) {
    return MixHash(static_cast<std::uint32_t>(id) * 0x9E3779B97F4A7C15ull);
}

std::uint64_t KeyHash(const BinKey& key) {
    std::uint64_t h = key.words[0];
    h = h * 0x9E3779B97F4A7C15ull ^ key.words[1];
    h = h * 0x9E3779B97F4A7C15ull ^ key.words[2];
    return MixHash(h);
}

// Aliases match ignoring case: the index hashes and compares them lower-cased.
std::uint64_t AliasHash(std::string_view alias) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : alias) {
        // An FNV-1a step on the lowered byte, so "Play" and "PLAY" hash alike. The unsigned cast
        // keeps bytes from 0x80 up from being sign-extended.
        h = (h ^ static_cast<unsigned char>(CharToLowerA(c))) * 0x100000001B3ull;
    }
    return MixHash(h);
}

// Only the second argument is lowered here; the first must be lower case already, as the text in
// aliasText_ is.
bool LowerEquals(std::string_view lowered, std::string_view alias) {
    if (lowered.size() != alias.size()) return false;
    for (std::size_t i = 0; i < alias.size(); ++i) {
        if (lowered[i] != CharToLowerA(alias[i])) return false;
    }
    return true;
}

}  // namespace

int DictionaryEntry::IncludesOutput(int outputKind) const {
    // Kinds outside 0 to 31 belong to no output and must not become a shift count. With a mask of
    // 5, kinds 0 and 2 give 1 and kind 1 gives 0.
    if (outputKind < 0 || outputKind > 31) return 0;
    return (outputMask >> outputKind) & 1u;
}

MovieDictionary::MovieDictionary() {
    Reset();
}

MovieDictionary::~MovieDictionary() {
    Reset();
}

void MovieDictionary::Reset() {
    // The bins go first, while the rows that point to them still exist.
    for (std::size_t i = 0; i < rows_.size(); ++i) DiscardEntryBin(&rows_[i].entry);
    rows_.clear();
    idIndex_.Clear();
    keyIndex_.Clear();
    aliasIndex_.Clear();
    aliases_ = {};
    aliasText_ = {};
    rootEntry_ = nullptr;
    nextPublicId_ = kFirstPublicId;
    nextInternalId_ = kFirstInternalId;
}

// The hash only proposes rows; the comparison of the real id decides, so colliding hashes do no
// harm.
std::uint32_t MovieDictionary::FindRowById(std::int32_t id) const {
    return idIndex_.Find(IdHash(id), [&](std::uint32_t row) { return rows_[row].id == id; });
}

// Gives the first row of a key. Further rows with an equal key are reached through nextSameKey.
std::uint32_t MovieDictionary::FindKeyRow(const BinKey& key) const {
    return keyIndex_.Find(KeyHash(key), [&](std::uint32_t row) { return rows_[row].key == key; });
}

// The bin changes owner only when the result is kAddBinAdded, which leaves the caller's pointer
// empty. After kAddBinShared or a failure the caller still owns it, and on kAddBinShared the
// outputs describe the existing twin.
int MovieDictionary::AddBin(std::unique_ptr<Bin>& bin, int share, std::int32_t* id,
                            DictionaryEntry** entry, std::int32_t* entryIndex, int registerKey,
                            BinKey* key) {
    if (!bin) return kAddBinOutOfMemory;
    const bool shareable = ComputeShareKey(*bin) != 0;

    // The last row of the bin's key, to which a new row of that key is linked.
    std::uint32_t lastOfKey = RowIndex::kNoRow;
    if (share != 0 && shareable) {
        // Without a twin the walk runs to the end of the chain. If rows 3 and 7 hold the key with
        // other content, lastOfKey ends as 7 and the new row is linked behind it.
        for (std::uint32_t index = FindKeyRow(bin->Key()); index != RowIndex::kNoRow;
             index = rows_[index].nextSameKey) {
            lastOfKey = index;
            DictionaryEntry& existing = rows_[index].entry;
            const Bin* other = existing.bin;
            // Equal keys may still be different content: share only a true twin.
            if (other == nullptr || other->Kind() != bin->Kind() || !other->ContentEquals(*bin)) {
                continue;
            }
            if (id != nullptr) *id = other->Id();
            if (entry != nullptr) *entry = &existing;
            if (entryIndex != nullptr) *entryIndex = static_cast<std::int32_t>(index);
            if (key != nullptr) *key = bin->Key();
            return kAddBinShared;
        }
    }

    // Row numbers and results are 32-bit.
    const std::size_t index = rows_.size();
    if (index >= std::numeric_limits<std::int32_t>::max()) return kAddBinOutOfMemory;

    // Kept so that a failed allocation uses up no id: if 12 was drawn and the counter stands at
    // 13, it goes back to 12.
    const std::int32_t savedPublicId = nextPublicId_;
    const std::int32_t savedInternalId = nextInternalId_;
    std::int32_t newId = 0;
    // An id of zero or more is taken as given and leaves both counters alone; kDrawInternalId
    // draws from the internal range, and any other negative value or a null pointer draws a public
    // id.
    if (id != nullptr && *id >= 0) {
        newId = *id;
    } else if (id != nullptr && *id == kDrawInternalId) {
        newId = NextInternalId();
    } else {
        newId = NextId();
    }
    // The counters need no restoring, because an exhausted one returns -1 without advancing.
    if (newId < 0) return kAddBinOutOfIds;

    // A key shared by bins added without sharing would hand them out to later callers.
    const bool indexKey = share != 0 && shareable && registerKey != 0;
    // Only the first entry of an id is indexed.
    const bool indexId = FindRowById(newId) == RowIndex::kNoRow;
    try {
        rows_.emplace_back();
    } catch (const std::bad_alloc&) {
        nextPublicId_ = savedPublicId;
        nextInternalId_ = savedInternalId;
        return kAddBinOutOfMemory;
    }
    // Room in the indexes is reserved before either is changed, so a failure only has to remove
    // the new row. A key that already has a chain needs no new index slot, just a link from its
    // last row.
    try {
        if (indexId) idIndex_.ReserveOne();
        if (indexKey && lastOfKey == RowIndex::kNoRow) keyIndex_.ReserveOne();
    } catch (const std::bad_alloc&) {
        rows_.pop_back();
        nextPublicId_ = savedPublicId;
        nextInternalId_ = savedInternalId;
        return kAddBinOutOfMemory;
    }

    const auto rowNumber = static_cast<std::uint32_t>(index);
    Row& row = rows_[index];
    row.id = newId;
    if (indexId) idIndex_.Insert(IdHash(newId), rowNumber);
    if (indexKey) {
        row.key = bin->Key();
        if (lastOfKey == RowIndex::kNoRow) {
            keyIndex_.Insert(KeyHash(row.key), rowNumber);
        } else {
            rows_[lastOfKey].nextSameKey = rowNumber;
        }
    } else {
        // An unindexed bin keeps no key, and the caller's key output below receives the cleared
        // one.
        bin->Key().Clear();
    }
    bin->SetId(newId);
    // Ownership passes only after the allocations that can fail, so the early returns leave the
    // bin with the caller.
    row.entry.bin = bin.release();

    if (id != nullptr) *id = newId;
    if (entry != nullptr) *entry = &row.entry;
    if (entryIndex != nullptr) *entryIndex = static_cast<std::int32_t>(index);
    // Read through the entry, since bin is empty after the release.
    if (key != nullptr) *key = row.entry.bin->Key();
    return kAddBinAdded;
}

std::int32_t MovieDictionary::NextId() {
    // kMaxPublicId itself is still handed out; the call after it gets -1.
    if (nextPublicId_ > kMaxPublicId) return -1;
    return nextPublicId_++;
}

std::int32_t MovieDictionary::NextInternalId() {
    // Stopping one short of the largest int32 keeps the increment from overflowing.
    if (nextInternalId_ == std::numeric_limits<std::int32_t>::max()) return -1;
    return nextInternalId_++;
}

DictionaryEntry* MovieDictionary::EntryAt(std::size_t index) const {
    return index < rows_.size() ? const_cast<DictionaryEntry*>(&rows_[index].entry) : nullptr;
}

DictionaryEntry* MovieDictionary::FindById(std::int32_t id) const {
    const std::uint32_t row = FindRowById(id);
    return row != RowIndex::kNoRow ? const_cast<DictionaryEntry*>(&rows_[row].entry) : nullptr;
}

Bin* MovieDictionary::FindBin(std::int32_t id, BinKind kind) const {
    const DictionaryEntry* entry = FindById(id);
    if (entry == nullptr || entry->bin == nullptr) return nullptr;
    // BinKind::kNone accepts a bin of whatever kind.
    if (kind != BinKind::kNone && entry->bin->Kind() != kind) return nullptr;
    return entry->bin;
}

DictionaryEntry* MovieDictionary::FindByKey(const BinKey& key) const {
    const std::uint32_t row = FindKeyRow(key);
    return row != RowIndex::kNoRow ? const_cast<DictionaryEntry*>(&rows_[row].entry) : nullptr;
}

Bin* MovieDictionary::FindBinByKey(const BinKey& key) const {
    const DictionaryEntry* entry = FindByKey(key);
    return entry != nullptr ? entry->bin : nullptr;
}

int MovieDictionary::SetAlias(DictionaryEntry* entry, const char* alias) {
    if (entry == nullptr || entry->bin == nullptr || FindById(entry->bin->Id()) == nullptr) {
        return 0;
    }
    if (alias == nullptr) {
        entry->bin->SetAlias(nullptr);
        return 1;
    }
    const char* copy = entry->bin->SetAlias(alias);
    if (copy == nullptr) return 0;
    // The first entry given an alias keeps it.
    if (FindByAlias(copy) != nullptr) return 1;
    const std::string_view text(copy);
    // Offsets and lengths are stored in 32 bits. Subtracting from the limit avoids a sum that
    // could wrap.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - aliasText_.size()) return 0;
    const AliasRow row{entry, static_cast<std::uint32_t>(aliasText_.size()),
                       static_cast<std::uint32_t>(text.size())};
    try {
        // Everything that may run out of memory happens in this block, with the new row added
        // last. A failure therefore leaves no alias row without its text or index entry.
        aliasIndex_.ReserveOne();
        if (aliasText_.size() + text.size() > aliasText_.capacity()) {
            // At least doubles the room: capacity 16 with 10 used and 8 to add becomes 32.
            aliasText_.reserve(
                std::max(2 * aliasText_.capacity(), aliasText_.size() + text.size()));
        }
        aliases_.push_back(row);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Must follow directly on the recorded offset, which is the text size before these characters.
    // The capacity is already there, so appending does not allocate.
    for (const char c : text) aliasText_.push_back(CharToLowerA(c));
    aliasIndex_.Insert(AliasHash(text), static_cast<std::uint32_t>(aliases_.size() - 1));
    return 1;
}

DictionaryEntry* MovieDictionary::FindByAlias(const char* alias) const {
    if (alias == nullptr) return nullptr;
    const std::string_view text(alias);
    // Aliases are compared by offset and length, because growing aliasText_ may move its
    // characters.
    const std::uint32_t row = aliasIndex_.Find(AliasHash(text), [&](std::uint32_t index) {
        const AliasRow& candidate = aliases_[index];
        return LowerEquals({aliasText_.data() + candidate.offset, candidate.length}, text);
    });
    return row != RowIndex::kNoRow ? aliases_[row].entry : nullptr;
}

DictionaryEntry* MovieDictionary::FindByAliasW(const char16_t* alias) const {
    if (alias == nullptr) return nullptr;
    // The index holds narrow text, so the name is converted first and the temporary copy is freed
    // on return.
    const OwnedTextA converted(WideToCP1252Dup(alias));
    if (!converted) return nullptr;
    return FindByAlias(converted.get());
}

int MovieDictionary::ComputeShareKey(Bin& bin) const {
    // With sharing switched off the answer is 0, so AddBin neither looks for twins nor indexes the
    // key.
    return sharing_ != 0 ? bin.ComputeKey() : 0;
}

void MovieDictionary::DiscardEntryBin(DictionaryEntry* entry) {
    if (entry == nullptr) return;
    // A borrowed bin belongs to someone else and is only forgotten. Clearing the pointer makes a
    // repeated call delete nothing.
    if (entry->borrowed == 0) delete entry->bin;
    entry->bin = nullptr;
}

// Uses ids as both result and work list: each bin appends what it references, and the loop runs on
// into the new items. Ids already in the list on entry are expanded too.
std::size_t MovieDictionary::CollectDependencies(std::int32_t id, IdList& ids) const {
    ids.push_back(id);
    std::unordered_set<std::int32_t> expanded;
    std::size_t i = 0;
    // A lone character that uses nothing, the common case, needs no set of expanded ids.
    if (ids.size() == 1) {
        if (Bin* bin = FindBin(id)) bin->CollectReferencedIds(ids);
        if (ids.size() == 1) return 1;
        expanded.insert(id);
        i = 1;
    }
    for (; i < ids.size(); ++i) {
        // Copied, and the list walked by index, because the call below may grow it and move its
        // elements.
        const std::int32_t current = ids[i];
        // Expanding an id once ends reference cycles. A repeated id stays in the list and counts
        // in the returned size.
        if (!expanded.insert(current).second) continue;
        if (Bin* bin = FindBin(current)) bin->CollectReferencedIds(ids);
    }
    return ids.size();
}

int MovieDictionary::IsIncludedFor(std::int32_t id, int outputKind) const {
    const DictionaryEntry* entry = FindById(id);
    return entry != nullptr ? entry->IncludesOutput(outputKind) : 0;
}

int MovieDictionary::CreateRootClip(const std::function<std::unique_ptr<Bin>()>& makeClip) {
    // A second call succeeds without running makeClip.
    if (rootEntry_ != nullptr) return 1;
    std::unique_ptr<Bin> clip = makeClip();
    if (!clip) return 0;
    std::int32_t id = kRootClipId;
    DictionaryEntry* entry = nullptr;
    // Added with share 0, so the root is never replaced by a twin. If adding fails, clip still
    // owns the bin and deletes it on return, and rootEntry_ stays null.
    if (AddBin(clip, 0, &id, &entry, nullptr, 0) != kAddBinAdded) return 0;
    rootEntry_ = entry;
    return 1;
}

}  // namespace quenvar
