#include "engine/core/movie_dictionary.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"

namespace quenvar {
namespace {

// The alias index key: aliases match ignoring case.
std::string LowerAlias(const char* alias) {
    std::string key(alias);
    for (char& c : key) c = CharToLowerA(c);
    return key;
}

}  // namespace

int DictionaryEntry::IncludesOutput(int outputKind) const {
    if (outputKind < 0 || outputKind > 31) return 0;
    return (outputMask >> outputKind) & 1u;
}

std::size_t MovieDictionary::KeyHash::operator()(const BinKey& key) const {
    std::uint64_t h = key.words[0];
    h = h * 0x9E3779B97F4A7C15ull ^ key.words[1];
    h = h * 0x9E3779B97F4A7C15ull ^ key.words[2];
    return static_cast<std::size_t>(h ^ (h >> 29));
}

MovieDictionary::MovieDictionary() {
    Reset();
}

MovieDictionary::~MovieDictionary() {
    Reset();
}

void MovieDictionary::Reset() {
    for (auto& entry : entries_) DiscardEntryBin(entry.get());
    entries_.clear();
    idIndex_.clear();
    keyIndex_.clear();
    aliasIndex_.clear();
    rootEntry_ = nullptr;
    nextPublicId_ = kFirstPublicId;
    nextInternalId_ = kFirstInternalId;
}

int MovieDictionary::AddBin(std::unique_ptr<Bin>& bin, int share, std::int32_t* id,
                            DictionaryEntry** entry, std::int32_t* entryIndex, int registerKey,
                            BinKey* key) {
    if (!bin) return kAddBinOutOfMemory;
    const bool shareable = ComputeShareKey(*bin) != 0;

    if (share != 0 && shareable) {
        const auto found = keyIndex_.find(bin->Key());
        if (found != keyIndex_.end()) {
            for (const std::size_t index : found->second) {
                DictionaryEntry* existing = entries_[index].get();
                const Bin* other = existing->bin;
                // Equal keys may still be different content: share only a true twin.
                if (other == nullptr || other->Kind() != bin->Kind() ||
                    !other->ContentEquals(*bin)) {
                    continue;
                }
                if (id != nullptr) *id = other->Id();
                if (entry != nullptr) *entry = existing;
                if (entryIndex != nullptr) *entryIndex = static_cast<std::int32_t>(index);
                if (key != nullptr) *key = bin->Key();
                return kAddBinShared;
            }
        }
    }

    std::unique_ptr<DictionaryEntry> newEntry(new (std::nothrow) DictionaryEntry);
    if (!newEntry) return kAddBinOutOfMemory;

    const std::int32_t savedPublicId = nextPublicId_;
    const std::int32_t savedInternalId = nextInternalId_;
    std::int32_t newId = 0;
    if (id != nullptr && *id >= 0) {
        newId = *id;
    } else if (id != nullptr && *id == kDrawInternalId) {
        newId = NextInternalId();
    } else {
        newId = NextId();
    }
    if (newId < 0) return kAddBinOutOfIds;

    // A key shared by bins added without sharing would hand them out to later callers.
    const bool indexKey = share != 0 && shareable && registerKey != 0;
    const std::size_t index = entries_.size();
    std::vector<std::size_t>* keyEntries = nullptr;
    try {
        // Growth by half keeps registering many characters linear.
        if (index == entries_.capacity()) {
            entries_.reserve(std::max<std::size_t>(16, index + index / 2));
        }
        if (indexKey) {
            keyEntries = &keyIndex_[bin->Key()];
            keyEntries->reserve(keyEntries->size() + 1);
        }
        idIndex_.try_emplace(newId, index);
    } catch (const std::bad_alloc&) {
        if (keyEntries != nullptr && keyEntries->empty()) keyIndex_.erase(bin->Key());
        nextPublicId_ = savedPublicId;
        nextInternalId_ = savedInternalId;
        return kAddBinOutOfMemory;
    }

    if (keyEntries != nullptr) {
        keyEntries->push_back(index);
    } else {
        bin->Key().Clear();
    }
    bin->SetId(newId);
    newEntry->bin = bin.release();
    DictionaryEntry* added = newEntry.get();
    entries_.push_back(std::move(newEntry));

    if (id != nullptr) *id = newId;
    if (entry != nullptr) *entry = added;
    if (entryIndex != nullptr) *entryIndex = static_cast<std::int32_t>(index);
    if (key != nullptr) *key = added->bin->Key();
    return kAddBinAdded;
}

std::int32_t MovieDictionary::NextId() {
    if (nextPublicId_ > kMaxPublicId) return -1;
    return nextPublicId_++;
}

std::int32_t MovieDictionary::NextInternalId() {
    if (nextInternalId_ == std::numeric_limits<std::int32_t>::max()) return -1;
    return nextInternalId_++;
}

DictionaryEntry* MovieDictionary::EntryAt(std::size_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

DictionaryEntry* MovieDictionary::FindById(std::int32_t id) const {
    const auto found = idIndex_.find(id);
    return found != idIndex_.end() ? entries_[found->second].get() : nullptr;
}

Bin* MovieDictionary::FindBin(std::int32_t id, BinKind kind) const {
    const DictionaryEntry* entry = FindById(id);
    if (entry == nullptr || entry->bin == nullptr) return nullptr;
    if (kind != BinKind::kNone && entry->bin->Kind() != kind) return nullptr;
    return entry->bin;
}

DictionaryEntry* MovieDictionary::FindByKey(const BinKey& key) const {
    const auto found = keyIndex_.find(key);
    if (found == keyIndex_.end() || found->second.empty()) return nullptr;
    return entries_[found->second.front()].get();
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
    try {
        aliasIndex_.try_emplace(LowerAlias(copy), entry);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

DictionaryEntry* MovieDictionary::FindByAlias(const char* alias) const {
    if (alias == nullptr) return nullptr;
    try {
        const auto found = aliasIndex_.find(LowerAlias(alias));
        return found != aliasIndex_.end() ? found->second : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DictionaryEntry* MovieDictionary::FindByAliasW(const char16_t* alias) const {
    if (alias == nullptr) return nullptr;
    const OwnedTextA converted(WideToCP1252Dup(alias));
    if (!converted) return nullptr;
    return FindByAlias(converted.get());
}

int MovieDictionary::ComputeShareKey(Bin& bin) const {
    return sharing_ != 0 ? bin.ComputeKey() : 0;
}

void MovieDictionary::DiscardEntryBin(DictionaryEntry* entry) {
    if (entry == nullptr) return;
    if (entry->borrowed == 0) delete entry->bin;
    entry->bin = nullptr;
}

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
        const std::int32_t current = ids[i];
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
    if (rootEntry_ != nullptr) return 1;
    std::unique_ptr<Bin> clip = makeClip();
    if (!clip) return 0;
    std::int32_t id = kRootClipId;
    DictionaryEntry* entry = nullptr;
    if (AddBin(clip, 0, &id, &entry, nullptr, 0) != kAddBinAdded) return 0;
    rootEntry_ = entry;
    return 1;
}

}  // namespace quenvar
