#include "app/publish/compile_messages.h"

#include "engine/core/compile_state.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

namespace {

std::optional<std::string> FirstMessageOfKind(const quenvar::CompileState& state,
                                              std::uint8_t kind) {
    for (const quenvar::MessageRecord& message : state.Messages()) {
        if ((message.kind & kind) != 0) return quenvar::tools::Narrow(message.text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FirstCompileError(const quenvar::CompileState& state) {
    return FirstMessageOfKind(state, quenvar::kMessageError);
}

std::optional<std::string> FirstCompileWarning(const quenvar::CompileState& state) {
    return FirstMessageOfKind(state, quenvar::kMessageWarning);
}

std::vector<std::string> CompileMessageLines(const quenvar::CompileState& state) {
    std::vector<std::string> lines;
    lines.reserve(state.Messages().size());
    for (const quenvar::MessageRecord& message : state.Messages()) {
        const char* lead = (message.kind & quenvar::kMessageError) != 0     ? "Error: "
                           : (message.kind & quenvar::kMessageWarning) != 0 ? "Warning: "
                                                                            : "Note: ";
        lines.push_back(lead + quenvar::tools::Narrow(message.text));
    }
    return lines;
}

}  // namespace plotvane
