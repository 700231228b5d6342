#include "engine/core/engine_parts.h"

#include <optional>

namespace quenvar {
namespace {

// Function-local so that registrations made while other libraries' statics are constructed
// find them ready.
std::optional<MarkupCompiler>& MarkupCompilerSlot() {
    static std::optional<MarkupCompiler> compiler;
    return compiler;
}

WriterFactory& WriterFactorySlot() {
    static WriterFactory factory;
    return factory;
}

}  // namespace

void RegisterMarkupCompiler(const MarkupCompiler& compiler) {
    MarkupCompilerSlot() = compiler;
}

const MarkupCompiler* RegisteredMarkupCompiler() {
    const std::optional<MarkupCompiler>& compiler = MarkupCompilerSlot();
    return compiler ? &*compiler : nullptr;
}

void RegisterWriterFactory(WriterFactory factory) {
    WriterFactorySlot() = std::move(factory);
}

const WriterFactory& RegisteredWriterFactory() {
    return WriterFactorySlot();
}

}  // namespace quenvar
