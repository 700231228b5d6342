#include "engine/markup/shape_tag.h"

#include <array>
#include <memory>

#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/shape_commands.h"

namespace quenvar {
namespace {

constexpr std::size_t kMessageUnits = 4096;

bool StartsWithNoCase(std::u16string_view name, std::u16string_view lower) {
    if (name.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

// The drawing commands as run by an MML input.
class InputShapeHost final : public ShapeCommandHost {
public:
    explicit InputShapeHost(MmlMediaInput& input) : input_(input) {}

    int HandleShapeConditional(const std::u16string& name) override {
        // The pre-scan entry runs the conditionals and answers 1 only for a swallowed tag,
        // provided the name is not one of the data tags that it would load.
        for (std::u16string_view data : {u"var", u"dataset", u"xmldataset"}) {
            if (StartsWithNoCase(name, data)) return 0;
        }
        int loaded = 0;
        return input_.PreScanTag(name, loaded) == 1 ? 1 : 0;
    }

    void VReportShapeMessage(const MarkupMessage& message, std::va_list args) override {
        std::array<char16_t, kMessageUnits> text{};
        VSNPrintfW(text.data(), text.size(), message.text, args);
        input_.ReportError(message.kind, message.code, u"%ls", text.data());
    }

    int WarnUnknownShapeTags() const override {
        const char16_t* warn = input_.State()->Variables().GetText(u"System.MMLWarnUnknownTags");
        return warn == nullptr ? 1 : ParseBoolW(warn, 1);
    }

    std::uint32_t DefaultLineColor() const override { return input_.Defaults().color; }

    MovieDictionary* ShapeDictionary() override { return input_.Dictionary(); }

    // Bitmaps are defined by the image tags; a <fillbitmap> must name one defined before.
    std::int32_t DefineFillBitmap(MarkupReader&) override { return -1; }

private:
    MmlMediaInput& input_;
};

// Back to the cursor the commands stopped at (the kept <Shape> cursor is dropped).
void ResumeAfterCommands(MarkupReader& reader) {
    reader.SwapTopCursors();
    reader.DropCursor();
}

}  // namespace

int ParseShape(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    auto shape = std::make_unique<ShapeBin>();
    InputShapeHost host(input);
    const double scale = input.UnitScale();
    bool inline_ = false;

    if (const auto src = reader.GetAttributeTrimmed(u"src")) {
        std::u16string path;
        if (!input.State()->ResolvePath(src->c_str(), path, nullptr)) {
            input.ReportMessage(kMsgCouldNotAccess, src->c_str());
            return 1;
        }
        MarkupReader file;
        if (!file.LoadFile(path.c_str())) {
            input.ReportMessage(kMsgCouldNotOpen, path.c_str());
            return 1;
        }
        if (DispatchShapeCommand(file, *shape, u"shape", scale, host) == kShapeCommandsFailed) {
            return 0;
        }
    } else if (reader.CurrentHasContent()) {
        inline_ = true;
        if (!reader.PushCursor()) return 0;
        if (DispatchShapeCommand(reader, *shape, u"shape", scale, host) == kShapeCommandsFailed) {
            ResumeAfterCommands(reader);
            return 1;
        }
    }

    if (shape->IsBoundsEmpty() || shape->IsBoundsDegenerate()) {
        if (inline_) ResumeAfterCommands(reader);
        return 1;
    }
    // The placement reads the attributes of the <Shape> tag itself.
    if (inline_) reader.SwapTopCursors();
    std::int32_t id = -1;
    const int added = input.Dictionary()->AddBin(shape, 1, &id);
    if (added != kAddBinAdded && added != kAddBinShared) {
        if (inline_) reader.DropCursor();
        return 0;
    }
    ParsePlace(input, id, -1, -1, 0);
    if (inline_) reader.DropCursor();
    return 1;
}

void RegisterShapeTag() {
    RegisterMmlTag(u"shape", ParseShape);
}

}  // namespace quenvar
