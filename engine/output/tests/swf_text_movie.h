// Test helpers of the text tag tests: movies of fonts, texts and fields built in code and
// written by the SWF writer, and an independent reading of the tags and bit fields written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/swf_writer.h"
#include "engine/output/tests/swf_check.h"

namespace quenvar::swf_text_check {

using swf_check::Bytes;

// ---- An independent reading of the bytes written ----

struct Tag {
    std::uint16_t code = 0;
    Bytes body;
};

// The tags of an uncompressed movie, after its header.
inline std::vector<Tag> MovieTags(const Bytes& movie) {
    std::vector<Tag> tags;
    // Byte 8 opens the frame rectangle, so a shorter movie gives no tags. That includes the empty
    // result Movie::Produce returns when writing fails.
    if (movie.size() < 9) return tags;
    // The rectangle is 5 bits of width n and four n-bit fields, rounded up to whole bytes; rate
    // and frame count add 4. With n = 15 that is 65 bits, or 9 bytes, so the tags start at 21.
    std::size_t at = 8 + (5 + 4 * (movie[8] >> 3) + 7) / 8 + 4;
    while (at + 2 <= movie.size()) {
        const unsigned word = movie[at] | movie[at + 1] << 8;
        std::size_t length = word & 0x3F;
        at += 2;
        if (length == 0x3F) {
            if (at + 4 > movie.size()) break;
            // The top byte is widened first, since shifting it by 24 as an int could reach the
            // sign bit.
            length = movie[at] | movie[at + 1] << 8 | movie[at + 2] << 16 |
                     static_cast<std::size_t>(movie[at + 3]) << 24;
            at += 4;
        }
        if (at + length > movie.size()) break;
        tags.push_back({static_cast<std::uint16_t>(word >> 6),
                        Bytes(movie.begin() + static_cast<std::ptrdiff_t>(at),
                              movie.begin() + static_cast<std::ptrdiff_t>(at + length))});
        at += length;
    }
    EXPECT_EQ(at, movie.size()) << "tags do not fill the movie";
    return tags;
}

// Gives the first tag with the code, or null. The pointer leads into the vector, which must
// outlive it unchanged.
inline const Tag* FindTag(const std::vector<Tag>& tags, std::uint16_t code) {
    for (const Tag& tag : tags) {
        if (tag.code == code) return &tag;
    }
    return nullptr;
}

// Reads bytes and bit fields front to back.
class Reader {
public:
    explicit Reader(const Bytes& bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    unsigned U8() {
        // Drops the bit offset without moving on: after bit fields that end inside a byte, call
        // Align first or that byte is read again. Past the end the result is 0xFFFFFFFF, which no
        // byte can equal.
        bit_ = 0;
        return at_ < bytes_.size() ? bytes_[at_++] : 0xFFFFFFFFu;
    }
    unsigned U16() {
        // Read in a statement of its own because the operands of | have no fixed order of
        // evaluation.
        const unsigned low = U8();
        return low | U8() << 8;
    }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | U16() << 16;
    }
    int S16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t Bits(int n) {
        std::uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            if (at_ >= bytes_.size()) return 0xFFFFFFFFu;
            // Highest bit first: five bits of 0x78 give 15 and leave three in the byte.
            value = value << 1 | ((bytes_[at_] >> (7 - bit_)) & 1);
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }
    std::int32_t SignedBits(int n) {
        const std::uint32_t value = Bits(n);
        if (n == 0) return 0;
        // Two's complement in n bits: with n = 5, 30 has its top bit set and becomes 30 - 32 = -2.
        // The n < 32 test comes first since 1u << 32 is undefined.
        return n < 32 && (value >> (n - 1)) != 0 ? static_cast<std::int32_t>(value - (1u << n))
                                                 : static_cast<std::int32_t>(value);
    }
    void Align() {
        // On a byte boundary nothing is skipped, because Bits has already moved to the next byte.
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    // xmin, xmax, ymin, ymax.
    std::vector<std::int32_t> ReadRect() {
        const int n = static_cast<int>(Bits(5));
        std::vector<std::int32_t> values;
        for (int i = 0; i < 4; ++i) values.push_back(SignedBits(n));
        Align();
        return values;
    }
    // a, d (1.0 when absent), then tx, ty.
    std::vector<std::int32_t> ReadMatrix() {
        std::vector<std::int32_t> values = {kFixedOne, kFixedOne};
        if (Bits(1) != 0) {
            const int n = static_cast<int>(Bits(5));
            // Braced initializers are evaluated left to right, so a is read before d.
            values = {SignedBits(n), SignedBits(n)};
        }
        if (Bits(1) != 0) {
            const int n = static_cast<int>(Bits(5));
            // The rotation pair is read to keep the position right, and dropped.
            SignedBits(n);
            SignedBits(n);
        }
        // Translation has no presence bit; a width of 0 gives 0 for both values.
        const int n = static_cast<int>(Bits(5));
        values.push_back(SignedBits(n));
        values.push_back(SignedBits(n));
        Align();
        return values;
    }
    std::string Text(std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(U8()));
        return text;
    }
    std::string TextZ() {
        std::string text;
        // Stops at the end of the bytes as well, so a missing terminator cannot loop forever.
        for (unsigned c = U8(); c != 0 && c != 0xFFFFFFFFu; c = U8()) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    // A reference, not a copy: the bytes must outlive the Reader.
    const Bytes& bytes_;
    std::size_t at_;
    int bit_ = 0;
};

// ---- Building movies ----

// A box glyph of the width, 700 units tall, standing on the baseline.
inline void AddBoxGlyph(FontBin& font, char16_t code, std::int32_t width, std::int32_t advance) {
    ShapeBin source;
    source.SetKeepMoves(1);
    // y grows downward, so -700 is the top of the box and 0 the baseline. The last line returns to
    // the start and closes the outline.
    source.MoveTo(0, -700);
    source.LineTo(width, -700);
    source.LineTo(width, 0);
    source.LineTo(0, 0);
    source.LineTo(0, -700);
    // ASSERT leaves just this helper: after a failure the caller goes on, with the test marked as
    // failed.
    ASSERT_GE(font.AddGlyph(code, advance, nullptr, &source, 0, source.EdgeCount()), 0);
}

// A movie under construction: the dictionary with its root clip and the settings.
class Movie {
public:
    Movie() {
        EXPECT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        // Keeps the output uncompressed so that MovieTags can read it.
        Set(u"media.compress", u"0");
    }

