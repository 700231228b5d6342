/*
 * Turns a shape tag into a ShapeBin, draws its commands from the file that src names or from the
 * tag's own content, then registers and places it. Inline commands move the reader on, so the
 * tag's cursor is kept on the reader's stack and swapped back for the placement, which reads the
 * tag's attributes.
 */
#include "engine/markup/shape_tag.h"

#include <memory>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/input_shape_host.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/shape_commands.h"

namespace quenvar {
namespace {

// Back to the cursor the commands stopped at (the kept <Shape> cursor is dropped).
void ResumeAfterCommands(MarkupReader& reader) {
    // The swap brings the kept cursor to the top, so the drop removes that one and reading goes on
    // after the commands.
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

    // Commands that draw nothing leave zero bounds, while a tag with neither src nor content runs
    // no commands at all, hence the two tests. Such a shape is neither registered nor placed.
    if (shape->IsBoundsEmpty() || shape->IsBoundsDegenerate()) {
        if (inline_) ResumeAfterCommands(reader);
        return 1;
    }
    // The placement reads the attributes of the <Shape> tag itself.
    if (inline_) reader.SwapTopCursors();
    // A shared result also sets an id that can be placed, so it counts as success.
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
