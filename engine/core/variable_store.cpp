/*
 * Keeps named values in a table whose positions stay fixed until CopyFrom, found through a hash
 * index. Both setters end in Store, which overwrites the entry of a known name, reuses a free
 * entry of the name's bucket or appends a new one. Reads go through Find, which lets
 * UpdateDynamicVariable store a computed value before the lookup, so even a read can write. A
 * named entry is listed in index_ and a removed one in freeEntries_, and Store and Remove must
 * keep both in step with the table. The settings and list functions work on top of GetText and
 * SetText.
 */
#include "engine/core/variable_store.h"

#include <cstring>
#include <new>

#include "engine/core/char_case.h"
#include "engine/core/checksum.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/tokenizer.h"

namespace quenvar {
namespace {

// Folds case with CharToLowerW exactly as IndexHash does; if the two differed, equal names could
// hash apart and a lookup would miss them.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CharToLowerW(a[i]) != CharToLowerW(b[i])) return false;
    }
    return true;
}

bool IsSettingsBlank(char16_t unit) {
    return unit <= 32;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsSettingsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSettingsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads the list item at `text` into `item`, without its ' ' units and cut to
// kMaxVariableNameUnits, leaving `text` at the ',' or the terminator after it.
void ReadListItem(const char16_t*& text, std::u16string& item) {
    for (; *text != 0 && *text != u','; ++text) {
        // Units past the limit are dropped but still walked over, so `text` reaches the separator
        // and the next item starts in the right place.
        if (*text != u' ' && item.size() < kMaxVariableNameUnits) item.push_back(*text);
    }
}

}  // namespace

const char16_t* VariableEntry::Text() const {
    // The length counts bytes: "ab" stored by SetText has 6, so the unit checked is units[2].
    // Empty text has 2; a value of 0 or an odd number of bytes is not text.
    if (length_ < 2 || length_ % 2 != 0) return nullptr;
    const char16_t* units = Units();
    return units[length_ / 2 - 1] == 0 ? units : nullptr;
}

VariableStore::VariableStore() {
    SetRandomSource(nullptr);
    SetLocalTimeSource(nullptr);
}

VariableStore::~VariableStore() = default;

int VariableStore::CopyFrom(const VariableStore& other) {
    // Copying onto itself would clear the source before it is read.
    if (&other == this) return 1;
    lateTexts_ = other.lateTexts_;
    // The old index names entries that are about to go: start from an empty one.
    entries_.clear();
    names_.clear();
    freeEntries_.clear();
    index_.Clear();
    try {
        // Free entries are copied too, so every position stays the same and the other store's
        // index_ and freeEntries_ can be taken over unchanged.
        for (std::size_t i = 0; i < other.entries_.size(); ++i) {
            const VariableEntry& source = other.entries_[i];
            VariableEntry& copy = entries_.emplace_back();
            if (source.nameRoom_ > 0) {
                copy.name_ = names_.Allocate(source.nameRoom_);
                copy.nameRoom_ = source.nameRoom_;
                std::copy_n(source.name_, source.nameLength_, copy.name_);
                copy.nameLength_ = source.nameLength_;
            }
            if (source.block_) {
                copy.block_.reset(new (std::nothrow) char16_t[source.blockBytes_ / 2]);
                if (!copy.block_) throw std::bad_alloc();
                copy.blockBytes_ = source.blockBytes_;
            }
            // Copies the whole capacity rather than the length, which brings along the zero byte
            // that Store puts after an odd length.
            std::memcpy(copy.Units(), source.Units(), source.Capacity());
            copy.length_ = source.length_;
        }
        index_ = other.index_;
        freeEntries_ = other.freeEntries_;
    } catch (const std::bad_alloc&) {
        entries_.clear();
        names_.clear();
        freeEntries_.clear();
        index_.Clear();
        return 0;
    }
    return 1;
}

std::uint64_t VariableStore::IndexHash(std::u16string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char16_t unit : name) {
        hash = (hash ^ CharToLowerW(unit)) * 0x100000001B3ull;
    }
    return hash;
}

std::int32_t VariableStore::FindIndex(std::u16string_view name) const {
    // Store refuses such names, so they cannot be present.
    if (name.empty() || name.size() > kMaxVariableNameUnits) return -1;
    return FindIndex(name, IndexHash(name));
}

// Takes the hash from the caller so that Store computes it once for both the lookup and the
// insertion. The name comparison tells apart names that share a hash.
std::int32_t VariableStore::FindIndex(std::u16string_view name, std::uint64_t hash) const {
    const std::uint32_t row = index_.Find(
        hash, [&](std::uint32_t position) { return EqualNoCase(entries_[position].Name(), name); });
    return row == RowIndex::kNoRow ? -1 : static_cast<std::int32_t>(row);
}

int VariableStore::Set(std::u16string_view name, const void* value, std::size_t length) {
    return Store(name, value, length, false);
}

