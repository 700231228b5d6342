// Sound files as the sound character's readers meet them (WAV, MP3, FLV audio, device sounds),
// then cut into movie-frame blocks, PCM encoded as SWF ADPCM.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmake/fuzz_scratch.h"
#include "engine/movie/audio_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::string& folder = FuzzScratchFolder("audio_fuzz");
    const std::string file = folder + "sound";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    AudioBin sound;
    if (sound.LoadFile(std::u16string(file.begin(), file.end()).c_str()) < 0) return 0;
    // Raw PCM in each of the ADPCM code sizes; encoded sounds in their own encoding.
    for (std::uint32_t bits = 2; bits <= 5; ++bits) {
        if (!sound.SetOutputEncoding(kAudioEncodingAdpcm))
            sound.SetOutputEncoding(kAudioEncodingOwn);
        sound.SetAdpcmBits(bits);
        for (const double frameMs : {-1.0, 1000.0 / 12.0}) {
            AudioStreamCursor cursor;
            sound.InitStreamCursor(cursor, frameMs, true);
            AudioBlock block;
            for (int i = 0; i < 100000 && sound.NextStreamBlock(cursor, block) == 1; ++i) {
                if (frameMs < 0) break;
            }
        }
        if (sound.Encoding() != kAudioEncodingRaw) break;
    }
    return 0;
}
