// What a host's session asks of the movie writers (SWF, PDF and the text listing): given the
// dictionary a compile left and its root clip, one block of output bytes of one kind. The
// writers themselves live above the core and register their factory at start-up
// (engine_parts.h); the session drives them only through this interface:
// SetDictionary, AttachRoot, Configure, WriteAll, Finish, TakeOutput.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/memory.h"

namespace quenvar {

class CompileState;
class MovieDictionary;
struct DictionaryEntry;

enum class OutputKind : std::int32_t {
    kSwf = 0,
    kPdf = 1,
    kListing = 2,
};
inline constexpr int kOutputKindCount = 3;

// Output bytes handed from a writer to its caller.
using OutputBytes = std::unique_ptr<std::uint8_t, MemDeleter>;

class MovieWriter {
public:
    virtual ~MovieWriter() = default;

    // Borrows the dictionary; 1.
    virtual int SetDictionary(MovieDictionary* dictionary) = 0;
    // Borrows the root clip's entry; 1, or 0 when the writer cannot use it.
    virtual int AttachRoot(DictionaryEntry* rootEntry) = 0;
    // Reads the writer's settings from the compile; 1, or 0 on failure.
    virtual int Configure(CompileState& state) = 0;
    // Writes every frame: 1, or 0 when a frame failed.
    virtual int WriteAll() = 0;
    // Completes the output (trailers, headers, compression); 1, or 0 when bytes were lost.
    virtual int Finish() = 0;
    // Whether output bytes were lost because memory ran out (a failure the host reports as
    // out of memory rather than as a writer failure).
    virtual bool LostOutput() const { return false; }
    // The output bytes handed to the caller; their count through `length` when given.
    virtual OutputBytes TakeOutput(std::uint32_t* length) = 0;

protected:
    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = default;
    MovieWriter& operator=(const MovieWriter&) = default;
};

}  // namespace quenvar
