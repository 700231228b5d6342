#include "engine/core/data_set_fields.h"

#include <memory>

#include "engine/core/data_set.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"

namespace quenvar {

namespace {

bool IsBlank(char16_t c) {
    return c >= 1 && c <= 32;
}

}  // namespace

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() <= 32) text.remove_prefix(1);
    while (!text.empty() && text.back() <= 32) text.remove_suffix(1);
    return text;
}

bool DataSetFieldReader::Next(std::u16string& value) {
    value.clear();
    if (ended_) return false;
    const std::size_t size = text_.size();
    while (pos_ < size && IsBlank(text_[pos_]) && text_[pos_] != kDataSetQuote &&
           !IsRowEnd(text_[pos_])) {
        ++pos_;
    }
    if (!started_) {
        started_ = true;
        if (pos_ >= size || IsRowEnd(text_[pos_])) {
            FinishField();
            return false;
        }
    }
    if (pos_ < size && text_[pos_] == kDataSetQuote) {
        ReadSpecialQuoted(value);
    } else if (pos_ < size && text_[pos_] == u'"') {
        ReadQuoted(value);
    } else {
        const std::size_t start = pos_;
        while (pos_ < size && text_[pos_] != u',' && !IsRowEnd(text_[pos_])) ++pos_;
        const std::u16string_view field = text_.substr(start, pos_ - start);
        value.assign(trim_ ? TrimBlanks(field) : field);
    }
    FinishField();
    return true;
}

// The quote the exporter writes: it closes on the next U+001F whatever comes before it, so a
// cell ending in a backslash stays one cell; a doubled U+001F stands for one.
void DataSetFieldReader::ReadSpecialQuoted(std::u16string& value) {
    std::size_t start = pos_ + 1;
    for (;;) {
        const std::size_t close = text_.find(kDataSetQuote, start);
        if (close == std::u16string_view::npos) {
            // Never closed: the field runs to the end of its line.
            std::size_t end = start;
            while (end < text_.size() && !IsRowEnd(text_[end])) ++end;
            value.append(text_.substr(start, end - start));
            pos_ = end;
            return;
        }
        value.append(text_.substr(start, close - start));
        if (close + 1 < text_.size() && text_[close + 1] == kDataSetQuote) {
            value.push_back(kDataSetQuote);
            start = close + 2;
            continue;
        }
        pos_ = close + 1;
        return;
    }
}

// A double quote closes only on a double quote that does not follow a backslash (the backslash
// stays in the value), and never beyond its line.
void DataSetFieldReader::ReadQuoted(std::u16string& value) {
    const std::size_t start = pos_ + 1;
    std::size_t end = start;
    while (end < text_.size() && !IsRowEnd(text_[end]) &&
           !(text_[end] == u'"' && text_[end - 1] != u'\\')) {
        ++end;
    }
    const std::u16string_view field = text_.substr(start, end - start);
    value.assign(trim_ ? TrimBlanks(field) : field);
    pos_ = end < text_.size() && text_[end] == u'"' ? end + 1 : end;
}

void DataSetFieldReader::FinishField() {
    const std::size_t size = text_.size();
    while (pos_ < size && text_[pos_] != u',' && !IsRowEnd(text_[pos_])) ++pos_;
    if (pos_ >= size) {
        ended_ = true;
        return;
    }
    if (IsRowEnd(text_[pos_])) ended_ = true;
    ++pos_;
}

bool AppendDataSetCell(std::string& out, const char16_t* text) {
    std::u16string doubled;
    for (const char16_t* c = text; *c != 0; ++c) {
        doubled.push_back(*c);
        if (*c == kDataSetQuote) doubled.push_back(*c);
    }
    const std::unique_ptr<char, MemDeleter> escaped(XMLEscapeDupA(doubled.c_str()));
    if (escaped == nullptr) return false;
    out.push_back(static_cast<char>(kDataSetQuote));
    for (const char* c = escaped.get(); *c != 0; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // These bytes differ between Latin-1 and Windows-1252 readers; a reference reads the same
        // in both.
        if (byte >= 0x80 && byte <= 0x9F) {
            char digits[kIntTextSize];
            UIntToStrA(byte, digits, 16);
            out.append("&#x").append(digits).push_back(';');
        } else {
            out.push_back(*c);
        }
    }
    out.push_back(static_cast<char>(kDataSetQuote));
    return true;
}

}  // namespace quenvar
