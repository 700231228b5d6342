#include "app/document/project_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/document/document_text.h"
#include "engine/core/code_pages.h"
#include "engine/core/data_set.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/memory.h"
#include "engine/core/text_escape.h"

namespace plotvane {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendReference(std::string& out, char32_t unit) {
    out += "&#x";
    const int digits = unit > 0xFFFFF ? 6 : unit > 0xFFFF ? 5 : unit > 0xFF ? 4 : 2;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kHex[(unit >> shift) & 0xF]);
    out.push_back(';');
}

// Whether a path below a folder stays below it: no empty, "." or ".." steps.
bool GoesOnlyDown(std::u16string_view rest) {
    if (rest.empty()) return false;
    for (std::u16string_view steps = rest;;) {
        const std::size_t end = steps.find(u'/');
        const std::u16string_view step = steps.substr(0, end);
        if (step.empty() || step == u"." || step == u"..") return false;
        if (end == std::u16string_view::npos) return true;
        steps.remove_prefix(end + 1);
    }
}

// The existing folder a path names (links followed), as device and inode.
struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> IdentityOf(std::u16string_view path) {
    const std::u16string whole(path);
    const std::unique_ptr<char, quenvar::MemDeleter> narrow(quenvar::WideToUTF8Dup(whole.c_str()));
    struct stat info {};
    if (!narrow || ::stat(narrow.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

std::u16string Decoded(std::u16string_view raw) {
    std::u16string text(raw);
    // Most cells hold no reference at all.
    if (raw.find(u'&') == std::u16string_view::npos) return text;
    quenvar::DecodeEntitiesW(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// Appends a decoded cell as the loader's quoted field (a U+001F inside it doubled).
void AppendQuotedCell(std::u16string& out, std::u16string_view cell) {
    out.push_back(quenvar::kDataSetQuote);
    for (char16_t unit : cell) {
        out.push_back(unit);
        if (unit == quenvar::kDataSetQuote) out.push_back(unit);
    }
    out.push_back(quenvar::kDataSetQuote);
}

// One row line: every field decoded on its own. In the file the delimiters are never escaped
// and the cells' own quotes and line breaks always are, so the raw delimiters split safely.
void AppendRow(std::u16string& out, std::u16string_view line) {
    std::size_t pos = 0;
    const std::size_t size = line.size();
    for (;;) {
        while (pos < size && line[pos] <= 32 && line[pos] != quenvar::kDataSetQuote) ++pos;
        std::size_t next = pos;
        if (pos < size && (line[pos] == quenvar::kDataSetQuote || line[pos] == u'"')) {
            const char16_t quote = line[pos];
            const std::size_t close = line.find(quote, pos + 1);
            const std::size_t end = close == std::u16string_view::npos ? size : close;
            // Already the loader's form: a doubled U+001F is one unit of the cell.
            out.push_back(quenvar::kDataSetQuote);
            out += Decoded(line.substr(pos + 1, end - pos - 1));
            out.push_back(quenvar::kDataSetQuote);
            next = end == size ? size : end + 1;
            next = line.find(u',', next);
        } else {
            next = line.find(u',', pos);
            const std::u16string_view raw =
                line.substr(pos, (next == std::u16string_view::npos ? size : next) - pos);
            const std::u16string cell = Decoded(quenvar::TrimBlanks(raw));
            if (!cell.empty()) AppendQuotedCell(out, cell);
        }
        if (next == std::u16string_view::npos) break;
        out.push_back(u',');
        pos = next + 1;
    }
    out.push_back(u'\n');
}

}  // namespace

void AppendProjectValue(std::string& out, std::u16string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t unit = value[i];
        // A character beyond the basic plane is one reference: half a pair is not XML.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
            value[i + 1] <= 0xDFFF) {
            AppendReference(out, 0x10000 + ((unit - 0xD800) << 10) + (value[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        switch (unit) {
            case u'"':
                out += "&quot;";
                break;
            case u'&':
                out += "&amp;";
                break;
            case u'\'':
                out += "&apos;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            default:
                if (unit < 32 || unit >= 0x80) {
                    AppendReference(out, unit);
                } else {
                    out.push_back(static_cast<char>(unit));
                }
        }
    }
}

void AppendAsciiText(std::string& out, std::string_view latin1) {
    for (char byte : latin1) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit >= 0x80) {
            AppendReference(out, unit);
        } else {
            out.push_back(byte);
        }
    }
}

void AppendRowsText(std::string& out, std::string_view rows) {
    // The engine writes a U+001F inside a cell as a reference, so every raw one is a quote.
    std::string text(rows);
    std::replace(text.begin(), text.end(), static_cast<char>(quenvar::kDataSetQuote), '"');
    AppendAsciiText(out, text);
}

std::u16string DataSetTextFromProject(std::u16string_view raw) {
    std::u16string text;
    text.reserve(raw.size());
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find(u'\n', start);
        if (end == std::u16string_view::npos) end = raw.size();
        std::u16string_view line = raw.substr(start, end - start);
        start = end + 1;
        // Blanks before the first field, but not the quote of a cell.
        std::size_t first = 0;
        while (first < line.size() && line[first] <= 32 && line[first] != quenvar::kDataSetQuote) {
            ++first;
        }
        if (first == line.size()) continue;
        if (line[first] == u'<' || line[first] == u'#' || line.substr(first).starts_with(u"&lt;")) {
            text += Decoded(quenvar::TrimBlanks(line));
            text.push_back(u'\n');
        } else {
            AppendRow(text, line);
        }
    }
    return text;
}

std::u16string ProjectSoundPath(std::u16string_view sound, std::u16string_view projectPath) {
    const std::size_t slash = projectPath.rfind(u'/');
    if (slash == std::u16string_view::npos || projectPath.front() != u'/' || sound.empty() ||
        sound.front() != u'/') {
        return std::u16string(sound);
    }
    const std::u16string_view folder = projectPath.substr(0, slash + 1);
    if (sound.starts_with(folder)) {
        const std::u16string_view rest = sound.substr(folder.size());
        return std::u16string(GoesOnlyDown(rest) ? rest : sound);
    }
    // The project opened through a linked folder, or the sound chosen through one: the folder
    // itself decides, whatever its name. Each folder above the sound is tried from the nearest.
    const std::optional<FolderIdentity> project = IdentityOf(folder);
    if (!project) return std::u16string(sound);
    for (std::size_t end = sound.rfind(u'/'); end != std::u16string_view::npos && end > 0;
         end = sound.rfind(u'/', end - 1)) {
        const std::u16string_view rest = sound.substr(end + 1);
        if (GoesOnlyDown(rest) && IdentityOf(sound.substr(0, end)) == project)
            return std::u16string(rest);
    }
    return std::u16string(sound);
}

bool IsProjectFileName(std::u16string_view name) {
    constexpr std::u16string_view kExtension = u".pvp";
    return name.size() >= kExtension.size() &&
           EqualNoCase(name.substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace plotvane
