/*
 * Connects the shape drawing commands to an MML input by forwarding what they need from their
 * host. Conditionals go to the input's pre-scan, messages to its error report and bitmap fills to
 * the image code. The host keeps only a reference, so the input must outlive it.
 */
#include "engine/markup/input_shape_host.h"

#include <array>
#include <string_view>

#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/image_tags.h"
#include "engine/markup/mml_media_input.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

constexpr std::size_t kMessageUnits = 4096;

// Only the name is folded, so the prefix must be given in lower case.
bool StartsWithNoCase(std::u16string_view name, std::u16string_view lower) {
    if (name.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace

int InputShapeHost::HandleShapeConditional(const std::u16string& name) {
    // The pre-scan entry runs the conditionals and answers 1 only for a swallowed tag,
    // provided the name is not one of the data tags that it would load.
    for (std::u16string_view data : {u"var"sv, u"dataset"sv, u"xmldataset"sv}) {
        // A prefix is enough: any name that starts with var is left alone.
        if (StartsWithNoCase(name, data)) return 0;
    }
    int loaded = 0;
    return input_.PreScanTag(name, loaded) == 1 ? 1 : 0;
}

void InputShapeHost::VReportShapeMessage(const MarkupMessage& message, std::va_list args) {
    std::array<char16_t, kMessageUnits> text{};
    VSNPrintfW(text.data(), text.size(), message.text, args);
    // The finished text goes through %ls so that a percent sign in it is not read as a format.
    input_.ReportError(message.kind, message.code, u"%ls", text.data());
}

// Without the setting the warnings are on.
int InputShapeHost::WarnUnknownShapeTags() const {
    const char16_t* warn = input_.State()->Variables().GetText(u"System.MMLWarnUnknownTags");
    return warn == nullptr ? 1 : ParseBoolW(warn, 1);
}

std::uint32_t InputShapeHost::DefaultLineColor() const {
    return input_.Defaults().color;
}

MovieDictionary* InputShapeHost::ShapeDictionary() {
    return input_.Dictionary();
}

// Only the id is passed on; -1 stands for a failure.
std::int32_t InputShapeHost::DefineFillBitmap(MarkupReader& reader) {
    ImageBitmap bitmap;
    return DefineImageBitmap(input_, reader, input_.UnitScale(), bitmap) ? bitmap.id : -1;
}

}  // namespace quenvar
