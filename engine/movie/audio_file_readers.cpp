// The sound character's file readers: WAV, MP3, the audio of FLV files, device sound files.
// Sizes read from a file are checked against the file's real length before anything is read.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/mp3_header.h"

namespace quenvar {
namespace {

constexpr std::size_t kWavPiece = 8192;
constexpr std::size_t kMp3Piece = 8192;
constexpr std::uint32_t kWavFormatPcm = 1;
constexpr std::uint32_t kWavFormatChunkMin = 16;
// Writers that cannot seek back leave a RIFF or data size of at least this (sox 0x7ffff000,
// FFmpeg 0xffffffff): the length is unknown, not cut.
constexpr std::uint32_t kWavStreamedSize = 0x7FFFF000;
// FLV: the audio flag of the header, the audio tag type, sound formats.
constexpr std::uint8_t kFlvHasAudio = 4;
constexpr std::uint8_t kFlvTagAudio = 8;
constexpr std::uint32_t kFlvTagHeaderBytes = 11;
constexpr std::uint32_t kFlvPcm = 0;
constexpr std::uint32_t kFlvMp3 = 2;
constexpr std::uint32_t kFlvPcmLittleEndian = 3;
constexpr std::uint32_t kFlvNellymoser = 6;
constexpr std::uint32_t kFlvRates[4] = {5512, 11025, 22050, 44100};

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}
std::uint32_t ReadLe16(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8);
}
std::uint32_t ReadBe24(const std::uint8_t* bytes) {
    return (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
}
std::uint32_t ReadBe32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | ReadBe24(bytes + 1);
}

// The file's length, leaving it at its start; -1 when it cannot be told.
std::int64_t FileLength(std::FILE* file) {
    if (FileSeek(file, 0, SEEK_END) != 1) return -1;
    const std::int64_t length = FileTell(file);
    return FileSeek(file, 0, SEEK_SET) == 1 ? length : -1;
}

bool ReadExactly(std::FILE* file, void* buffer, std::size_t size) {
    return FileRead(file, buffer, size) == static_cast<std::ptrdiff_t>(size);
}

// Whether a Layer III frame of a rate the SWF format plays starts at `at`.
bool IsPlayableMp3Frame(const std::uint8_t* at, Mp3Header& header) {
    if (ParseMp3Header(at, header) != 1) return false;
    return header.rate == 11025 || header.rate == 22050 || header.rate == 44100;
}

// The size of an ID3v2 tag at `at` (10 bytes readable), header included; 0 when none.
std::uint64_t Id3TagBytes(const std::uint8_t* at) {
    if (at[0] != 'I' || at[1] != 'D' || at[2] != '3') return 0;
    return ((std::uint64_t{at[6] & 0x7Fu} << 21) | ((at[7] & 0x7Fu) << 14) |
            ((at[8] & 0x7Fu) << 7) | (at[9] & 0x7Fu)) +
           10;
}

}  // namespace

int AudioBin::LoadWav(std::FILE* file) {
    const std::int64_t length = FileLength(file);
    std::array<std::uint8_t, 12> head{};
    if (length < 12 || !ReadExactly(file, head.data(), head.size())) return kAudioMalformed;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        return kAudioMalformed;
    }
    // Streaming writers leave the sizes at their largest value: a RIFF or data size beyond the
    // file means up to its end.
    const std::uint32_t riffSize = ReadLe32(head.data() + 4);
    const std::int64_t total = std::min<std::int64_t>(std::int64_t{riffSize} + 8, length);
    cutShort_ = riffSize < kWavStreamedSize && std::int64_t{riffSize} + 8 > length;
    std::int64_t position = 12;
    bool haveFormat = false;
    bool haveSamples = false;
    std::int64_t sourceRate = -1;
    std::vector<std::uint8_t> piece(kWavPiece);
    while (position + 8 <= total) {
        std::array<std::uint8_t, 8> chunk{};
        if (FileSeek(file, position, SEEK_SET) != 1 || !ReadExactly(file, chunk.data(), 8)) {
            return kAudioMalformed;
        }
        const std::uint32_t declared = ReadLe32(chunk.data() + 4);
        const std::int64_t size = std::min<std::int64_t>(declared, total - position - 8);
        if (declared < kWavStreamedSize && position + 8 + declared > length) cutShort_ = true;
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            std::array<std::uint8_t, kWavFormatChunkMin> format{};
            if (size < kWavFormatChunkMin || !ReadExactly(file, format.data(), format.size())) {
                return kAudioMalformed;
            }
            const std::uint32_t tag = ReadLe16(format.data());
            const std::uint32_t channels = ReadLe16(format.data() + 2);
            const std::uint32_t rate = ReadLe32(format.data() + 4);
            const std::uint32_t bits = ReadLe16(format.data() + 14);
            if (tag != kWavFormatPcm) return kAudioUnsupported;
            // Samples already kept were cut under the first format: another cannot follow.
            if (haveSamples) return kAudioMalformed;
            const int snapped = SetFormat(kAudioEncodingRaw, rate, bits, channels);
            if (snapped < 0) return kAudioUnsupported;
            sourceRate = snapped != 0 ? std::int64_t{rate} : -1;
            haveFormat = true;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            // Samples before their format cannot be cut into frames.
            if (!haveFormat) return kAudioMalformed;
            for (std::int64_t left = size; left > 0;) {
                const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kWavPiece));
                if (!ReadExactly(file, piece.data(), n)) return kAudioMalformed;
                const int result = AppendData(std::span(piece).first(n), sourceRate);
                if (result < 0) return result;
                left -= static_cast<std::int64_t>(n);
                haveSamples = true;
            }
        }
        position += 8 + size + (size & 1);
    }
    return kAudioLoadOk;
}

