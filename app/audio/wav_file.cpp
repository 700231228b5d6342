/*
 * Builds a WAV file in memory, header first and samples after it, and hands the whole to
 * SaveFileContents in one call. Numbers are written low byte first by shifting, so the result does
 * not depend on the machine's byte order. WriteWavFile checks the length before WavHeader adds to
 * it, since those sums are 32-bit and would wrap.
 */
#include "app/audio/wav_file.h"

#include <limits>

#include "app/document/safe_file.h"

namespace plotvane {
namespace {

void PutU16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

}  // namespace

std::string WavHeader(std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                      std::uint16_t bitsPerSample) {
    // Bits are rounded up to whole bytes: 16 bits in 2 channels give 2 * (23 / 8) = 4.
    const std::uint32_t blockAlign = channels * ((bitsPerSample + 7u) / 8u);
    std::string out;
    out.reserve(44);
    out += "RIFF";
    // Counts what follows this field: the 44 bytes of header less the first 8, plus the data.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, sampleRate);
    PutU32(out, sampleRate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, bitsPerSample);
    out += "data";
    PutU32(out, dataBytes);
    return out;
}

bool WriteWavFile(const std::u16string& path, std::span<const std::int16_t> samples,
                  std::uint32_t sampleRate, std::uint16_t channels, std::u16string& reason) {
    // RIFF sizes are 32-bit: a recording never comes near, but refuse rather than wrap.
    if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - 36) / 2) {
        reason = u"the recording is too long for a WAV file";
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes = WavHeader(dataBytes, sampleRate, channels, 16);
    bytes.reserve(44 + dataBytes);
    // The cast keeps the bit pattern, so -1 is written as FF FF.
    for (const std::int16_t sample : samples) PutU16(bytes, static_cast<std::uint16_t>(sample));
    return SaveFileContents(path, bytes, reason);
}

}  // namespace plotvane
