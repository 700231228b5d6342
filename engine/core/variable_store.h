// The engine's map of variables: settings ("system."), movie options ("media."), markup variables
// and data-set cells, with names compared without case. "time." and "random." names are computed
// whenever they are read. The store also expands "{name}" references and "{=expression}" texts.
//
// Lifetime of what the store hands out: a short value lives in its entry, a longer one in a block
// of its own. A value pointer (from GetValue, GetText or an entry) stays valid, holding that
// value, until that same variable is written again (Set, Remove, or a fresh computation when it
// is a "time." or "random." name), until CopyFrom, or until the store is destroyed. Writing other
// variables, expanding text or evaluating expressions never moves it. Entries keep their address
// until CopyFrom.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/chunked_table.h"
#include "engine/core/row_index.h"
#include "engine/core/text_arena.h"

namespace quenvar {

class ByteBuffer;

// Longest name the store accepts, in UTF-16 units.
inline constexpr std::size_t kMaxVariableNameUnits = 51;
// Longest value, in bytes.
inline constexpr std::size_t kMaxVariableValueBytes = 0x7FFFFFFE;
// Buckets of the names' NameHash: a free entry is taken again only by a name of its bucket, which
// fixes the table order that ForEach shows.
inline constexpr std::uint32_t kVariableBucketCount = 513;

// Results of VariableStore::EvaluateExpression.
inline constexpr int kExpressionOk = 1;
inline constexpr int kExpressionSyntaxError = -1;  // also: nesting deeper than kMaxExpressionDepth
inline constexpr int kExpressionUndefined = -2;
inline constexpr int kExpressionDivideByZero = -3;
inline constexpr int kExpressionUnknownFunction = -4;
inline constexpr int kExpressionBadArgument = -5;
// Nested parentheses, unary operators and function calls allowed in one expression.
inline constexpr int kMaxExpressionDepth = 64;

// Draws a non-negative random number (the store takes it modulo what it needs).
using RandomSource = std::function<std::uint32_t()>;
// Fills the local broken-down time (tm_year, tm_mon, tm_mday, tm_wday, tm_hour, tm_min, tm_sec as
// std::tm defines them); false when no time is available.
using LocalTimeSource = std::function<bool(std::tm&)>;

class VariableEntry {
public:
    std::u16string_view Name() const { return std::u16string_view(name_, nameLength_); }
    const std::uint8_t* Value() const { return reinterpret_cast<const std::uint8_t*>(Units()); }
    std::uint32_t Length() const { return length_; }
    // The value as UTF-16 text (terminator included in Length), or null when it is not text.
    const char16_t* Text() const;

private:
    friend class VariableStore;

    // Values of up to this many bytes live in the entry: most values (numbers, cells, flags)
    // then need no block of their own. An entry takes 48 bytes.
    static constexpr std::uint32_t kInlineBytes = 16;

    bool IsFree() const { return nameLength_ == 0; }
    const char16_t* Units() const { return block_ ? block_.get() : inline_.data(); }
    char16_t* Units() { return block_ ? block_.get() : inline_.data(); }
    std::uint32_t Capacity() const { return block_ ? blockBytes_ : kInlineBytes; }

    std::uint32_t length_ = 0;      // value length in bytes
    std::uint32_t blockBytes_ = 0;  // bytes block_ holds
    // The name's room in the store's arena: kept while the entry is free, for the next name.
    char16_t* name_ = nullptr;
    std::uint8_t nameLength_ = 0;        // 0 marks a free entry
    std::uint8_t nameRoom_ = 0;          // units name_ holds
    std::unique_ptr<char16_t[]> block_;  // null: the value is in inline_
    std::array<char16_t, kInlineBytes / 2> inline_{};
};

class VariableStore {
public:
    VariableStore();
    ~VariableStore();
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;

    // Replaces every variable by a copy of the other store's (the fixed random digits and the
    // sources stay); 1, 0 when memory runs out (this store is then empty).
    int CopyFrom(const VariableStore& other);

    // Stores `length` bytes under the name; 1, 0 when the name is empty or longer than
    // kMaxVariableNameUnits or memory runs out (the store is then unchanged).
    int Set(std::u16string_view name, const void* value, std::size_t length);
    // Stores the text with its terminator.
    int SetText(std::u16string_view name, std::u16string_view text);

    // Every read below first computes a "time." or "random." name (UpdateDynamicVariable).
    const VariableEntry* Find(std::u16string_view name);
    const void* GetValue(std::u16string_view name, std::uint32_t* length = nullptr);
    const char16_t* GetText(std::u16string_view name);
    // 1 when the value is text holding a number followed by the end or a blank, else 0.
    int GetNumber(std::u16string_view name, double& value);
    // 1 removed, 0 absent. The value block is freed.
    int Remove(std::u16string_view name);

    // Computes and stores a "time." or "random." variable, or a late text (SetLateText); 1 when
    // the name is one (also when storing failed), else 0.
    int UpdateDynamicVariable(std::u16string_view name);
    // Whether the name is a "time." or "random." one, computed on every read.
    static bool IsComputedName(std::u16string_view name);