int VariableStore::SetText(std::u16string_view name, std::u16string_view text) {
    return Store(name, text.data(), text.size() * sizeof(char16_t), true);
}

int VariableStore::Store(std::u16string_view name, const void* value, std::size_t length,
                         bool terminate) {
    if (name.empty() || name.size() > kMaxVariableNameUnits) return 0;
    // Checking the length before the terminator is added keeps `total` from wrapping around. A
    // null value is accepted with length 0.
    if (length > kMaxVariableValueBytes || (!value && length > 0)) return 0;
    const std::size_t total = length + (terminate ? sizeof(char16_t) : 0);
    if (total > kMaxVariableValueBytes) return 0;
    const std::uint32_t bytes = static_cast<std::uint32_t>(total);
    const std::uint64_t hash = IndexHash(name);
    const std::int32_t found = FindIndex(name, hash);
    VariableEntry* target = found >= 0 ? &entries_[found] : nullptr;
    std::int32_t position = found;
    auto firstFree = freeEntries_.end();
    if (!target && !freeEntries_.empty()) {
        const std::uint32_t bucket = NameHash(name, kVariableBucketCount);
        // Gives the lowest free position of the bucket, or an entry of a later bucket when this
        // one has none, hence the check of `first` below.
        firstFree = freeEntries_.lower_bound({bucket, 0});
        if (firstFree != freeEntries_.end() && firstFree->first == bucket) {
            position = firstFree->second;
            target = &entries_[position];
        } else {
            // Back to the end, so that the erase further down does not drop another bucket's free
            // entry.
            firstFree = freeEntries_.end();
        }
    }

    // Every allocation comes first, so that a failure leaves the store as it was (a name's room
    // in the arena may stay unused).
    const bool newName = found < 0;
    std::unique_ptr<char16_t[]> block;
    const std::uint32_t capacity = target ? target->Capacity() : VariableEntry::kInlineBytes;
    // Rounds up to whole units: 17 bytes take a block of 18, which leaves room for the zero byte
    // after an odd length.
    const std::uint32_t blockBytes = (bytes + 1) / 2 * 2;
    char16_t* nameRoom = nullptr;
    // A reused entry takes room for the longest name, so that it needs no more later.
    const std::size_t nameRoomUnits = target ? kMaxVariableNameUnits : name.size();
    try {
        // Makes room in the index now, because Insert runs after the entry has been changed, when
        // a failure could no longer be undone.
        if (newName) index_.ReserveOne();
        // A block is replaced only by a larger one; a shorter value written later stays in the
        // block, even if it would fit inline.
        if (bytes > capacity) {
            block.reset(new char16_t[blockBytes / 2]);
            // The value may be this variable's own bytes: they stay until the block replaces them.
            if (length > 0) std::memcpy(block.get(), value, length);
        }
        // An entry made for a 5-unit name has room for 5. Reused for an 8-unit name, it gets 51
        // and needs no more after that.
        if (newName && (!target || target->nameRoom_ < name.size())) {
            nameRoom = names_.Allocate(nameRoomUnits);
        }
        if (!target) {
            target = &entries_.emplace_back();
            position = static_cast<std::int32_t>(entries_.size() - 1);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }

    if (block) {
        target->block_ = std::move(block);
        target->blockBytes_ = blockBytes;
    } else if (length > 0) {
        // The value may overlap this entry's own bytes, for instance when a variable is set from a
        // part of itself, so memcpy would not do.
        std::memmove(target->Units(), value, length);
    }
    auto* units = reinterpret_cast<std::uint8_t*>(target->Units());
    if (terminate) std::memset(units + length, 0, sizeof(char16_t));
    if (bytes % 2 != 0) units[bytes] = 0;  // an odd length leaves no stray byte
    target->length_ = bytes;
    // A known name skips this and keeps the spelling it was first stored with.
    if (newName) {
        if (nameRoom) {
            target->name_ = nameRoom;
            target->nameRoom_ = static_cast<std::uint8_t>(nameRoomUnits);
        }
        std::copy(name.begin(), name.end(), target->name_);
        target->nameLength_ = static_cast<std::uint8_t>(name.size());
        if (firstFree != freeEntries_.end()) freeEntries_.erase(firstFree);
        index_.Insert(hash, static_cast<std::uint32_t>(position));
    }
    return 1;
}

const VariableEntry* VariableStore::Find(std::u16string_view name) {
    UpdateDynamicVariable(name);
    const std::int32_t index = FindIndex(name);
    return index < 0 ? nullptr : &entries_[index];
}

// A missing variable gives null, while a stored empty value gives a non-null pointer with length
// 0.
const void* VariableStore::GetValue(std::u16string_view name, std::uint32_t* length) {
    const VariableEntry* entry = Find(name);
    if (length) *length = entry ? entry->Length() : 0;
    return entry ? entry->Value() : nullptr;
}

const char16_t* VariableStore::GetText(std::u16string_view name) {
    const VariableEntry* entry = Find(name);
    return entry ? entry->Text() : nullptr;
}

int VariableStore::GetNumber(std::u16string_view name, double& value) {
    const char16_t* text = GetText(name);
    return text && ParseDoubleW(text, &value) ? 1 : 0;
}

int VariableStore::Remove(std::u16string_view name) {
    UpdateDynamicVariable(name);
    const std::int32_t index = FindIndex(name);
    if (index < 0) return 0;
    VariableEntry& entry = entries_[index];
    try {
        // The insertion is the step that can fail, so it comes first and leaves the variable
        // intact if it does. It and the index erase both need the name, which is cleared after
        // them.
        freeEntries_.insert({NameHash(entry.Name(), kVariableBucketCount), index});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    index_.Erase(IndexHash(entry.Name()), static_cast<std::uint32_t>(index));
    // The name's room stays with the entry for Store to reuse.
    entry.nameLength_ = 0;
    entry.block_.reset();
    entry.blockBytes_ = 0;
    entry.length_ = 0;
    return 1;
}

void VariableStore::ForEach(const std::function<void(const VariableEntry&)>& visit) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const VariableEntry& entry = entries_[i];
        if (!entry.IsFree()) visit(entry);
    }
}

