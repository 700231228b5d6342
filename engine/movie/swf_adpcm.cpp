// The ADPCM of the SWF file format: packets of 4096 frames, each starting with the raw sample and
// a 6-bit step index per channel, then one code of 2 to 5 bits per channel and frame.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/movie/audio_bin.h"

namespace quenvar {
namespace {

// The 89 entries fix the valid step indices as 0 to 88, the range to which the encoder clamps.
constexpr std::array<std::int32_t, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index adjustments by the code's magnitude bits, for codes of 2, 3, 4 and 5 bits.
constexpr std::int32_t kIndexAdjust2[] = {-1, 2};
constexpr std::int32_t kIndexAdjust3[] = {-1, -1, 2, 4};
constexpr std::int32_t kIndexAdjust4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr std::int32_t kIndexAdjust5[] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                          1,  2,  4,  6,  8,  10, 13, 16};
// Selected by code size minus 2. Each table has one entry per magnitude value, so 4-bit codes with
// 3 magnitude bits need 8 entries; small magnitudes lower the step index and large ones raise it.
constexpr const std::int32_t* kIndexAdjust[] = {kIndexAdjust2, kIndexAdjust3, kIndexAdjust4,
                                                kIndexAdjust5};

constexpr std::uint32_t kPacketFrames = 4096;
// The largest value that fits the 6-bit index field of a packet. Within a packet the index may
// still climb to 88.
constexpr std::int32_t kMaxInitialIndex = 63;

// Mirrors what a decoder knows after each code. The encoder has to update it from the emitted code
// alone, never from the true sample, or the two would drift apart.
struct ChannelState {
    std::int32_t predictor = 0;
    std::int32_t index = 0;
};

}  // namespace

// Appends the whole stream to `output`. Bad arguments give 0 before anything is written, and zero
// frames in total give 1 with nothing written.
int EncodeSwfAdpcm(std::span<const std::uint8_t> pcm, std::uint32_t frames,
                   std::uint32_t silentFrames, std::uint32_t bits, std::uint32_t channels,
                   std::uint32_t codeBits, ByteBuffer& output) {
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || codeBits < 2 || codeBits > 5 ||
        pcm.size() < std::size_t{frames} * channels * (bits / 8)) {
        return 0;
    }
    const std::uint64_t total = std::uint64_t{frames} + silentFrames;
    if (total == 0) return 1;
    // Sample c of frame i, as 16-bit signed; 0 for silent frames.
    const auto sample = [&](std::uint64_t i, std::uint32_t c) -> std::int32_t {
        // Silent frames follow the PCM frames, and this test keeps them from reading past the end
        // of `pcm`.
        if (i >= frames) return 0;
        const std::size_t at = static_cast<std::size_t>(i * channels + c);
        // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
        if (bits == 8) return (static_cast<std::int32_t>(pcm[at]) - 128) * 256;
        // The low byte comes first; the cast to 16 bits restores the sign, so bytes 0x00 0x80 give
        // -32768.
        return static_cast<std::int16_t>(pcm[at * 2] | (pcm[at * 2 + 1] << 8));
    };
    const std::int32_t* adjust = kIndexAdjust[codeBits - 2];
    const std::uint32_t magnitudeBits = codeBits - 1;
    // For 4-bit codes this is 8, which leaves bits 4, 2 and 1 for the magnitude.
    const std::uint32_t signBit = 1u << magnitudeBits;
    std::array<ChannelState, 2> states{};
    bool ok = true;
    output.ResetBits();
    // The code size is stored once, ahead of the first packet, as 0 to 3; 4-bit codes store 2.
    ok &= output.WriteBits(codeBits - 2, 2) != 0;
    for (std::uint64_t i = 0; i < total && ok; ++i) {
        if (i % kPacketFrames == 0) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                ChannelState& state = states[c];
                state.predictor = sample(i, c);
                // The very last frame has no successor, so its difference is 0 and the index stays
                // 0.
                const std::int32_t next = i + 1 < total ? sample(i + 1, c) : state.predictor;
                const std::int32_t difference = std::abs(next - state.predictor);
                state.index = 0;
                // Finds the first step that is not below the jump to the next sample: a difference
                // of 100 passes 97 and stops at 107, index 28.
                while (state.index < kMaxInitialIndex && kStepTable[state.index] < difference) {
                    ++state.index;
                }
                ok &=
                    output.WriteBits(static_cast<std::uint32_t>(state.predictor) & 0xFFFF, 16) != 0;
                ok &= output.WriteBits(static_cast<std::uint32_t>(state.index), 6) != 0;
            }
            // The raw sample already represents this frame, so it gets no code.
            continue;
        }
        for (std::uint32_t c = 0; c < channels; ++c) {
            ChannelState& state = states[c];
            // Measured from the predictor and not from the previous sample, so that the rounding
            // error of one code is corrected by the next.
            std::int32_t difference = sample(i, c) - state.predictor;
            std::uint32_t code = 0;
            if (difference < 0) {
                code = signBit;
                difference = -difference;
            }
            std::int32_t step = kStepTable[state.index];
            std::int32_t reconstructed = 0;
            // Each bit tests half the step of the bit before. With 4-bit codes, step 16 and
            // difference 30, the bits 4, 2 and 1 take 16, 8 and 4, giving code 7 and a sum of 28;
            // the remaining step of 2 is added below for 30.
            for (std::uint32_t mask = signBit >> 1; mask != 0; mask >>= 1) {
                if (difference >= step) {
                    code |= mask;
                    difference -= step;
                    reconstructed += step;
                }
                step >>= 1;
            }
            reconstructed += step;
            state.predictor += (code & signBit) != 0 ? -reconstructed : reconstructed;
            // Clamped to 16 bits before the next frame uses it, because the sum can overshoot the
            // sample range.
            state.predictor = std::clamp(state.predictor, -32768, 32767);
            // The sign bit is masked off, as the tables cover magnitudes only. Code 7 of 4 bits
            // raises the index by 8.
            state.index = std::clamp(state.index + adjust[code & (signBit - 1)], 0, 88);
            ok &= output.WriteBits(code, static_cast<int>(codeBits)) != 0;
        }
    }
    // A failed write ends the loop before the next frame, so after a result of 0 `output` may hold
    // part of the stream.
    ok &= output.FlushBits() != 0;
    return ok ? 1 : 0;
}

}  // namespace quenvar
