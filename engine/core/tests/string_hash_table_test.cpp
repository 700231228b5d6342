/*
 * Tests a chained hash table whose mode decides how keys are hashed and compared: as pointer-sized
 * values, 8-bit or UTF-16 text with or without case, or blocks of a fixed number of bytes. The
 * first slots are the buckets, and colliding keys go into slots appended behind them. Equal keys
 * may be stored more than once, and lookup returns the earliest. The last test covers a table of
 * fixed-length text rows, which keeps rows in order of adding and finds their keys through a hash
 * index.
 */
#include "engine/core/string_hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/fixed_string_table.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

// Returns 0xdead for a missing key, which keeps it apart from a key stored with the value 0.
std::uintptr_t Find(const StringHashTable& table, HashKey key) {
    std::uintptr_t value = 0;
    return table.Lookup(key, &value) ? value : 0xdead;
}

// Each byte is added to the hash shifted left by four bits: 0x41, 0x42 gives 0x410 + 0x42 = 0x452,
// and in lower case 0x610 + 0x62 = 0x672. Bits that reach the top nibble are folded back in and
// cleared, so results stay below 0x10000000. For 0xC0 without case, 0xE0 counts as -32, giving
// 0xffffffe0, which folds to 0xfffff10 before the next byte.
TEST(StringHashTable, ElfHashValues) {
    const struct {
        std::vector<std::uint8_t> bytes;
        std::uint32_t hash;
        std::uint32_t hashNoCase;
    } rows[] = {
        {{}, 0, 0},
        {{0x41}, 0x41, 0x61},
        {{0x41, 0x42}, 0x452, 0x672},
        // Sixteen bytes fold the top nibble back in.
        {std::vector<std::uint8_t>(16, 0x61), 0x67771, 0x67771},
        {std::vector<std::uint8_t>(8, 0xff), 0x10ef, 0x1111eff},
        // Without case, bytes from 0x80 up add a negative number; 0xC0 lowers to 0xE0.
        {{0xc0, 0x42}, 0xc42, 0xffff192},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ELFHash(row.bytes.data(), row.bytes.size()), row.hash) << row.bytes.size();
        EXPECT_EQ(ELFHashNoCase(row.bytes.data(), row.bytes.size()), row.hashNoCase)
            << row.bytes.size();
    }
    const std::string text = "abcdefghijklmnop";
    EXPECT_EQ(ELFHash(text.data(), text.size()), 0xbb9a310u);
}

TEST(StringHashTable, ChainsGrowPastTheReservedSlots) {
    StringHashTable table(29, kHashKeyValue, false);
    EXPECT_EQ(table.Slots().Capacity(), 34u);
    EXPECT_EQ(table.Slots().Count(), 29u);

    // 29 ids that all fall into bucket 0.
    std::vector<std::uintptr_t> ids;
    for (std::uintptr_t id = 1; ids.size() < 29; ++id) {
        if (table.BucketOf(HashKey::Value(id)) == 0) ids.push_back(id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(table.Insert(HashKey::Value(ids[i]), i + 100), 1);
    }
    // The first id fills the bucket's own slot and the other 28 are appended, so 29 + 28 = 57.
    EXPECT_EQ(table.Slots().Count(), 57u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Find(table, HashKey::Value(ids[i])), i + 100) << ids[i];
    }
    EXPECT_EQ(table.Lookup(HashKey::Value(ids.back() + 29 * 4096), nullptr), 0);

    // Value keys are whole pointers: high bits tell keys apart that hash alike.
    const std::uintptr_t low = 0x12345678;
    const std::uintptr_t high = low | (std::uintptr_t{0x7f} << 40);
    ASSERT_EQ(table.BucketOf(HashKey::Value(low)), table.BucketOf(HashKey::Value(high)));
    // The key with high bits goes in first, so the search for the low one meets it earlier in the
    // same chain. Comparing only 32 bits would return 2 instead of 1.
    ASSERT_EQ(table.Insert(reinterpret_cast<const void*>(high), 2), 1);
    ASSERT_EQ(table.Insert(HashKey::Value(low), 1), 1);
    EXPECT_EQ(Find(table, reinterpret_cast<const void*>(low)), 1u);
    EXPECT_EQ(Find(table, HashKey::Value(high)), 2u);
}

