// The dictionary of a movie's characters: owns every bin, gives each an id, shares identical
// bins, and finds them again by id, content key or alias.
//
// Public ids (those written to SWF files) count from 1 to kMaxPublicId; internal ids, for bins
// never written under their own id, count from kFirstInternalId.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/chunked_table.h"
#include "engine/core/row_index.h"

namespace quenvar {

inline constexpr std::int32_t kFirstPublicId = 1;
inline constexpr std::int32_t kMaxPublicId = 65000;
inline constexpr std::int32_t kFirstInternalId = 0x10000;
// Id argument of AddBin that asks for the next internal id.
inline constexpr std::int32_t kDrawInternalId = -2;
// Id of the root clip.
inline constexpr std::int32_t kRootClipId = 0;

// AddBin results.
inline constexpr int kAddBinShared = 2;
inline constexpr int kAddBinAdded = 1;
inline constexpr int kAddBinOutOfIds = -3;
inline constexpr int kAddBinOutOfMemory = -4;

// Output mask bits are 1 << OutputKind (0 SWF, 1 PDF, 2 listing). New entries are meant for
// every writer.
inline constexpr std::uint32_t kOutputMaskAll = 0x3F;

struct DictionaryEntry {
    Bin* bin = nullptr;  // owned unless `borrowed`; null once discarded
    std::uint32_t outputMask = kOutputMaskAll;
    std::int32_t borrowed = 0;  // non-zero: the bin is not deleted with the entry

    // 1 when the writer of `outputKind` includes the bin, else 0.
    int IncludesOutput(int outputKind) const;
};

class MovieDictionary {
public:
    MovieDictionary();
    MovieDictionary(const MovieDictionary&) = delete;
    MovieDictionary& operator=(const MovieDictionary&) = delete;
    ~MovieDictionary();

    // Discards every bin and entry and restarts the ids; sharing stays as it was.
    void Reset();

    // Registers `bin`:
    // - kAddBinShared: sharing was asked, the bin is shareable, and a registered bin has the same
    //   key and the same content (Bin::ContentEquals). `bin` is left with the caller, the outputs
    //   describe the existing entry.
    // - kAddBinAdded: the dictionary took `bin` (it is now null) under the id asked through `id`:
    //   a value of 0 or more is used as it is, kDrawInternalId draws NextInternalId, any other
    //   negative value (or no `id`) draws NextId. With `registerKey` the key is indexed for
    //   sharing; otherwise the bin's key is cleared so that it never matches.
    // - kAddBinOutOfIds, kAddBinOutOfMemory: nothing registered, `bin` stays the caller's. A
    //   null `bin` (a failed allocation of the caller's) gives kAddBinOutOfMemory.
    // Every output pointer may be null.
    int AddBin(std::unique_ptr<Bin>& bin, int share, std::int32_t* id = nullptr,
               DictionaryEntry** entry = nullptr, std::int32_t* entryIndex = nullptr,
               int registerKey = 1, BinKey* key = nullptr);
    // The same for a bin held by its own type; on success `bin` is null.
    template <typename T>
    int AddBin(std::unique_ptr<T>& bin, int share, std::int32_t* id = nullptr,
               DictionaryEntry** entry = nullptr, std::int32_t* entryIndex = nullptr,
               int registerKey = 1, BinKey* key = nullptr) {
        std::unique_ptr<Bin> base(bin.release());
        const int result = AddBin(base, share, id, entry, entryIndex, registerKey, key);
        bin.reset(static_cast<T*>(base.release()));
        return result;
    }

    // The next public id, or -1 once all of 1..kMaxPublicId have been handed out.
    std::int32_t NextId();
    bool PublicIdsUsedUp() const { return nextPublicId_ > kMaxPublicId; }
    // The next internal id, or -1 once the int32 range is used up.
    std::int32_t NextInternalId();

    // The entry at `index` in insertion order, or null.
    DictionaryEntry* EntryAt(std::size_t index) const;
    std::size_t EntryCount() const { return rows_.size(); }
    // The first entry registered under `id`, or null.
    DictionaryEntry* FindById(std::int32_t id) const;
    // The bin of `id` when its kind matches (kNone: any kind), else null.
    Bin* FindBin(std::int32_t id, BinKind kind = BinKind::kNone) const;
    // The first entry registered under the key, or null.
    DictionaryEntry* FindByKey(const BinKey& key) const;
    Bin* FindBinByKey(const BinKey& key) const;

    // Gives the entry's bin a copy of `alias` and indexes it (case ignored): 1, or 0 when the
    // entry has no bin, its id is not registered, or the copy cannot be made.
    int SetAlias(DictionaryEntry* entry, const char* alias);
    // The first entry indexed under the alias, ignoring case; null when none.
    DictionaryEntry* FindByAlias(const char* alias) const;
    // The alias converted to Windows-1252 (unmapped characters become blanks), then FindByAlias.
    DictionaryEntry* FindByAliasW(const char16_t* alias) const;

    // With sharing on, the bin's ComputeKey (non-zero: shareable); else 0.
    int ComputeShareKey(Bin& bin) const;
    // Deletes the entry's bin unless borrowed; the entry stays registered without a bin.
    void DiscardEntryBin(DictionaryEntry* entry);

    // Appends `id`, then the ids that the listed bins use, walking the list as it grows. Ids
    // are listed as often as they are used, but each id's bin is asked only once, so cycles
    // end. Returns the number of ids in the list.
    std::size_t CollectDependencies(std::int32_t id, IdList& ids) const;

    // 1 when the entry registered under `id` is meant for the writer of `outputKind`; 0 for such
    // an entry meant only for other writers and for unknown ids.
    int IsIncludedFor(std::int32_t id, int outputKind) const;

    // When there is no root entry: registers the bin that `makeClip` returns under id 0, not
    // shared and without a key; 1, or 0 when it cannot be made or registered. The movie layer
    // passes a factory of movie clips.
    int CreateRootClip(const std::function<std::unique_ptr<Bin>()>& makeClip);
    DictionaryEntry* RootEntry() const { return rootEntry_; }

    void SetSharing(int sharing) { sharing_ = sharing; }
    int Sharing() const { return sharing_; }

private:
    // A registered entry with what the indexes need of it, which outlives its bin.
    struct Row {
        DictionaryEntry entry;
        std::int32_t id = 0;
        BinKey key;                                    // as registered for sharing
        std::uint32_t nextSameKey = RowIndex::kNoRow;  // next row shared under the same key
    };
    // An alias as indexed: lower-cased text in aliasText_ and the entry it names.
    struct AliasRow {
        DictionaryEntry* entry = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    std::uint32_t FindRowById(std::int32_t id) const;
    // The first row registered for sharing under the key, or RowIndex::kNoRow.
    std::uint32_t FindKeyRow(const BinKey& key) const;

    // Rows never move, so entry pointers stay valid until Reset.
    ChunkedTable<Row, 256> rows_;
    RowIndex idIndex_;
    RowIndex keyIndex_;  // the first row of each key; later ones follow nextSameKey
    RowIndex aliasIndex_;
    std::vector<AliasRow> aliases_;
    std::string aliasText_;
    std::int32_t nextPublicId_ = kFirstPublicId;
    std::int32_t nextInternalId_ = kFirstInternalId;
    DictionaryEntry* rootEntry_ = nullptr;
    int sharing_ = 1;
};

}  // namespace quenvar
