// The header of an MPEG audio Layer III frame, as the MP3 reader and the frame cutter read it.
#pragma once

#include <cstdint>

namespace quenvar {

struct Mp3Header {
    std::uint32_t rate = 0;     // Hz
    std::uint32_t bitRate = 0;  // bit/s
    std::uint32_t frameBytes = 0;
    std::uint32_t samples = 0;  // sample frames in the frame
    std::uint32_t channels = 2;
};

// Reads the 4 header bytes at `bytes`: 1 a Layer III header (fields filled), 0 no frame sync,
// -2 a rate or bit rate index that is reserved or free, -3 a reserved version or another layer.
int ParseMp3Header(const std::uint8_t* bytes, Mp3Header& header);

}  // namespace quenvar
