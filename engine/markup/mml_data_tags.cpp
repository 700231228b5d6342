// Variable and data-set tags, loaded by the pre-pass before anything else is compiled.
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/text_file.h"
#include "engine/markup/mml_media_input.h"

namespace quenvar {
namespace {

// Longer values are cut to these lengths without a message; the limit on the source applies to
// ParseDataSet, not to ParseXMLDataSet.
constexpr std::size_t kMaxSourceUnits = 519;
constexpr std::size_t kMaxRowTagUnits = 47;

}  // namespace

// Returns 0 only after reporting why, so callers add no message of their own. `text` is not
// touched unless the file was loaded.
int MmlMediaInput::ReadSourceText(const std::u16string& src, std::u16string& text) {
    std::u16string path;
    if (!state_->ResolvePath(src.c_str(), path, nullptr)) {
        ReportMessage(kMsgCouldNotAccess, src.c_str());
        return 0;
    }
    std::size_t length = 0;
    char16_t* loaded = LoadTextFileW(path.c_str(), &length);
    if (loaded == nullptr) {
        ReportMessage(kMsgCouldNotOpen, path.c_str());
        return 0;
    }
    // The copy must come before MemFree, because the loaded buffer belongs to this method.
    text.assign(loaded, length);
    MemFree(loaded);
    return 1;
}

// `loaded` is raised only once settings are really in the store, as PreScan expands the document
// again because of it. Content that cannot be had returns 1; text that does not parse as settings
// returns 0.
int MmlMediaInput::ParseVar(int& loaded) {
    std::u16string text;
    const std::u16string src = reader_->GetAttributeTrimmed(u"src").value_or(u"");
    // A source file wins over the content of the tag, which is then not looked at.
    if (!src.empty()) {
        if (!ReadSourceText(src, text)) return 1;
    } else if (const auto content = reader_->GetContentToCloseTag(1); content) {
        text = *content;
    } else {
        ReportMessage(kMsgVarContents);
        return 1;
    }
    if (!state_->Variables().LoadSettingsText(text)) {
        ReportMessage(kMsgVarText);
        return 0;
    }
    loaded = 1;
    return 1;
}

int MmlMediaInput::ParseDataSet(int& loaded) {
    // A row tag marks the data as XML, and the other reader then fetches all the attributes
    // itself.
    if (const auto rowTag = reader_->GetAttributeTrimmed(u"rowtag"); rowTag && !rowTag->empty())
        return ParseXMLDataSet(loaded);
    std::u16string text;
    const std::u16string src =
        reader_->GetAttributeTrimmed(u"src").value_or(u"").substr(0, kMaxSourceUnits);
    if (src.empty()) {
        const auto content = reader_->GetContentToCloseTag(1);
        if (!content) {
            ReportMessage(kMsgDataSetContents);
            return 1;
        }
        text = *content;
    }
    const auto name = reader_->GetAttributeTrimmed(u"dataset");
    if (!name || name->empty()) {
        ReportMessage(kMsgDataSetName);
        return 1;
    }
    // The file is read only after the name has been checked, so an unnamed data set costs no file
    // access.
    if (!src.empty() && !ReadSourceText(src, text)) return 1;
    state_->DataSets().LoadDataSetText(name->c_str(), text);
    loaded = 1;
    return 1;
}

int MmlMediaInput::ParseXMLDataSet(int& loaded) {
    const std::u16string src = reader_->GetAttributeTrimmed(u"src").value_or(u"");
    const auto name = reader_->GetAttributeTrimmed(u"dataset");
    if (!name || name->empty()) {
        ReportMessage(kMsgXmlDataSetName);
        return 1;
    }
    const auto rowTag = reader_->GetAttributeTrimmed(u"rowtag");
    if (!rowTag) {
        ReportMessage(kMsgXmlDataSetRowTag);
        return 1;
    }
    const std::u16string columns = reader_->GetAttributeTrimmed(u"columntags").value_or(u"");
    std::u16string xml;
    if (src.empty()) {
        const auto content = reader_->GetInnerContent(1);
        if (!content) {
            ReportMessage(kMsgXmlDataSetContents);
            return 1;
        }
        xml = *content;
    } else if (!ReadSourceText(src, xml)) {
        return 1;
    }
    // The data set name and the row tag are cut to their limits: a row tag of 50 units keeps its
    // first 47. A missing `columntags` is passed on as empty text.
    state_->DataSets().LoadXmlDataSet(name->substr(0, kMaxDataSetNameUnits),
                                      rowTag->substr(0, kMaxRowTagUnits), columns.c_str(), xml);
    loaded = 1;
    return 1;
}

}  // namespace quenvar
