// The writers offer themselves to every engine session of the program at start-up.
#include "engine/core/engine_parts.h"
#include "engine/output/media_output.h"

namespace quenvar {
namespace {

[[maybe_unused]] const bool registered = [] {
    RegisterWriterFactory(
        [](OutputKind kind) -> std::unique_ptr<MovieWriter> { return CreateMediaOutput(kind); });
    return true;
}();

}  // namespace
}  // namespace quenvar
