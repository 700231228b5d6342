// The drawing commands as an MML input runs them: for <Shape> and for the glyph outlines of
// <Font>.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "engine/markup/shape_commands.h"

namespace quenvar {

class MmlMediaInput;

class InputShapeHost final : public ShapeCommandHost {
public:
    explicit InputShapeHost(MmlMediaInput& input) : input_(input) {}

    int HandleShapeConditional(const std::u16string& name) override;
    void VReportShapeMessage(const MarkupMessage& message, std::va_list args) override;
    int WarnUnknownShapeTags() const override;
    std::uint32_t DefaultLineColor() const override;
    MovieDictionary* ShapeDictionary() override;
    // Defines the bitmap as <Image> does.
    std::int32_t DefineFillBitmap(MarkupReader& reader) override;

private:
    MmlMediaInput& input_;
};

}  // namespace quenvar
