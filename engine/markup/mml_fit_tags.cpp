// <Let name value> and <MeasureText name size minsize width maxlines maxheight>text</MeasureText>:
// tags of the pre-pass that name values for the rest of the document, so that a layout can place
// things by the room a text takes. Each expands its own attributes and sees what the tags before
// it set; the document is expanded once they have run, and their values hold for it only.
#include <algorithm>
#include <array>
#include <string>

#include "engine/core/formatter.h"
#include "engine/core/tokenizer.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/shape_commands.h"
#include "engine/markup/text_fit.h"
#include "engine/markup/text_tags.h"

namespace quenvar {
namespace {

std::u16string Number(double value) {
    std::array<char16_t, 40> text{};
    const int length = SPrintfW(text, u"%.16g", value);
    return length > 0 ? std::u16string(text.data(), static_cast<std::size_t>(length)) : u"0";
}

}  // namespace

int MmlMediaInput::ParseLet(int& loaded) {
    const auto name = reader_->GetAttributeTrimmed(u"name");
    const auto value = ExpandedAttribute(u"value");
    if (!name || name->empty() || !value) {
        ReportMessage(kMsgLetAttributes);
        return 1;
    }
    if (!SetDocumentVariable(*name, *value)) {
        ReportMessage(kMsgNamedValueKept, name->c_str());
        return 1;
    }
    loaded = 1;
    return 1;
}

int MmlMediaInput::ParseMeasureText(int& loaded) {
    const auto name = reader_->GetAttributeTrimmed(u"name");
    if (!name || name->empty()) {
        ReportMessage(kMsgMeasureTextName);
        return 1;
    }
    // A length in markup units, as twips; `fallback` when missing or unreadable.
    const auto twips = [&](const char16_t* attribute, std::int32_t fallback) {
        const auto text = ExpandedAttribute(attribute);
        double value = 0.0;
        if (!text || !ParseDoubleW(text->c_str(), &value)) return fallback;
        return ShapeUnitsToTwips(value, UnitScale());
    };
    const std::int32_t size = std::clamp(twips(u"size", Defaults().size), 1, 0xFFFF);
    const std::int32_t minSize = twips(u"minsize", ShapeUnitsToTwips(1.0, UnitScale()));
    TextRoom room;
    room.width = std::max(twips(u"width", Defaults().box.xmax), 1);
    room.maxHeight = std::max(twips(u"maxheight", INT32_MAX), 1);
    double maxLines = 0.0;
    if (const auto text = ExpandedAttribute(u"maxlines")) ParseDoubleW(text->c_str(), &maxLines);
    room.maxLines = maxLines >= 1.0 ? static_cast<std::int32_t>(std::min(maxLines, 1e6)) : 0;
    std::u16string content;
    if (!ExpandInto(reader_->GetContentToCloseTag(0).value_or(u""), content)) return 0;

    const TextFont font = FindOrCreateTextFont(*this, TextFontName(*reader_, *this),
                                               ReadFontStyleAttribute(*reader_, Defaults().style),
                                               Defaults().charset);
    if (font.failed) return 0;
    TextFit fit;
    if (font.font == nullptr ||
        !FitColumnText(*this, *font.font, content, size, minSize, room, fit)) {
        ReportMessage(kMsgMeasureTextLayout, name->c_str());
        return 1;
    }
    const std::u16string prefix = *name + u".";
    if (!SetDocumentVariable(prefix + u"size", Number(fit.height / UnitScale())) ||
        !SetDocumentVariable(prefix + u"lines", Number(fit.layout.lines)) ||
        !SetDocumentVariable(prefix + u"height",
                             Number(static_cast<double>(fit.extent) / UnitScale()))) {
        ReportMessage(kMsgNamedValueKept, name->c_str());
        return 1;
    }
    loaded = 1;
    return 1;
}

}  // namespace quenvar
