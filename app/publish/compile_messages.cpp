/*
 * Turns the message records of a compile into UTF-8 text for display. Two lookups stop at the
 * first matching record and return an empty optional when none matches; the third turns the whole
 * list into labelled lines.
 */
#include "app/publish/compile_messages.h"

#include "engine/core/compile_state.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

std::optional<std::string> FirstCompileError(const quenvar::CompileState& state) {
    for (const quenvar::MessageRecord& message : state.Messages()) {
        // The kind is a bit mask, so the error bit is tested on its own and other bits may be set
        // beside it.
        if ((message.kind & quenvar::kMessageError) != 0)
            return quenvar::tools::Narrow(message.text);
    }
    return std::nullopt;
}

std::optional<std::string> FirstCompileWarning(const quenvar::CompileState& state,
                                               std::int32_t code) {
    for (const quenvar::MessageRecord& message : state.Messages()) {
        if ((message.kind & quenvar::kMessageWarning) != 0 && message.code == code)
            return quenvar::tools::Narrow(message.text);
    }
    return std::nullopt;
}

std::vector<std::string> CompileMessageLines(const quenvar::CompileState& state) {
    std::vector<std::string> lines;
    lines.reserve(state.Messages().size());
    for (const quenvar::MessageRecord& message : state.Messages()) {
        // The error bit is tested first: a record with both bits set reads "Error: ", and one with
        // neither reads "Note: ".
        const char* lead = (message.kind & quenvar::kMessageError) != 0     ? "Error: "
                           : (message.kind & quenvar::kMessageWarning) != 0 ? "Warning: "
                                                                            : "Note: ";
        lines.push_back(lead + quenvar::tools::Narrow(message.text));
    }
    return lines;
}

}  // namespace plotvane
