// The text listing of a movie: the root clip is played frame by frame and every frame's
// flattened display list is printed, one line group per visible character with its composed
// matrix, colour transform, ratio and mask range. It shows what a compile built; the
// characters' own definitions are not printed.
#pragma once

#include <cstdint>

#include "engine/core/byte_buffer.h"
#include "engine/movie/frame_player.h"
#include "engine/output/media_output.h"

namespace quenvar {

class MovieClipBin;

class ListingWriter : public MediaOutput {
public:
    ListingWriter();
    ~ListingWriter() override;

    int AttachRoot(DictionaryEntry* rootEntry) override;
    int Configure(CompileState& state) override;
    // A new player root and empty text; 0 without a root clip or when the text cannot be
    // allocated.
    int Reset() override;
    int WriteFrame() override;
    int WriteAll() override;
    // Ends the text with a 0 byte (not counted in the output's length); 0 when text was lost.
    int Finish() override;
    bool LostOutput() const override { return lost_; }
    const std::uint8_t* GetOutput(std::uint32_t* length) override;
    OutputBytes TakeOutput(std::uint32_t* length) override;

private:
    // ByteBuffer::Printf that remembers a text that could not grow.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintItem(std::uint32_t index, const FrameItem& item);

    FramePlayer player_;
    ByteBuffer text_;
    std::uint32_t framesWritten_ = 0;
    bool lost_ = false;
    bool finished_ = false;
};

}  // namespace quenvar
