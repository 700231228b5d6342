#include "app/editing/grid_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/text_file.h"

namespace plotvane {

namespace {

constexpr std::size_t kLinesBetweenProgress = 2048;

bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

// Reads a table's lines one after another. A field that begins with '"' is quoted as
// spreadsheets write it: separators and line breaks inside belong to the field, a doubled '"'
// stands for one, and what follows the closing quote up to the field's end is kept as written.
// Once a quote is found that is never closed, it and every later field are taken as written
// (which also keeps the reading linear).
class TableReader {
public:
    TableReader(std::u16string_view text, char16_t separator)
        : text_(text), separator_(separator) {}

    std::size_t Position() const { return pos_; }

    // Moves to the start of the next line, past any run of line breaks; false at the end.
    bool NextLine() {
        while (pos_ < text_.size() && IsLineBreak(text_[pos_])) ++pos_;
        return pos_ < text_.size();
    }

    // Every field of the line, empty ones included; nothing when there are more than `limit`.
    std::optional<std::vector<std::u16string>> ReadFields(std::size_t limit) {
        std::vector<std::u16string> fields;
        for (;;) {
            if (fields.size() == limit) return std::nullopt;
            fields.push_back(ReadField());
            if (pos_ == text_.size() || text_[pos_] != separator_) return fields;
            ++pos_;
        }
    }

private:
    std::u16string ReadField() {
        std::u16string field;
        if (quotesClose_ && pos_ < text_.size() && text_[pos_] == u'"') {
            for (std::size_t from = pos_ + 1;;) {
                const std::size_t quote = text_.find(u'"', from);
                if (quote == std::u16string_view::npos) {
                    quotesClose_ = false;
                    field.clear();
                    break;
                }
                field.append(text_.substr(from, quote - from));
                if (quote + 1 < text_.size() && text_[quote + 1] == u'"') {
                    field.push_back(u'"');
                    from = quote + 2;
                    continue;
                }
                pos_ = quote + 1;
                break;
            }
        }
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != separator_ && !IsLineBreak(text_[end])) ++end;
        field.append(text_.substr(pos_, end - pos_));
        pos_ = end;
        return field;
    }

    std::u16string_view text_;
    char16_t separator_;
    std::size_t pos_ = 0;
    bool quotesClose_ = true;
};

// A cell as clipboard text: quoted when it holds a tab or a line break or starts with a quote,
// so that it pastes back whole, here and in spreadsheets.
void AppendClipboardCell(std::u16string& text, std::u16string_view cell) {
    if (cell.empty() || (cell.front() != u'"' && cell.find_first_of(u"\t\r\n") == cell.npos)) {
        text += cell;
        return;
    }
    text += u'"';
    for (char16_t unit : cell) {
        if (unit == u'"') text += u'"';
        text += unit;
    }
    text += u'"';
}

}  // namespace

std::optional<GridTable> ParseGridTable(std::u16string_view text, const GridTableOptions& options,
                                        const ReadProgress& progress) {
    TableReader reader(text, options.separator);
    const std::size_t fieldLimit = kMaxImportColumns + (options.firstColumnTitles ? 1 : 0);
    std::vector<std::u16string> titleFields;
    if (options.firstRowTitles && reader.NextLine()) {
        auto fields = reader.ReadFields(fieldLimit);
        if (!fields) return std::nullopt;
        titleFields = std::move(*fields);
    }
    std::vector<std::vector<std::u16string>> rows;
    std::size_t widest = 0;
    while (reader.NextLine()) {
        if (rows.size() == kMaxImportRows) return std::nullopt;
        if (progress && rows.size() % kLinesBetweenProgress == 0 &&
            !progress(reader.Position(), text.size())) {
            return std::nullopt;
        }
        auto fields = reader.ReadFields(fieldLimit);
        if (!fields) return std::nullopt;
        widest = std::max(widest, fields->size());
        rows.push_back(std::move(*fields));
    }

    // With row titles the first field of every line, the title line's too, belongs to the
    // row-title column: the other fields name and fill the value columns in their order.
    const std::size_t skip = options.firstColumnTitles ? 1 : 0;
    const auto valueFields = [skip](std::size_t fields) {
        return fields > skip ? fields - skip : 0;
    };
    GridTable table;
    // Titles alone are no table.
    if (rows.empty()) return table;
    table.columns = std::max(valueFields(widest), valueFields(titleFields.size()));
    // Lines that end in a separator leave columns with neither a title nor a value: no series.
    const auto unused = [&](std::size_t column) {
        const std::size_t field = column + skip;
        if (field < titleFields.size() && !titleFields[field].empty()) return false;
        return std::ranges::none_of(rows, [field](const std::vector<std::u16string>& fields) {
            return field < fields.size() && !fields[field].empty();
        });
    };
    while (table.columns > 0 && unused(table.columns - 1)) --table.columns;
    table.cells.reserve(rows.size());
    for (auto& fields : rows) {
        if (options.firstColumnTitles) table.rowTitles.push_back(std::move(fields.front()));
        std::vector<std::u16string> row(table.columns);
        for (std::size_t i = skip; i < fields.size() && i - skip < table.columns; ++i)
            row[i - skip] = std::move(fields[i]);
        table.cells.push_back(std::move(row));
    }
    for (std::size_t i = skip; i < titleFields.size() && i - skip < table.columns; ++i)
        table.columnTitles.push_back(std::move(titleFields[i]));
    return table;
}

ImportText DecodeImportText(std::span<const std::uint8_t> bytes) {
    using Status = ImportText::Status;
    if (!quenvar::IsTextBytes(bytes)) return {Status::kNotText};
    std::size_t length = 0;
    const std::unique_ptr<char16_t, quenvar::MemDeleter> decoded(
        quenvar::DecodeTextBytes(bytes, &length));
    if (!decoded) return {Status::kUnreadable};
    ImportText result{Status::kText, std::u16string(decoded.get(), length)};
    const std::u16string& text = result.text;
    const bool control = std::ranges::any_of(text, [](char16_t unit) {
        return unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\f' && unit != u'\r';
    });
    if (control) return {Status::kNotText};
    return result;
}

ImportText LoadImportFile(const std::u16string& path) {
    using Status = ImportText::Status;
    const auto failed = [](int error) {
        const std::unique_ptr<char16_t, quenvar::MemDeleter> text(
            quenvar::UTF8ToWideDup(error != 0 ? std::strerror(error) : "it cannot be opened"));
        return ImportText{Status::kUnreadable, {}, text ? text.get() : u""};
    };
    const std::u16string tooLarge = u"the file is larger than 64 MB, the most an import reads";
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        quenvar::FileOpenW(path.c_str(), u"rb"), &std::fclose);
    if (!file) return failed(errno);
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0) return failed(errno);
    if (S_ISDIR(info.st_mode)) return failed(EISDIR);
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kMaxImportFileBytes)
        return {Status::kUnreadable, {}, tooLarge};
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    while (std::size_t got = std::fread(block, 1, sizeof block, file.get())) {
        if (bytes.size() + got > kMaxImportFileBytes) return {Status::kUnreadable, {}, tooLarge};
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file.get())) return failed(errno);
    ImportText decoded = DecodeImportText(bytes);
    if (decoded.status == Status::kUnreadable) decoded.reason = u"out of memory";
    return decoded;
}

std::u16string ClipboardText(const std::vector<std::vector<std::u16string>>& block) {
    std::u16string text;
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            if (c > 0) text += u'\t';
            AppendClipboardCell(text, block[r][c]);
        }
        text += u'\n';
    }
    return text;
}

}  // namespace plotvane
