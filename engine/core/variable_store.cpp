#include "engine/core/variable_store.h"

#include <cstring>
#include <new>

#include "engine/core/char_case.h"
#include "engine/core/checksum.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/tokenizer.h"

namespace quenvar {
namespace {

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

}  // namespace

const char16_t* VariableEntry::Text() const {
    if (!value_ || length_ < 2 || length_ % 2 != 0) return nullptr;
    return value_[length_ / 2 - 1] == 0 ? value_.get() : nullptr;
}

VariableStore::VariableStore() {
    buckets_.fill(-1);
    SetRandomSource(nullptr);
    SetLocalTimeSource(nullptr);
}

VariableStore::~VariableStore() = default;

int VariableStore::CopyFrom(const VariableStore& other) {
    if (&other == this) return 1;
    lateTexts_ = other.lateTexts_;
    entries_.clear();
    buckets_.fill(-1);
    try {
        for (const VariableEntry& source : other.entries_) {
            VariableEntry& copy = entries_.emplace_back();
            copy.next_ = source.next_;
            copy.nameLength_ = source.nameLength_;
            copy.name_ = source.name_;
            if (!source.value_) continue;
            copy.value_.reset(new (std::nothrow) char16_t[source.capacity_ / 2]);
            if (!copy.value_) throw std::bad_alloc();
            copy.capacity_ = source.capacity_;
            copy.length_ = source.length_;
            std::memcpy(copy.value_.get(), source.value_.get(), source.capacity_);
        }
    } catch (const std::bad_alloc&) {
        entries_.clear();
        return 0;
    }
    buckets_ = other.buckets_;
    return 1;
}

std::int32_t VariableStore::FindIndex(std::u16string_view name) const {
    if (name.empty() || name.size() > kMaxVariableNameUnits) return -1;
    std::int32_t index = buckets_[NameHash(name, kVariableBucketCount)];
    while (index >= 0) {
        const VariableEntry& entry = entries_[index];
        if (!entry.IsFree() && EqualNoCase(entry.Name(), name)) return index;
        index = entry.next_;
    }
    return -1;
}

int VariableStore::Set(std::u16string_view name, const void* value, std::size_t length) {
    if (name.empty() || name.size() > kMaxVariableNameUnits) return 0;
    if (length > kMaxVariableValueBytes || (!value && length > 0)) return 0;
    std::int32_t* link = &buckets_[NameHash(name, kVariableBucketCount)];
    VariableEntry* target = nullptr;
    VariableEntry* firstFree = nullptr;
    while (*link >= 0) {
        VariableEntry& entry = entries_[*link];
        if (entry.IsFree()) {
            if (!firstFree) firstFree = &entry;
        } else if (EqualNoCase(entry.Name(), name)) {
            target = &entry;
            break;
        }
        link = &entry.next_;
    }
    if (!target) target = firstFree;

    // Room for the value first, so that a failure leaves the store as it was.
    std::unique_ptr<char16_t[]> block;
    const std::uint32_t bytes = static_cast<std::uint32_t>(length);
    const bool fits = target && target->value_ && target->capacity_ >= bytes;
    const std::uint32_t capacity = (bytes + 1) / 2 * 2 + (bytes == 0 ? 2 : 0);
    if (!fits) {
        block.reset(new (std::nothrow) char16_t[capacity / 2]);
        if (!block) return 0;
        block[capacity / 2 - 1] = 0;  // an odd length leaves no stray byte
        if (bytes > 0) std::memcpy(block.get(), value, bytes);
    }
    if (!target) {
        try {
            target = &entries_.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        *link = static_cast<std::int32_t>(entries_.size() - 1);
    }
    if (fits) {
        // The value may be this variable's own bytes.
        if (bytes > 0) std::memmove(target->value_.get(), value, bytes);
    } else {
        target->value_ = std::move(block);
        target->capacity_ = capacity;
    }
    target->length_ = bytes;
    if (target->IsFree()) {
        target->name_.fill(0);
        std::copy(name.begin(), name.end(), target->name_.begin());
        target->nameLength_ = static_cast<std::uint32_t>(name.size());
    }
    return 1;
}

int VariableStore::SetText(std::u16string_view name, std::u16string_view text) {
    std::u16string value(text);
    value.push_back(0);
    return Set(name, value.data(), value.size() * sizeof(char16_t));
}

const VariableEntry* VariableStore::Find(std::u16string_view name) {
    UpdateDynamicVariable(name);
    const std::int32_t index = FindIndex(name);
    return index < 0 ? nullptr : &entries_[index];
}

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
    entry.nameLength_ = 0;
    entry.name_.fill(0);
    entry.value_.reset();
    entry.capacity_ = 0;
    entry.length_ = 0;
    return 1;
}

void VariableStore::ForEach(const std::function<void(const VariableEntry&)>& visit) const {
    for (const VariableEntry& entry : entries_) {
        if (!entry.IsFree()) visit(entry);
    }
}

int VariableStore::LoadSettingsText(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == u'#') continue;
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) continue;
        std::u16string_view name = TrimBlanks(line.substr(0, equals));
        while (!name.empty() && name.back() == u'}') name.remove_suffix(1);
        while (!name.empty() && name.front() == u'{') name.remove_prefix(1);
        if (name.empty() || name.size() > kMaxVariableNameUnits || !IsReferenceSyntax(name)) {
            continue;
        }
        if (!SetText(name, TrimBlanks(line.substr(equals + 1)))) return 0;
    }
    return 1;
}

int VariableStore::ListContains(std::u16string_view name, std::u16string_view word) {
    const char16_t* text = GetText(name);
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
        if (*text == 0) return 0;
        ++text;
    }
    for (; *text != 0 && *text != u','; ++text) {
        if (*text != u' ' && item.size() < kMaxVariableNameUnits) item.push_back(*text);
    }
    return 1;
}

int VariableStore::AppendListItem(std::u16string_view name, std::u16string_view item) {
    if (name.size() + item.size() >= 44) return 0;
    const char16_t* old = GetText(name);
    if (!old) return SetText(name, item);
    std::u16string value(old);
    value.push_back(u',');
    value.append(item);
    return SetText(name, value);
}

}  // namespace quenvar