    // A text worked out on the first read of the name while it is not stored: for a default that
    // is costly to find and often never read. Storing the name first makes it moot.
    void SetLateText(std::u16string_view name, std::function<std::u16string()> text);
    // Whether the name waits for its late text (reading it would work the text out).
    bool IsLateText(std::u16string_view name) const;

    // Reads "name = value" lines; 1, 0 when a value could not be stored.
    int LoadSettingsText(std::u16string_view text);

    // Lists held in text values.
    int ListContains(std::u16string_view name, std::u16string_view word);
    int GetListLength(std::u16string_view name);
    // Item `index` of a ','-separated list without its ' ' units, cut to kMaxVariableNameUnits;
    // 1, 0 when the list is shorter, -1 when the name is missing or not text.
    int GetListItem(std::u16string_view name, int index, std::u16string& item);
    // Every item of the list, each as GetListItem gives it, read in one pass (asking for each
    // item by its place costs the square of a long list's length); none when the name is
    // missing or not text.
    std::vector<std::u16string> GetListItems(std::u16string_view name);
    int AppendListItem(std::u16string_view name, std::u16string_view item);

    // Calls `visit` for every variable in table order (computed variables as last stored).
    void ForEach(const std::function<void(const VariableEntry&)>& visit) const;

    // Text expansion. Each call appends UTF-16 text at the buffer's position and then a 0 unit;
    // with keepTerminator the position ends after the 0 unit, without it on the 0 unit (so the
    // next write continues the text). dropUndefined leaves out references and expressions that
    // cannot be expanded; otherwise they are written back as they stood.
    //
    // Replaces every "{name}", "{&name}" (XML-escaped value) and "{=expression}" of the text
    // and removes each backslash before a '{' of what this call wrote. 1, 0 when the buffer
    // cannot grow.
    int ExpandText(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                   int keepTerminator);
    // The most units one ExpandText may produce (no limit by default): past it the call writes
    // nothing, fails (0) and ExpansionLimitReached tells why until the next call.
    void SetExpansionLimit(std::size_t units) { expansionLimit_ = units; }
    bool ExpansionLimitReached() const { return expansionLimitReached_; }
    // The value of one reference ("{name}", "{&name}", "&name", "name"); 1 when the variable
    // exists.
    int ExpandReference(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                        int keepTerminator);
    // The printed result of "=expression" or "{=expression}" (text after it is ignored): a colour
    // as "#aarrggbb", other numbers as "%.16g", magnitudes below 0.0001 as "0". Other text goes
    // to ExpandReference. 1 when evaluated.
    int ExpandExpression(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                         int keepTerminator);
    // 1 when the text starts with a valid reference (and, with mustExist, the variable exists).
    int IsReference(std::u16string_view text, int mustExist);

    // Evaluates one expression of the 0-terminated text at the cursor, which ends after it and its
    // trailing blanks; kExpressionOk or a negative code. `usedColor` tells whether a colour took
    // part (the result then prints as a colour).
    int EvaluateExpression(const char16_t*& cursor, double& value, bool* usedColor = nullptr);

    // Replace the store's random numbers and clock (tests make them exact). The fixed random
    // digits of "random.same" are the source's first two draws, taken anew from a new source
    // when a random variable is first read.
    void SetRandomSource(RandomSource source);
    void SetLocalTimeSource(LocalTimeSource source);

private:
    // FNV-1a over the lower-cased units: names that differ in one digit spread well.
    static std::uint64_t IndexHash(std::u16string_view name);
    std::int32_t FindIndex(std::u16string_view name) const;
    std::int32_t FindIndex(std::u16string_view name, std::uint64_t hash) const;
    // Set's work: the value, then two terminating 0 bytes when `terminate`.
    int Store(std::u16string_view name, const void* value, std::size_t length, bool terminate);
    int UpdateTimeVariable(std::u16string_view rest);
    int UpdateRandomVariable(std::u16string_view name, std::u16string_view rest);
    std::u16string DrawSixDigits();
    int UpdateLateText(std::u16string_view name);
    // The expansion of one reference or expression appended to `out`; 1 found or evaluated.
    int AppendReference(std::u16string& out, std::u16string_view text, int dropUndefined);
    int AppendExpression(std::u16string& out, std::u16string_view text, int dropUndefined);

    // Empty until drawn.
    std::u16string fixedDigits_;
    ChunkedTable<VariableEntry> entries_;
    TextArena names_;  // the entries' names
    // The positions of the named entries by IndexHash, so that lookups stay cheap however many
    // variables there are.
    RowIndex index_;
    // Free entries by (bucket, position): Set takes the first one of the name's bucket.
    std::set<std::pair<std::uint32_t, std::int32_t>> freeEntries_;
    RandomSource random_;
    LocalTimeSource localTime_;
    std::size_t expansionLimit_ = SIZE_MAX;
    bool expansionLimitReached_ = false;
    // Names (lower case) with their late texts.
    std::vector<std::pair<std::u16string, std::function<std::u16string()>>> lateTexts_;
};

}  // namespace quenvar