TEST(StringHashTable, TextModesAndCase) {
    StringHashTable noCaseA(13, kHashKeyTextNoCaseA, false);
    ASSERT_EQ(noCaseA.Insert("Key", 1), 1);
    ASSERT_EQ(noCaseA.Add("Key", 2), 1);
    EXPECT_EQ(Find(noCaseA, "KEY"), 1u);        // the earliest of equal keys
    ASSERT_EQ(noCaseA.Insert("\xC0la", 3), 1);  // Windows-1252 capital A grave
    EXPECT_EQ(Find(noCaseA, "\xE0LA"), 3u);
    EXPECT_EQ(noCaseA.Lookup("Ke", nullptr), 0);

    StringHashTable exactA(13, kHashKeyTextA, false);
    ASSERT_EQ(exactA.Insert("Key", 1), 1);
    EXPECT_EQ(Find(exactA, "Key"), 1u);
    EXPECT_EQ(exactA.Lookup("key", nullptr), 0);

    StringHashTable exactW(13, kHashKeyTextW, false);
    ASSERT_EQ(exactW.Insert(u"Ключ", 4), 1);
    EXPECT_EQ(Find(exactW, u"Ключ"), 4u);
    EXPECT_EQ(exactW.Lookup(u"ключ", nullptr), 0);

    // UTF-16 keys without case: Cyrillic and Greek letters hash as they compare.
    StringHashTable noCaseW(7, kHashKeyTextNoCaseW, false);
    const struct {
        const char16_t* stored;
        const char16_t* asked;
    } pairs[] = {
        {u"Привет", u"пРИВЕТ"},
        {u"ΣΟΦΙΑ", u"σοφια"},
        {u"Straße", u"STRASSE"},  // no simple mapping makes these equal
        {u"Mixed Ἀθῆναι", u"mIXED ἀθῆναι"},
    };
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        ASSERT_EQ(noCaseW.Insert(pairs[i].stored, i + 10), 1);
    }
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const bool equal = i != 2;
        if (equal) {
            // Keys that compare equal must also land in the same bucket, or lookup would search
            // the wrong chain.
            EXPECT_EQ(noCaseW.BucketOf(pairs[i].stored), noCaseW.BucketOf(pairs[i].asked)) << i;
        }
        EXPECT_EQ(Find(noCaseW, pairs[i].asked), equal ? i + 10 : 0xdead) << i;
    }
    // ASCII keys keep the buckets of the 8-bit hash of their low bytes.
    EXPECT_EQ(noCaseW.BucketOf(u"AB"), ELFHash("a\0b\0", 4) % 7);
}

TEST(StringHashTable, BinaryKeysAndBadKeys) {
    // The mode 3 is the key length in bytes. Both keys start with a zero byte and differ only in
    // the last one, so treating them as text would fail.
    StringHashTable binary(5, 3, false);
    const std::uint8_t a[3] = {0, 1, 2};
    const std::uint8_t b[3] = {0, 1, 3};
    ASSERT_EQ(binary.Insert(static_cast<const void*>(a), 1), 1);
    EXPECT_EQ(Find(binary, static_cast<const void*>(a)), 1u);
    EXPECT_EQ(binary.Lookup(static_cast<const void*>(b), nullptr), 0);

    // Missing and empty keys and unknown modes fail without using a slot.
    StringHashTable text(5, kHashKeyTextA, false);
    EXPECT_EQ(text.Insert("", 1), 0);
    EXPECT_EQ(text.Insert(static_cast<const char*>(nullptr), 1), 0);
    EXPECT_EQ(text.Lookup("", nullptr), 0);
    EXPECT_EQ(text.Lookup(static_cast<const char*>(nullptr), nullptr), 0);
    StringHashTable wide(5, kHashKeyTextNoCaseW, false);
    EXPECT_EQ(wide.Insert(u"", 1), 0);
    EXPECT_EQ(binary.Insert(static_cast<const void*>(nullptr), 1), 0);
    StringHashTable unknown(5, -5, false);
    EXPECT_EQ(unknown.Insert("x", 1), 0);
    EXPECT_EQ(unknown.Lookup("x", nullptr), 0);
    for (const StringHashTable* table : {&text, &wide, &binary, &unknown}) {
        // A count still at 5 shows that no slot was appended, and the loop then looks for bucket
        // slots in use. Only the binary table has one, from its single successful insert.
        ASSERT_EQ(table->Slots().Count(), 5u);
        int used = 0;
        for (std::uint32_t i = 0; i < 5; ++i) used += table->Slots().At(i)->next != kHashSlotEmpty;
        EXPECT_EQ(used, table == &binary ? 1 : 0);
    }

    // A bucket count below 1 still gives a working table.
    StringHashTable tiny(0, kHashKeyTextA, false);
    EXPECT_EQ(tiny.BucketCount(), 1);
    ASSERT_EQ(tiny.Insert("a", 1), 1);
    ASSERT_EQ(tiny.Insert("b", 2), 1);
    EXPECT_EQ(Find(tiny, "b"), 2u);
}

