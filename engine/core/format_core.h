// The one printf engine behind every formatting routine (formatter.h, ByteBuffer::Printf,
// file_printf.h), for 8-bit and UTF-16 output.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quenvar {

// kCLibrary: the C library's conversions. kEngine: the engine's own, whose reals are always
// fixed-point with at most 9 decimals (see formatter.h for both).
enum class FormatFamily { kCLibrary, kEngine };

// Receives formatted units in order.
template <typename Unit>
class FormatSink {
public:
    virtual void Append(const Unit* units, std::size_t count) = 0;
    virtual void Repeat(Unit unit, std::size_t count) = 0;

protected:
    ~FormatSink() = default;
};

// Formats into the sink; returns the number of units produced (also those a bounded sink
// dropped).
std::int64_t FormatText(FormatSink<char>& sink, FormatFamily family, const char* format,
                        std::va_list args);
std::int64_t FormatText(FormatSink<char16_t>& sink, FormatFamily family, const char16_t* format,
                        std::va_list args);

// Keeps the first `limit` units in `buffer` (which may be null: then it only counts).
template <typename Unit>
class ArraySink final : public FormatSink<Unit> {
public:
    ArraySink(Unit* buffer, std::size_t limit) : buffer_(buffer), limit_(limit) {}

    void Append(const Unit* units, std::size_t count) override {
        const std::size_t take = std::min(count, limit_ - written_);
        if (buffer_ != nullptr) std::copy_n(units, take, buffer_ + written_);
        written_ += take;
    }
    void Repeat(Unit unit, std::size_t count) override {
        const std::size_t take = std::min(count, limit_ - written_);
        if (buffer_ != nullptr) std::fill_n(buffer_ + written_, take, unit);
        written_ += take;
    }
    std::size_t Written() const { return written_; }

private:
    Unit* buffer_;
    std::size_t limit_;
    std::size_t written_ = 0;
};

// Collects the whole text, refusing to hold more than `limit` units.
template <typename Unit>
class StringSink final : public FormatSink<Unit> {
public:
    explicit StringSink(std::size_t limit) : limit_(limit) {}

    void Append(const Unit* units, std::size_t count) override {
        if (Fits(count)) text_.append(units, count);
    }
    void Repeat(Unit unit, std::size_t count) override {
        if (Fits(count)) text_.append(count, unit);
    }
    const std::basic_string<Unit>& Text() const { return text_; }
    // True when some output was refused.
    bool Overflowed() const { return overflowed_; }

private:
    bool Fits(std::size_t count) {
        if (overflowed_ || count > limit_ - text_.size()) overflowed_ = true;
        return !overflowed_;
    }

    std::basic_string<Unit> text_;
    std::size_t limit_;
    bool overflowed_ = false;
};

}  // namespace quenvar