int AudioBin::LoadMp3(std::FILE* file) {
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t, MemDeleter> bytes(FileReadAll(file, &size));
    if (!bytes) return kAudioMalformed;
    const std::uint8_t* data = bytes.get();
    // The first frame is one followed by another frame, an ID3 tag, or the end of the file.
    std::size_t at = 0;
    Mp3Header header;
    bool found = false;
    while (at + 4 <= size) {
        if (at + 10 <= size && Id3TagBytes(data + at) != 0) {
            at = static_cast<std::size_t>(
                std::min<std::uint64_t>(at + Id3TagBytes(data + at), size));
            continue;
        }
        if (IsPlayableMp3Frame(data + at, header)) {
            const std::size_t next = at + header.frameBytes;
            Mp3Header following;
            if (next == size || (next + 4 <= size && (IsPlayableMp3Frame(data + next, following) ||
                                                      std::memcmp(data + next, "ID3", 3) == 0))) {
                found = true;
                break;
            }
        }
        const void* sync = std::memchr(data + at + 1, 0xFF, size - at - 1);
        if (sync == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - data);
    }
    if (!found) return at + 4 > size ? kAudioMalformed : kAudioUnsupported;
    if (SetFormat(kAudioEncodingMp3, header.rate, 16, header.channels) != 0) {
        return kAudioUnsupported;
    }
    for (; at < size; at += kMp3Piece) {
        const int result =
            AppendData(std::span<const std::uint8_t>(data + at, std::min(kMp3Piece, size - at)));
        if (result < 0) return result;
    }
    // Input left over that starts a frame, or an ID3 tag still to skip: the file ends inside
    // a frame or tag.
    Mp3Header last;
    cutShort_ = id3Skip_ != 0 || (work_.size() >= 4 && ParseMp3Header(work_.data(), last) == 1);
    return kAudioLoadOk;
}

int AudioBin::LoadFlvAudio(std::FILE* file) {
    const std::int64_t length = FileLength(file);
    std::array<std::uint8_t, 9> head{};
    if (length < 9 || !ReadExactly(file, head.data(), head.size())) return kAudioMalformed;
    if ((head[4] & kFlvHasAudio) == 0) return kAudioFlvWithoutAudio;
    // The first tag follows the header and the first previous-tag-size field.
    std::int64_t position = std::int64_t{ReadBe32(head.data() + 5)} + 4;
    bool haveFormat = false;
    std::vector<std::uint8_t> body;
    while (position < length) {
        std::array<std::uint8_t, kFlvTagHeaderBytes> tag{};
        if (position + kFlvTagHeaderBytes > length || FileSeek(file, position, SEEK_SET) != 1 ||
            !ReadExactly(file, tag.data(), tag.size())) {
            return kAudioMalformed;
        }
        const std::uint32_t size = ReadBe24(tag.data() + 1);
        if (position + kFlvTagHeaderBytes + size > length) return kAudioMalformed;
        if ((tag[0] & 0x1F) == kFlvTagAudio && size > 1) {
            body.resize(size);
            if (!ReadExactly(file, body.data(), size)) return kAudioMalformed;
            const std::uint8_t flags = body[0];
            if (!haveFormat) {
                std::uint32_t encoding = kAudioEncodingRaw;
                switch (flags >> 4) {
                    case kFlvPcm:
                    case kFlvPcmLittleEndian:
                        break;
                    case kFlvMp3:
                        encoding = kAudioEncodingMp3;
                        break;
                    case kFlvNellymoser:
                        encoding = kAudioEncodingNellymoser;
                        break;
                    default:
                        return kAudioUnsupported;
                }
                SetFormat(encoding, kFlvRates[(flags >> 2) & 3], (flags & 2) != 0 ? 16 : 8,
                          (flags & 1) != 0 ? 2 : 1);
                haveFormat = true;
            }
            const int result = AppendData(std::span(body).subspan(1));
            if (result == kAudioOutOfMemory) return result;
            if (result < 0) return kAudioUnsupported;
        }
        position += kFlvTagHeaderBytes + size + 4;
    }
    // A file announcing audio that holds none has nothing to play either.
    return haveFormat ? kAudioLoadOk : kAudioFlvWithoutAudio;
}

int AudioBin::LoadDeviceSound(std::FILE* file) {
    SetFormat(kAudioEncodingDevice, 5512, 8, 1);
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t, MemDeleter> bytes(FileReadAll(file, &size));
    if (!bytes) return kAudioMalformed;
    return AppendData(std::span<const std::uint8_t>(bytes.get(), size)) < 0 ? kAudioUnsupported
                                                                            : kAudioLoadOk;
}

}  // namespace quenvar
