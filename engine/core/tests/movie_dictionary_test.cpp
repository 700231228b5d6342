#include "engine/core/movie_dictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {
namespace {

// A shareable bin whose key is given (so that keys can collide) and whose content is a number.
class KeyedBin : public Bin {
public:
    KeyedBin(std::uint32_t key, int content, int* deletions = nullptr)
        : Bin(BinKind::kShape), keyWord_(key), content_(content), deletions_(deletions) {}
    ~KeyedBin() override {
        if (deletions_ != nullptr) ++*deletions_;
    }
    int ComputeKey() override {
        Key().Clear();
        Key().words[0] = keyWord_;
        return 1;
    }
    bool ContentEquals(const Bin& other) const override {
        return other.Kind() == Kind() && static_cast<const KeyedBin&>(other).content_ == content_;
    }

private:
    std::uint32_t keyWord_;
    int content_;
    int* deletions_;
};

// A bin that uses other characters.
class UsingBin : public Bin {
public:
    explicit UsingBin(std::vector<std::int32_t> uses)
        : Bin(BinKind::kMovieClip), uses_(std::move(uses)) {}
    int CollectReferencedIds(IdList& ids) override {
        ids.insert(ids.end(), uses_.begin(), uses_.end());
        return static_cast<int>(uses_.size());
    }
    void Use(std::int32_t id) { uses_.push_back(id); }

private:
    std::vector<std::int32_t> uses_;
};

std::int32_t AddUnshared(MovieDictionary& dictionary, std::unique_ptr<Bin> bin,
                         std::int32_t id = -1) {
    EXPECT_EQ(dictionary.AddBin(bin, 0, &id), kAddBinAdded);
    return id;
}

TEST(MovieDictionary, PublicIdsRunFromOneTo65000ThenFail) {
    MovieDictionary dictionary;
    EXPECT_EQ(dictionary.NextId(), 1);
    for (int i = 2; i < kMaxPublicId; ++i) dictionary.NextId();
    EXPECT_EQ(dictionary.NextId(), 65000);
    EXPECT_EQ(dictionary.NextId(), -1);
    EXPECT_EQ(dictionary.NextId(), -1);

    // Registration fails with the ids exhausted and leaves the bin with the caller.
    std::unique_ptr<Bin> bin = std::make_unique<KeyedBin>(1, 1);
    std::int32_t id = -1;
    EXPECT_EQ(dictionary.AddBin(bin, 1, &id), kAddBinOutOfIds);
    EXPECT_NE(bin, nullptr);
    EXPECT_EQ(dictionary.EntryCount(), 0u);
    // Fixed and internal ids are still available.
    id = kDrawInternalId;
    EXPECT_EQ(dictionary.AddBin(bin, 1, &id), kAddBinAdded);
    EXPECT_EQ(id, kFirstInternalId);

    dictionary.Reset();
    EXPECT_EQ(dictionary.NextId(), 1);
    EXPECT_EQ(dictionary.NextInternalId(), kFirstInternalId);
}

TEST(MovieDictionary, IdSources) {
    MovieDictionary dictionary;
    std::unique_ptr<Bin> bin = std::make_unique<KeyedBin>(1, 1);
    EXPECT_EQ(dictionary.AddBin(bin, 0), kAddBinAdded);  // no id pointer: a public id
    EXPECT_EQ(bin, nullptr);
    EXPECT_EQ(AddUnshared(dictionary, std::make_unique<KeyedBin>(2, 2), -7), 2);
    EXPECT_EQ(AddUnshared(dictionary, std::make_unique<KeyedBin>(3, 3), kDrawInternalId), 0x10000);
    EXPECT_EQ(AddUnshared(dictionary, std::make_unique<KeyedBin>(4, 4), kDrawInternalId), 0x10001);
    // A fixed id is used as it is; a second bin under it stays behind the first.
    EXPECT_EQ(AddUnshared(dictionary, std::make_unique<KeyedBin>(5, 5), 500), 500);
    EXPECT_EQ(AddUnshared(dictionary, std::make_unique<KeyedBin>(6, 6), 500), 500);
    EXPECT_EQ(dictionary.EntryCount(), 6u);
    EXPECT_EQ(dictionary.FindById(500), dictionary.EntryAt(4));
    EXPECT_EQ(dictionary.FindBin(1)->Id(), 1);
    EXPECT_EQ(dictionary.FindBin(1, BinKind::kShape), dictionary.EntryAt(0)->bin);
    EXPECT_EQ(dictionary.FindBin(1, BinKind::kFont), nullptr);
    EXPECT_EQ(dictionary.FindById(3), nullptr);
    EXPECT_EQ(dictionary.EntryAt(6), nullptr);
}

TEST(MovieDictionary, SharesOnlyBinsWithEqualKeyAndContent) {
    MovieDictionary dictionary;
    std::unique_ptr<KeyedBin> first = std::make_unique<KeyedBin>(0xAB, 1);
    DictionaryEntry* firstEntry = nullptr;
    ASSERT_EQ(dictionary.AddBin(first, 1, nullptr, &firstEntry), kAddBinAdded);

    // Same key and content: the existing entry comes back, the new bin stays the caller's.
    std::unique_ptr<KeyedBin> twin = std::make_unique<KeyedBin>(0xAB, 1);
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    std::int32_t index = -1;
    BinKey key;
    EXPECT_EQ(dictionary.AddBin(twin, 1, &id, &entry, &index, 1, &key), kAddBinShared);
    EXPECT_NE(twin, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(entry, firstEntry);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(key.words[0], 0xABu);
    EXPECT_EQ(dictionary.EntryCount(), 1u);

    // A colliding key with other content is a new character.
    std::unique_ptr<KeyedBin> collision = std::make_unique<KeyedBin>(0xAB, 2);
    id = -1;
    EXPECT_EQ(dictionary.AddBin(collision, 1, &id), kAddBinAdded);
    EXPECT_EQ(id, 2);
    BinKey probe;
    probe.words[0] = 0xAB;
    EXPECT_EQ(dictionary.FindByKey(probe), firstEntry);
    // ... and a later twin of it is shared with it, not with the first.
    std::unique_ptr<KeyedBin> secondTwin = std::make_unique<KeyedBin>(0xAB, 2);
    id = -1;
    EXPECT_EQ(dictionary.AddBin(secondTwin, 1, &id), kAddBinShared);
    EXPECT_EQ(id, 2);

    // Without the share flag: never shared, never found by key.
    MovieDictionary other;
    std::unique_ptr<KeyedBin> unshared = std::make_unique<KeyedBin>(0x77, 1);
    ASSERT_EQ(other.AddBin(unshared, 0), kAddBinAdded);
    probe.words[0] = 0x77;
    EXPECT_EQ(other.FindByKey(probe), nullptr);
    EXPECT_TRUE(other.EntryAt(0)->bin->Key().IsEmpty());
    std::unique_ptr<KeyedBin> again = std::make_unique<KeyedBin>(0x77, 1);
    EXPECT_EQ(other.AddBin(again, 1), kAddBinAdded);

    // With sharing switched off nothing is shared.
    other.SetSharing(0);
    std::unique_ptr<KeyedBin> third = std::make_unique<KeyedBin>(0x77, 1);
    EXPECT_EQ(other.AddBin(third, 1), kAddBinAdded);
    EXPECT_EQ(other.EntryCount(), 3u);
}

TEST(MovieDictionary, DiscardedBinsAreNotShared) {
    int deletions = 0;
    MovieDictionary dictionary;
    std::unique_ptr<KeyedBin> bin = std::make_unique<KeyedBin>(5, 5, &deletions);
    DictionaryEntry* entry = nullptr;
    ASSERT_EQ(dictionary.AddBin(bin, 1, nullptr, &entry), kAddBinAdded);
    dictionary.DiscardEntryBin(entry);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(entry->bin, nullptr);
    EXPECT_EQ(dictionary.FindById(1), entry);
    EXPECT_EQ(dictionary.FindBin(1), nullptr);

    std::unique_ptr<KeyedBin> twin = std::make_unique<KeyedBin>(5, 5, &deletions);
    std::int32_t id = -1;
    EXPECT_EQ(dictionary.AddBin(twin, 1, &id), kAddBinAdded);
    EXPECT_EQ(id, 2);
}

TEST(MovieDictionary, ResetDeletesOwnedBinsOnly) {
    int deletions = 0;
    KeyedBin borrowed(9, 9, &deletions);
    {
        MovieDictionary dictionary;
        AddUnshared(dictionary, std::make_unique<KeyedBin>(1, 1, &deletions));
        std::unique_ptr<Bin> view(&borrowed);
        DictionaryEntry* entry = nullptr;
        ASSERT_EQ(dictionary.AddBin(view, 0, nullptr, &entry), kAddBinAdded);
        entry->borrowed = 1;
        dictionary.Reset();
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(dictionary.EntryCount(), 0u);
        EXPECT_EQ(dictionary.FindById(1), nullptr);
        AddUnshared(dictionary, std::make_unique<KeyedBin>(1, 1, &deletions));
    }
    EXPECT_EQ(deletions, 2);
}

TEST(MovieDictionary, AliasesIgnoreCase) {
    MovieDictionary dictionary;
    AddUnshared(dictionary, std::make_unique<KeyedBin>(1, 1));
    AddUnshared(dictionary, std::make_unique<KeyedBin>(2, 2));
    DictionaryEntry* first = dictionary.EntryAt(0);
    DictionaryEntry* second = dictionary.EntryAt(1);

    EXPECT_EQ(dictionary.SetAlias(first, "Logo\xC9"), 1);
    EXPECT_STREQ(first->bin->Alias(), "Logo\xC9");
    EXPECT_EQ(dictionary.FindByAlias("lOGO\xE9"), first);
    EXPECT_EQ(dictionary.FindByAliasW(u"LOGO\u00e9"), first);
    EXPECT_EQ(dictionary.FindByAlias("Logo"), nullptr);

    // The euro sign converts to its Windows-1252 byte; unmapped characters to a blank.
    EXPECT_EQ(dictionary.SetAlias(second, "\x80 x"), 1);
    EXPECT_EQ(dictionary.FindByAliasW(u"\u20ac\u4e00X"), second);

    // The first entry indexed under an alias keeps it.
    EXPECT_EQ(dictionary.SetAlias(second, "LOGO\xC9"), 1);
    EXPECT_EQ(dictionary.FindByAlias("logo\xE9"), first);

    // An entry whose bin's id is not registered gets no alias.
    DictionaryEntry stray;
    KeyedBin unregistered(3, 3);
    stray.bin = &unregistered;
    EXPECT_EQ(dictionary.SetAlias(&stray, "stray"), 0);
    EXPECT_EQ(dictionary.FindByAlias("stray"), nullptr);
    EXPECT_EQ(dictionary.SetAlias(nullptr, "x"), 0);
}

// Thousands of entries: the indexes grow many times over, entries stay where they were, and a
// long run of colliding keys still shares with the right one.
TEST(MovieDictionary, LargeDictionaryKeepsEntriesFindable) {
    constexpr int kCount = 3000;
    MovieDictionary dictionary;
    std::vector<DictionaryEntry*> entries;
    for (int i = 0; i < kCount; ++i) {
        // Every tenth bin collides with the key of bin 0.
        auto bin = std::make_unique<KeyedBin>(i % 10 == 0 ? 0 : i, i);
        DictionaryEntry* entry = nullptr;
        ASSERT_EQ(dictionary.AddBin(bin, 1, nullptr, &entry), kAddBinAdded);
        ASSERT_EQ(dictionary.SetAlias(entry, ("Bar" + std::to_string(i)).c_str()), 1);
        entries.push_back(entry);
    }
    ASSERT_EQ(dictionary.EntryCount(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(dictionary.EntryAt(static_cast<std::size_t>(i)), entries[i]);
        EXPECT_EQ(dictionary.FindById(i + 1), entries[i]);
        EXPECT_EQ(dictionary.FindByAlias(("BAR" + std::to_string(i)).c_str()), entries[i]);
    }
    EXPECT_EQ(dictionary.FindById(kCount + 1), nullptr);
    EXPECT_EQ(dictionary.FindByAlias("bar3000"), nullptr);
    BinKey probe;
    probe.words[0] = 1234;
    EXPECT_EQ(dictionary.FindByKey(probe), entries[1234]);
    probe.words[0] = 0;
    EXPECT_EQ(dictionary.FindByKey(probe), entries[0]);

    // Twins of the last colliding bin and of a plain one come back as those entries.
    for (const int content : {kCount - 10, 777}) {
        auto twin = std::make_unique<KeyedBin>(content % 10 == 0 ? 0 : content, content);
        std::int32_t id = -1;
        EXPECT_EQ(dictionary.AddBin(twin, 1, &id), kAddBinShared);
        EXPECT_EQ(id, content + 1);
    }
    // A new content under the colliding key joins the end of its run and is shared later.
    auto fresh = std::make_unique<KeyedBin>(0, -1);
    std::int32_t id = -1;
    EXPECT_EQ(dictionary.AddBin(fresh, 1, &id), kAddBinAdded);
    auto freshTwin = std::make_unique<KeyedBin>(0, -1);
    std::int32_t twinId = -1;
    EXPECT_EQ(dictionary.AddBin(freshTwin, 1, &twinId), kAddBinShared);
    EXPECT_EQ(twinId, id);
}

TEST(MovieDictionary, DependenciesListRepeatsAndSurviveCycles) {
    MovieDictionary dictionary;
    auto clip = std::make_unique<UsingBin>(std::vector<std::int32_t>{2, 2, 3});
    UsingBin* clipView = clip.get();
    AddUnshared(dictionary, std::move(clip), 1);
    AddUnshared(dictionary, std::make_unique<KeyedBin>(2, 2), 2);
    // 3 uses 4 and goes back to 1; 4 uses itself; 9 is not registered.
    AddUnshared(dictionary, std::make_unique<UsingBin>(std::vector<std::int32_t>{4, 1}), 3);
    AddUnshared(dictionary, std::make_unique<UsingBin>(std::vector<std::int32_t>{4, 9}), 4);

    IdList ids;
    EXPECT_EQ(dictionary.CollectDependencies(1, ids), 8u);
    EXPECT_EQ(ids, (IdList{1, 2, 2, 3, 4, 1, 4, 9}));

    // Without cycles nothing changes: a leaf lists only itself.
    IdList leaf;
    EXPECT_EQ(dictionary.CollectDependencies(2, leaf), 1u);
    clipView->Use(1);
    IdList self;
    EXPECT_EQ(dictionary.CollectDependencies(1, self), 9u);
}

TEST(MovieDictionary, OutputMaskSelectsWriters) {
    MovieDictionary dictionary;
    AddUnshared(dictionary, std::make_unique<KeyedBin>(1, 1));
    AddUnshared(dictionary, std::make_unique<KeyedBin>(2, 2));
    dictionary.EntryAt(1)->outputMask = 1u << 1;  // meant only for the PDF writer
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(dictionary.IsIncludedFor(1, kind), 1) << kind;
        EXPECT_EQ(dictionary.IsIncludedFor(2, kind), kind == 1 ? 1 : 0) << kind;
    }
    EXPECT_EQ(dictionary.IsIncludedFor(77, 0), 0);
    EXPECT_EQ(dictionary.EntryAt(0)->IncludesOutput(40), 0);
}

TEST(MovieDictionary, RootClipFromFactory) {
    MovieDictionary dictionary;
    EXPECT_EQ(dictionary.CreateRootClip([] { return std::unique_ptr<Bin>(); }), 0);
    EXPECT_EQ(dictionary.RootEntry(), nullptr);
    int made = 0;
    const auto factory = [&made] {
        ++made;
        return std::unique_ptr<Bin>(std::make_unique<UsingBin>(std::vector<std::int32_t>{}));
    };
    EXPECT_EQ(dictionary.CreateRootClip(factory), 1);
    EXPECT_EQ(dictionary.CreateRootClip(factory), 1);
    EXPECT_EQ(made, 1);
    ASSERT_NE(dictionary.RootEntry(), nullptr);
    EXPECT_EQ(dictionary.RootEntry()->bin->Id(), kRootClipId);
    EXPECT_EQ(dictionary.FindById(0), dictionary.RootEntry());
    EXPECT_EQ(dictionary.NextId(), 1);  // the root draws no public id
    dictionary.Reset();
    EXPECT_EQ(dictionary.RootEntry(), nullptr);
}

}  // namespace
}  // namespace quenvar