    void Set(std::u16string_view name, std::u16string_view value) {
        state_.Variables().SetText(name, value);
    }

    template <typename T>
    T* Add(std::unique_ptr<T> bin, std::int32_t* id) {
        // Taken before AddBin, which may empty the unique_ptr. The caller gets a pointer it does
        // not own.
        T* raw = bin.get();
        EXPECT_EQ(dictionary_.AddBin(bin, 0, id), kAddBinAdded);
        return raw;
    }

    // An unbound font of box glyphs for the codes, each 500 wide with an advance of 600.
    FontBin* AddBoxFont(const char16_t* name, std::u16string_view codes, std::int32_t* id,
                        char16_t defaultCode = u' ') {
        auto font = std::make_unique<FontBin>();
        font->SetFontInfo(name, 0, 0, 800, 200, 30, defaultCode);
        for (const char16_t code : codes) AddBoxGlyph(*font, code, 500, 600);
        return Add(std::move(font), id);
    }

    void Place(std::int32_t id, std::uint32_t depth) {
        ASSERT_EQ(root_->AddPlace(kPlaceHasCharacter, depth, static_cast<std::uint32_t>(id),
                                  nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
                  1);
    }

    void Reference(std::int32_t id) { root_->AddRefAtEnd(static_cast<std::uint32_t>(id)); }

    Bytes Produce() {
        SwfWriter writer;
        writer.SetDictionary(&dictionary_);
        // Dictionary, root and settings come before WriteAll, and Finish before TakeOutput. A
        // failure at a checked step gives empty Bytes.
        if (!writer.AttachRoot(dictionary_.RootEntry()) || !writer.Configure(state_)) return {};
        if (!writer.WriteAll()) return {};
        writer.Finish();
        std::uint32_t length = 0;
        const OutputBytes bytes = writer.TakeOutput(&length);
        if (!bytes) return {};
        return Bytes(bytes.get(), bytes.get() + length);
    }

private:
    MovieDictionary dictionary_;
    MovieClipBin* root_ = nullptr;
    CompileState state_;
};

}  // namespace quenvar::swf_text_check
