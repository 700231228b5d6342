/*
 * Holds what the movie writers share, the borrowed dictionary and root and the stage settings, and
 * runs a writer from start to end. WriteWholeOutput links the steps, each relying on the one
 * before: dictionary, root, settings, frames, completion, and only then are the bytes taken. Reset
 * supplies defaults and ReadCommonSettings lays the compile's variables over them.
 */
#include "engine/output/media_output.h"

#include <algorithm>

#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/listing_writer.h"
#include "engine/output/pdf_writer.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// Deflate takes levels 0 to 9.
constexpr std::int32_t kMaxZlibLevel = 9;

// The floor of a numeric setting as an int32; false when missing or not a number.
bool ReadFlooredSetting(VariableStore& variables, std::u16string_view name, std::int32_t& out) {
    double value = 0.0;
    if (!variables.GetNumber(name, value)) return false;
    // Flooring first makes negative values round down: -2.5 becomes -3, where truncation alone
    // would give -2.
    out = TruncateToInt32(Floor(value));
    return true;
}

}  // namespace

int MediaOutput::SetDictionary(MovieDictionary* dictionary) {
    dictionary_ = dictionary;
    return 1;
}

int MediaOutput::AttachRoot(DictionaryEntry* rootEntry) {
    rootEntry_ = rootEntry;
    return 1;
}

int MediaOutput::AttachRootBin(DictionaryEntry* rootEntry) {
    // The qualified name calls the base version directly. A virtual call would return to the
    // derived AttachRoot, which calls this method, and recurse without end.
    MediaOutput::AttachRoot(rootEntry);
    // An entry without a bin also clears the bin of an earlier root.
    rootBin_ = rootEntry != nullptr ? rootEntry->bin : nullptr;
    return rootBin_ != nullptr ? 1 : 0;
}

MovieClipBin* MediaOutput::RootClip() const {
    // The cast below is valid only because of this test of the kind.
    if (rootBin_ == nullptr || rootBin_->Kind() != BinKind::kMovieClip) return nullptr;
    return static_cast<MovieClipBin*>(rootBin_);
}

int MediaOutput::Reset() {
    width_ = 600;
    height_ = 400;
    frameRate_ = 12.0f;
    background_ = 0xEEEEEE;
    return dictionary_ != nullptr && rootEntry_ != nullptr ? 1 : 0;
}

void MediaOutput::ReadCommonSettings(CompileState& state, bool readZlibLevel) {
    VariableStore& variables = state.Variables();
    // The result is ignored on purpose: on failure `width_` is not written and keeps its value.
    ReadFlooredSetting(variables, u"media.width", width_);
    ReadFlooredSetting(variables, u"media.height", height_);
    if (const char16_t* colour = variables.GetText(u"media.color")) {
        std::uint32_t value = 0;
        // The mask keeps 24 bits, so 0xFF336699 is stored as 0x336699.
        if (ParseColorW(colour, &value) != 0) background_ = value & 0xFFFFFFu;
    }
    double rate = 0.0;
    // Unlike the sizes, the rate keeps its fraction.
    if (variables.GetNumber(u"media.framerate", rate)) frameRate_ = static_cast<float>(rate);
    if (readZlibLevel) {
        std::int32_t level = kDefaultZlibLevel;
        if (!ReadFlooredSetting(variables, u"system.zlibcompression", level)) {
            level = kDefaultZlibLevel;
        }
        // Out-of-range levels are pulled to the nearest limit: 12 becomes 9 and -1 becomes 0.
        zlibLevel_ = std::clamp(level, 0, kMaxZlibLevel);
    }
}

int MediaOutput::IncludesCharacter(std::int32_t id) const {
    // Without a dictionary no character counts as included.
    if (dictionary_ == nullptr) return 0;
    return dictionary_->IsIncludedFor(id, static_cast<int>(kind_));
}

OutputBytes WriteWholeOutput(MediaOutput& writer, MovieDictionary& dictionary, CompileState& state,
                             std::uint32_t* length) {
    writer.SetDictionary(&dictionary);
    // The chain stops at the first step that returns 0. The result is then null and `length` is
    // left untouched.
    const bool written = writer.AttachRoot(dictionary.RootEntry()) && writer.Configure(state) &&
                         writer.WriteAll() && writer.Finish();
    return written ? writer.TakeOutput(length) : nullptr;
}

std::unique_ptr<MediaOutput> CreateMediaOutput(OutputKind kind) {
    // The PDF and listing writers join here as they are built.
    if (kind == OutputKind::kSwf) return std::make_unique<SwfWriter>();
    if (kind == OutputKind::kPdf) return std::make_unique<PdfWriter>();
    if (kind == OutputKind::kListing) return std::make_unique<ListingWriter>();
    return nullptr;
}

}  // namespace quenvar
