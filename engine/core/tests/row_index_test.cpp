#include "engine/core/row_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quenvar {
namespace {

// A table of keys indexed by row; `collide` hashes every key alike, so that all rows share one
// probe run.
class KeyTable {
public:
    explicit KeyTable(bool collide) : collide_(collide) {}

    std::uint32_t Add(std::uint64_t key) {
        keys_.push_back(key);
        const auto row = static_cast<std::uint32_t>(keys_.size() - 1);
        index_.Insert(Hash(key), row);
        return row;
    }
    bool Erase(std::uint32_t row) { return index_.Erase(Hash(keys_.at(row)), row); }
    // at() throws should the index hand the predicate an erased mark or a row never added.
    std::uint32_t Find(std::uint64_t key) const {
        return index_.Find(Hash(key), [&](std::uint32_t row) { return keys_.at(row) == key; });
    }
    const RowIndex& Index() const { return index_; }

private:
    std::uint64_t Hash(std::uint64_t key) const {
        return collide_ ? 0x1234567812345678ull : key * 0x9E3779B97F4A7C15ull;
    }

    bool collide_;
    std::vector<std::uint64_t> keys_;
    RowIndex index_;
};

TEST(RowIndex, ErasedRowsVanishAndTheirKeysComeBack) {
    for (const bool collide : {true, false}) {
        SCOPED_TRACE(collide ? "one probe run" : "spread hashes");
        KeyTable table(collide);
        std::vector<std::uint32_t> rows;
        for (std::uint64_t key = 0; key < 300; ++key) rows.push_back(table.Add(key));
        for (std::uint64_t key = 0; key < 300; key += 2) EXPECT_TRUE(table.Erase(rows[key]));
        EXPECT_FALSE(table.Erase(rows[0]));  // already gone
        for (std::uint64_t key = 0; key < 300; ++key) {
            EXPECT_EQ(table.Find(key), key % 2 == 0 ? RowIndex::kNoRow : rows[key]) << key;
        }
        EXPECT_EQ(table.Find(1000), RowIndex::kNoRow);

        // Re-added keys take new rows, found past the marks of the old ones.
        for (std::uint64_t key = 0; key < 300; key += 2) rows[key] = table.Add(key);
        for (std::uint64_t key = 0; key < 300; ++key) EXPECT_EQ(table.Find(key), rows[key]) << key;
    }
}

TEST(RowIndex, EqualKeysAreFoundInTheOrderAdded) {
    KeyTable table(false);
    const std::uint32_t first = table.Add(5);
    const std::uint32_t second = table.Add(5);
    EXPECT_EQ(table.Find(5), first);
    EXPECT_TRUE(table.Erase(first));
    EXPECT_EQ(table.Find(5), second);
}

TEST(RowIndex, GrowsPastManyErasures) {
    KeyTable table(false);
    std::vector<std::uint32_t> rows;
    for (std::uint64_t key = 0; key < 2000; ++key) rows.push_back(table.Add(key));
    for (std::uint64_t key = 0; key < 1800; ++key) table.Erase(rows[key]);
    for (std::uint64_t key = 2000; key < 6000; ++key) rows.push_back(table.Add(key));
    for (std::uint64_t key = 0; key < 6000; ++key) {
        EXPECT_EQ(table.Find(key), key < 1800 ? RowIndex::kNoRow : rows[key]) << key;
    }
}

// Adding and erasing forever with few rows alive: the marks must neither fill every slot (a
// missing key would then be sought forever) nor make the slots grow without end.
TEST(RowIndex, ChurnKeepsTheSlotsBounded) {
    for (const bool collide : {true, false}) {
        SCOPED_TRACE(collide ? "one probe run" : "spread hashes");
        KeyTable table(collide);
        std::vector<std::uint32_t> alive;
        for (std::uint64_t key = 0; key < 20000; ++key) {
            alive.push_back(table.Add(key));
            if (alive.size() > 10) {
                EXPECT_TRUE(table.Erase(alive.front()));
                alive.erase(alive.begin());
            }
            ASSERT_EQ(table.Find(key + 1), RowIndex::kNoRow);
        }
        EXPECT_LE(table.Index().SlotCount(), 64u);
        EXPECT_EQ(table.Find(19995), alive[5]);
        EXPECT_EQ(table.Find(100), RowIndex::kNoRow);
    }
}

}  // namespace
}  // namespace quenvar
