// The base of the movie writers (SWF, PDF and the text listing). A writer turns the movie that a
// compile left in a dictionary (the root clip and every character it refers to) into one block
// of output bytes, driven through the session's `MovieWriter` interface.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/memory.h"
#include "engine/core/movie_writer.h"

namespace quenvar {

class Bin;
class CompileState;
class MovieClipBin;
class MovieDictionary;
struct DictionaryEntry;

inline constexpr std::int32_t kDefaultZlibLevel = 6;

class MediaOutput : public MovieWriter {
public:
    ~MediaOutput() override = default;
    MediaOutput(const MediaOutput&) = delete;
    MediaOutput& operator=(const MediaOutput&) = delete;

    OutputKind Kind() const { return kind_; }

    // Borrows the dictionary; 1.
    int SetDictionary(MovieDictionary* dictionary) override;
    // Borrows the root clip's entry; 1. Writers also take its bin and refuse an entry without.
    int AttachRoot(DictionaryEntry* rootEntry) override;
    // Reads the writer's settings from the compile; first resets the writer, so a writer can be
    // configured and run again. 1, or 0 on failure.
    int Configure(CompileState& state) override = 0;
    // Stage 600 x 400 twips, 12 frames a second, background 0xEEEEEE: 1 when the dictionary and
    // the root entry are set, else 0.
    virtual int Reset();
    // 1 a frame was written, 0 no frame left, -1 error.
    virtual int WriteFrame() = 0;
    // 1, or 0 when a frame failed.
    int WriteAll() override = 0;
    // Completes the output (trailers, headers, compression); 1, or 0 when bytes were lost.
    int Finish() override = 0;
    // The output bytes, still the writer's; their count through `length` when given.
    virtual const std::uint8_t* GetOutput(std::uint32_t* length) = 0;
    // The same bytes handed to the caller.
    OutputBytes TakeOutput(std::uint32_t* length) override = 0;

    // Whether the character `id` is meant for this writer's kind. A placement of a character
    // meant only for other kinds (such as another kind's debug window) is skipped.
    int IncludesCharacter(std::int32_t id) const;

    MovieDictionary* Dictionary() const { return dictionary_; }
    DictionaryEntry* RootEntry() const { return rootEntry_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    float FrameRate() const { return frameRate_; }
    std::uint32_t Background() const { return background_; }
    std::int32_t ZlibLevel() const { return zlibLevel_; }

protected:
    explicit MediaOutput(OutputKind kind) : kind_(kind) {}

    // The writers' AttachRoot: the base's, then the entry's bin becomes the root bin; 0 (and no
    // root bin) when the entry has none.
    int AttachRootBin(DictionaryEntry* rootEntry);
    // The root bin as a movie clip; null without a root or when the root is no clip.
    MovieClipBin* RootClip() const;
    // The settings every writer shares: media.width, media.height (floored numbers),
    // media.color (hex, optional '#'), media.framerate and, with `readZlibLevel`,
    // system.zlibcompression (6 when missing or not a number). A missing or unreadable setting
    // keeps what Reset set.
    void ReadCommonSettings(CompileState& state, bool readZlibLevel);

    MovieDictionary* dictionary_ = nullptr;
    DictionaryEntry* rootEntry_ = nullptr;
    std::int32_t width_ = 0;   // twips
    std::int32_t height_ = 0;  // twips
    float frameRate_ = 0.0f;
    std::uint32_t background_ = 0;  // 0xRRGGBB
    std::int32_t zlibLevel_ = kDefaultZlibLevel;
    Bin* rootBin_ = nullptr;  // the root entry's bin; borrowed

private:
    OutputKind kind_;
};

// Runs `writer` over the dictionary's root clip with the settings of `state`: the bytes and
// their count, or null when a step fails.
OutputBytes WriteWholeOutput(MediaOutput& writer, MovieDictionary& dictionary, CompileState& state,
                             std::uint32_t* length);

// A new writer of the kind, or null when this build has no writer of that kind.
std::unique_ptr<MediaOutput> CreateMediaOutput(OutputKind kind);

}  // namespace quenvar
