// WAV files of 16-bit PCM samples, as recordings are saved.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plotvane {

// The 44-byte RIFF header of a PCM WAV file whose sample data is `dataBytes` long.
std::string WavHeader(std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                      std::uint16_t bitsPerSample);

// Writes interleaved 16-bit samples as a WAV file, whole or not at all; false with a reason.
bool WriteWavFile(const std::u16string& path, std::span<const std::int16_t> samples,
                  std::uint32_t sampleRate, std::uint16_t channels, std::u16string& reason);

}  // namespace plotvane
