/*
 * Decodes the four bytes that open an MPEG audio Layer III frame into rates, frame size, sample
 * count and channels, with tables picked by the MPEG version.
 */
#include "engine/movie/mp3_header.h"

#include "engine/movie/audio_bin.h"

namespace quenvar {

int ParseMp3Header(const std::uint8_t* bytes, Mp3Header& header) {
    static constexpr std::uint32_t kBitRates1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                                     112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr std::uint32_t kBitRates2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                                     64, 80, 96, 112, 128, 144, 160, 0};
    static constexpr std::uint32_t kRates[4] = {44100, 48000, 32000, 0};
    // The sync is eleven set bits: the whole first byte and the top three bits of the second.
    if (bytes[0] != 0xFF || bytes[1] < 0xE0) return 0;
    const std::uint32_t version =
        (bytes[1] >> 3) & 3;                          // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    const std::uint32_t layer = (bytes[1] >> 1) & 3;  // 1 Layer III
    if (version == 1 || layer != 1) return kAudioUnsupported;
    const bool mpeg1 = version == 3;
    header.rate = kRates[(bytes[2] >> 2) & 3];
    if (version == 2) header.rate /= 2;
    if (version == 0) header.rate /= 4;
    header.bitRate = (mpeg1 ? kBitRates1 : kBitRates2)[bytes[2] >> 4] * 1000;
    // This has to precede the frame size, which divides by the rate. Both rate fields are already
    // overwritten when it fails.
    if (header.rate == 0 || header.bitRate == 0) return kAudioMalformed;
    // MPEG 1 at 128000 bit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with the
    // padding bit set.
    header.frameBytes = (mpeg1 ? 144 : 72) * header.bitRate / header.rate + ((bytes[2] >> 1) & 1);
    header.samples = mpeg1 ? 1152 : 576;
    header.channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    return 1;
}

}  // namespace quenvar