TEST(StringHashTable, OwnedValuesAreFreedOnce) {
    StringHashTable table(3, kHashKeyTextA, true);
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g"}) {
        // Two bytes copy the letter and its terminator, and the table takes over the block. Seven
        // keys in three buckets put at least four values in appended slots, so freeing has to
        // cover those too.
        ASSERT_EQ(table.Insert(key, reinterpret_cast<std::uintptr_t>(MemDuplicate(key, 2))), 1);
    }
    ASSERT_EQ(table.Insert("null", 0), 1);
    char* value = reinterpret_cast<char*>(Find(table, "e"));
    EXPECT_STREQ(value, "e");
    table.FreeValues();
    // The key is still found, now with the value 0. Pointers looked up before the call, such as
    // the one above, are dangling from here on.
    EXPECT_EQ(Find(table, "e"), 0u);
    // The destructor frees again: nothing may be freed twice (the sanitizer build checks).
}

// Random keys against a std::multimap, whose equal keys keep their insertion order.
TEST(StringHashTable, MatchesMultimapModel) {
    const struct {
        HashKeyMode mode;
        std::u16string alphabet;
        // The model's key: case folded for the modes that ignore it.
        bool fold;
    } modes[] = {
        {kHashKeyTextW, u"aAбБ", false},
        {kHashKeyTextNoCaseW, u"aAбБσΣ", true},
    };
    // The fixed seed makes a failing sequence repeat on the next run.
    std::mt19937 random(1234);
    for (const auto& mode : modes) {
        StringHashTable table(17, mode.mode, false);
        std::multimap<std::u16string, std::uintptr_t> model;
        auto fold = [&](std::u16string key) {
            for (char16_t& c : key) {
                // Covers just the capitals in the two alphabets. The Cyrillic and Greek ones lie
                // 32 below their small letters, as U+0411 does below U+0431.
                if (mode.fold && (c == u'A' || c == u'Б' || c == u'Σ'))
                    c = c == u'A' ? u'a' : c + 32;
            }
            return key;
        };
        auto randomKey = [&] {
            // One to three units, never none, since empty keys are refused. The first alphabet
            // allows only 4 + 16 + 64 = 84 keys, so 300 inserts are bound to repeat some.
            std::u16string key(1 + random() % 3, u' ');
            for (char16_t& c : key) c = mode.alphabet[random() % mode.alphabet.size()];
            return key;
        };
        for (std::uintptr_t value = 1; value <= 300; ++value) {
            const std::u16string key = randomKey();
            // The string dies at the end of each turn, so later lookups work only if the table
            // keeps its own copy of the text.
            ASSERT_EQ(table.Insert(key.c_str(), value), 1);
            model.emplace(fold(key), value);
        }
        for (int i = 0; i < 500; ++i) {
            const std::u16string key = randomKey();
            const auto found = model.find(fold(key));
            const auto range = model.equal_range(fold(key));
            // The start of the range is the earliest insert. The result of find tells only whether
            // the key exists, as it may point to any of several equal entries.
            const std::uintptr_t expected = found == model.end() ? 0xdead : range.first->second;
            ASSERT_EQ(Find(table, key.c_str()), expected) << mode.mode;
        }
    }
}

TEST(FixedStringTable, RowsInOrderWithACaseFreeIndex) {
    FixedStringTable table(kHashKeyTextNoCaseW, 128);
    FixedStringRow row{};
    const std::u16string names[] = {u"__chart.legend", u"Ширина", u"system.fontsize"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Copying writes no terminator, so the row is cleared first. Otherwise the second name
        // would be followed by "t.legend" left over from the longer first one.
        row.fill(0);
        names[i].copy(row.data(), names[i].size());
        EXPECT_EQ(table.Add(names[i].c_str(), row), static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(std::u16string(table.At(1)->data()), u"Ширина");
    EXPECT_EQ(table.At(3), nullptr);
    EXPECT_EQ(table.Contains(u"ШИРИНА"), 1);
    EXPECT_EQ(table.Contains(u"System.FontSize"), 1);
    EXPECT_EQ(table.Contains(u"width"), 0);

    // A key that cannot be indexed stores no row.
    EXPECT_EQ(table.Add(u"", row), -1);
    EXPECT_EQ(table.Count(), 3u);

    // A full row keeps its terminator.
    row.fill(u'x');
    // The row arrives without any zero unit, so the table has to end it itself, at the cost of the
    // last character. Index 3 also shows that the refused add used up no row number.
    EXPECT_EQ(table.Add(u"long", row), 3);
    EXPECT_EQ(std::u16string(table.At(3)->data()).size(), kFixedStringUnits - 1);
}

}  // namespace
}  // namespace quenvar