int VariableStore::LoadSettingsText(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A "\r\n" pair yields an empty line in between, which is skipped.
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == u'#') continue;
        // The first '=' splits the line, so "a=b=c" stores "b=c" under "a".
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) continue;
        std::u16string_view name = TrimBlanks(line.substr(0, equals));
        while (!name.empty() && name.back() == u'}') name.remove_suffix(1);
        while (!name.empty() && name.front() == u'{') name.remove_prefix(1);
        // A line with an unusable name is skipped without failing the load; a value that cannot be
        // stored ends it, and the lines before it stay stored.
        if (name.empty() || name.size() > kMaxVariableNameUnits || !IsReferenceSyntax(name)) {
            continue;
        }
        if (!SetText(name, TrimBlanks(line.substr(equals + 1)))) return 0;
    }
    return 1;
}

int VariableStore::ListContains(std::u16string_view name, std::u16string_view word) {
    const char16_t* text = GetText(name);
    // An empty word would match without moving `from` forward, and the loop might not end.
    if (!text || word.empty()) return 0;
    const std::u16string_view list(text);
    std::size_t from = 0;
    while (from + word.size() <= list.size()) {
        std::size_t at = from;
        while (at + word.size() <= list.size() &&
               !EqualNoCase(list.substr(at, word.size()), word)) {
            ++at;
        }
        if (at + word.size() > list.size()) break;
        const std::size_t after = at + word.size();
        // A match counts when it is bounded by ',', ' ' or an end of the list. In "redder,red" the
        // word "red" fails at 0, since 'd' follows, and succeeds at 7.
        const bool startsItem = at == 0 || list[at - 1] == u',' || list[at - 1] == u' ';
        const bool endsItem = after == list.size() || list[after] == u',' || list[after] == u' ';
        if (startsItem && endsItem) return 1;
        from = at + word.size();
    }
    return 0;
}

int VariableStore::GetListLength(std::u16string_view name) {
    const char16_t* text = GetText(name);
    if (!text) return 0;
    // One more than the number of commas: "a,,b" has 3 items and empty text has 1.
    int count = 1;
    for (; *text != 0; ++text) count += *text == u',' ? 1 : 0;
    return count;
}

int VariableStore::GetListItem(std::u16string_view name, int index, std::u16string& item) {
    item.clear();
    const char16_t* text = GetText(name);
    if (!text) return -1;
    if (index < 0) return 0;
    for (int skipped = 0; skipped < index; ++skipped) {
        while (*text != 0 && *text != u',') ++text;
        // The list ended before the wanted item. "a,b" has no item 2, but "a," has an empty item
        // 1.
        if (*text == 0) return 0;
        ++text;
    }
    ReadListItem(text, item);
    return 1;
}

std::vector<std::u16string> VariableStore::GetListItems(std::u16string_view name) {
    std::vector<std::u16string> items;
    const char16_t* text = GetText(name);
    if (!text) return items;
    while (true) {
        // Adding the item before testing for the end makes "a," give "a" and an empty item, in
        // agreement with GetListLength.
        items.emplace_back();
        ReadListItem(text, items.back());
        if (*text == 0) return items;
        ++text;
    }
}

int VariableStore::AppendListItem(std::u16string_view name, std::u16string_view item) {
    // The limit covers name and item together: a 10-unit name takes items of up to 33 units.
    if (name.size() + item.size() >= 44) return 0;
    const char16_t* old = GetText(name);
    // A value that is not text also ends up here and is replaced by the item.
    if (!old) return SetText(name, item);
    // Builds the new list in a copy, because `old` points into the entry that SetText rewrites.
    // Appending "x" to empty text gives ",x", whose first item is empty.
    std::u16string value(old);
    value.push_back(u',');
    value.append(item);
    return SetText(name, value);
}

}  // namespace quenvar
