/*
 * Keeps glyph records and kerning pairs in sorted arrays, and turns font and face identities into
 * key texts and back. Lookup and insertion share one binary search: its negative result names the
 * gap where a missing key belongs, and the insertion opens that gap. Kerning pairs can also be
 * appended in any order, but SortAndMerge must then run before the next search, which assumes
 * sorted entries.
 */
#include "engine/movie/font_tables.h"

#include <algorithm>

#include "engine/core/hex_digits.h"
#include "engine/core/memory.h"

namespace quenvar {

namespace {

// Opens a gap at `position` (at most the count) and stores the item there; its index or -1.
template <typename Item>
std::int32_t InsertAt(PtrArray<Item>& items, std::uint32_t position, const Item& item) {
    // Appending first makes the array grow, so a failure returns before any entry has moved. The
    // shift then overwrites the appended copy. Items move as raw bytes, so Item must be trivially
    // copyable, and `item` must not refer into this array.
    const std::int32_t last = items.Append(item);
    if (last < 0) return -1;
    const auto end = static_cast<std::uint32_t>(last);
    if (position >= end) return last;
    Item* base = items.At(0);
    MemMove(base + position + 1, base + position, (end - position) * sizeof(Item));
    base[position] = item;
    return static_cast<std::int32_t>(position);
}

// The binary search shared by both tables, over `count` keys read by `keyAt`.
template <typename KeyAt>
std::int32_t SearchSorted(std::uint32_t count, std::uint16_t key, KeyAt keyAt) {
    if (count == 0) return kTableEmpty;
    if (key > keyAt(count - 1)) return kTableAfterLast;
    std::int32_t lower = 0;
    auto upper = static_cast<std::int32_t>(count) - 1;
    while (lower <= upper) {
        const std::int32_t middle = lower + (upper - lower) / 2;
        const std::uint16_t found = keyAt(static_cast<std::uint32_t>(middle));
        if (found == key) return middle;
        if (key < found) {
            upper = middle - 1;
        } else {
            lower = middle + 1;
        }
    }
    // On a miss the loop leaves `lower` at the first larger key, which exists because keys above
    // the last one returned early. With keys 10, 20, 30 and key 25, `lower` ends at 2 and the
    // result is -5, which InsertionIndex turns back into 2.
    const std::uint16_t atLower = keyAt(static_cast<std::uint32_t>(lower));
    if (key < atLower) return -(lower + 3);
    if (key == atLower) return lower;
    return -(lower + 4);
}

// The insertion index that a search result names: "after entry i" is "before entry i + 1".
std::uint32_t InsertionIndex(std::int32_t found, std::uint32_t count) {
    if (found == kTableEmpty || found == kTableAfterLast) return count;
    return static_cast<std::uint32_t>(-found - 3);
}

void AppendHex(std::u16string& text, std::uint32_t value) {
    char16_t digits[8];
    int n = 0;
    // Digits come out lowest first and are written in reverse. The do loop gives zero its single
    // 0, and eight places hold any 32-bit value.
    do {
        digits[n++] = u"0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    while (n > 0) text.push_back(digits[--n]);
}

}  // namespace

void SetFontName(char16_t (&buffer)[kFontNameUnits], std::u16string_view name) {
    const std::size_t n = std::min(name.size(), kFontNameMaxUnits);
    std::copy_n(name.data(), n, buffer);
    // Zeroes the whole tail, so the text is terminated even when cut and nothing of a longer
    // earlier name remains.
    std::fill(buffer + n, buffer + kFontNameUnits, u'\0');
}

std::int32_t GlyphTable::Find(std::uint16_t code) const {
    return SearchSorted(records_.Count(), code,
                        [this](std::uint32_t i) { return records_.At(i)->code; });
}

std::int32_t GlyphTable::Insert(const GlyphRecord& record) {
    const std::int32_t found = Find(record.code);
    if (found >= 0) return found;
    return InsertAt(records_, InsertionIndex(found, records_.Count()), record);
}

std::int32_t KerningTable::FindFirst(std::uint16_t first) const {
    const std::int32_t found = SearchSorted(
        pairs_.Count(), first, [this](std::uint32_t i) { return pairs_.At(i)->first; });
    if (found < 0) return found;
    // The search may land anywhere in a run of pairs sharing the first code, so step back to the
    // start of the run.
    std::int32_t index = found;
    while (index > 0 && pairs_.At(static_cast<std::uint32_t>(index - 1))->first == first) --index;
    return index;
}

std::int32_t KerningTable::Find(std::uint16_t first, std::uint16_t second) const {
    const std::int32_t start = FindFirst(first);
    if (start < 0) return -1;
    for (auto i = static_cast<std::uint32_t>(start); i < pairs_.Count(); ++i) {
        const KerningPair* pair = pairs_.At(i);
        // Second codes ascend within the run, so a larger one proves the pair absent.
        if (pair->first != first || pair->second > second) break;
        if (pair->second == second) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t KerningTable::Insert(const KerningPair& pair) {
    const std::int32_t start = FindFirst(pair.first);
    if (start < 0) return InsertAt(pairs_, InsertionIndex(start, pairs_.Count()), pair);
    auto index = static_cast<std::uint32_t>(start);
    // Stops at the first pair of the run whose second code is not smaller, or just past the run.
    // With (65, 86) and (65, 89) at indexes 0 and 1, (65, 87) stops at 1 and is inserted there.
    while (index < pairs_.Count() && pairs_.At(index)->first == pair.first &&
           pairs_.At(index)->second < pair.second) {
        ++index;
    }
    if (index < pairs_.Count() && pairs_.At(index)->first == pair.first &&
        pairs_.At(index)->second == pair.second) {
        return static_cast<std::int32_t>(index);
    }
    return InsertAt(pairs_, index, pair);
}

std::int32_t KerningTable::Append(const KerningPair& pair) {
    return pairs_.Append(pair);
}

void KerningTable::SortAndMerge() {
    if (pairs_.Count() < 2) return;
    KerningPair* begin = pairs_.At(0);
    KerningPair* end = begin + pairs_.Count();
    const auto byCodes = [](const KerningPair& a, const KerningPair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    // The stable sort keeps equal pairs in the order they were appended, and unique keeps the
    // first of each group, so the earliest adjustment wins.
    std::stable_sort(begin, end, byCodes);
    KerningPair* last = std::unique(begin, end, [](const KerningPair& a, const KerningPair& b) {
        return a.first == b.first && a.second == b.second;
    });
    pairs_.Resize(static_cast<std::uint32_t>(last - begin));
}

std::u16string FormatFontKey(std::u16string_view family, std::uint32_t style,
                             std::int32_t charset) {
    std::u16string key(family);
    // Both slashes are written even without style bits: family Serif with charset 128 gives
    // Serif//80, or Serif/BI/80 with both bits set.
    key.push_back(u'/');
    if ((style & kFontStyleBold) != 0) key.push_back(u'B');
    if ((style & kFontStyleItalic) != 0) key.push_back(u'I');
    key.push_back(u'/');
    AppendHex(key, static_cast<std::uint32_t>(charset));
    return key;
}

std::u16string ParseFontKey(std::u16string_view key) {
    return std::u16string(key.substr(0, key.find(u'/')));
}

std::u16string FormatFontFileKey(std::u16string_view path, std::uint32_t faceIndex) {
    std::u16string key(path);
    key.push_back(u'*');
    AppendHex(key, faceIndex);
    return key;
}

void ParseFontFileKey(std::u16string_view key, std::u16string& path, std::uint32_t& faceIndex) {
    const std::size_t star = key.find(u'*');
    path.assign(key.substr(0, star));
    faceIndex = 0;
    if (star == std::u16string_view::npos) return;
    for (const char16_t c : key.substr(star + 1)) {
        const int digit = HexDigitValue(c);
        // A value above 15 ends the number and keeps the digits before it; 1f gives 1 * 16 + 15 =
        // 31.
        if (digit > 15) break;
        faceIndex = faceIndex * 16 + static_cast<std::uint32_t>(digit);
    }
}

}  // namespace quenvar
