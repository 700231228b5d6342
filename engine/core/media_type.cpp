/*
 * Recognises media formats by comparing the first 12 bytes with known signatures. The path version
 * opens a file and hands it to the stream version, which reads the head and passes it to
 * SniffMediaType. There one tester for each class runs in table order, and the first match is
 * returned.
 */
#include "engine/core/media_type.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/char_case.h"
#include "engine/core/files.h"

namespace quenvar {
namespace {

using Head = std::array<std::uint8_t, kMediaSniffBytes>;

// Exact marker at an offset.
bool Has(const Head& head, std::size_t offset, std::string_view marker) {
    // Indexing is unchecked, so offset plus marker length must stay within the 12 bytes of the
    // head. The longest reach here is a four-letter marker at offset 8.
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (head[offset + i] != static_cast<std::uint8_t>(marker[i])) return false;
    return true;
}

// Case-free marker (given in lower case) at an offset.
bool HasNoCase(const Head& head, std::size_t offset, std::string_view marker) {
    for (std::size_t i = 0; i < marker.size(); ++i) {
        const char lower = CharToLowerA(static_cast<char>(head[offset + i]));
        if (lower != marker[i]) return false;
    }
    return true;
}

MediaType SniffImage(const Head& head) {
    if (Has(head, 0, "BM")) return MediaTypeBMP;
    if (Has(head, 0, "\x89PNG\r\n\x1A\n")) return MediaTypePNG;
    if (Has(head, 0, "\xFF\xD8\xFF")) return MediaTypeJPEG;
    if (Has(head, 0, "GIF8") && (head[4] == '7' || head[4] == '9')) return MediaTypeGIF;
    // The length is given because a view made from the bare literal would end at the zero byte and
    // test fewer bytes.
    if (Has(head, 0, std::string_view("II*\0", 4)) || Has(head, 0, std::string_view("MM\0*", 4)))
        return MediaTypeTIFF;
    if (HasNoCase(head, 0, "kvi")) return MediaTypeKVImage;
    if (head[0] == 0 && HasNoCase(head, 1, "bag")) return MediaTypeBagImage;
    return MediaTypeUnknown;
}

MediaType SniffAudio(const Head& head) {
    // RIFF is a container shared with AVI. Bytes 4 to 7 hold a size and are skipped, and the form
    // name at offset 8 tells the two apart.
    if (HasNoCase(head, 0, "riff") && HasNoCase(head, 8, "wave")) return MediaTypeWAV;
    // An MPEG audio frame starts with eleven set bits, hence 0xFF and then at least 0xE0. A JPEG
    // head, FF D8, falls below that limit.
    if ((head[0] == 0xFF && head[1] >= 0xE0) || HasNoCase(head, 0, "id3")) return MediaTypeMP3;
    if (HasNoCase(head, 0, "kva")) return MediaTypeKVAudio;
    return MediaTypeUnknown;
}

MediaType SniffMusic(const Head& head) {
    // The marker includes the header chunk's big-endian length, which is 6.
    if (Has(head, 0, std::string_view("MThd\0\0\0\x06", 8))) return MediaTypeMIDI;
    if (Has(head, 0, "MMMD") || Has(head, 0, "melo")) return MediaTypeSMAF;
    if (Has(head, 0, "FLCS")) return MediaTypeFLCS;
    return MediaTypeUnknown;
}

MediaType SniffVideo(const Head& head) {
    if (HasNoCase(head, 0, "riff") && HasNoCase(head, 8, "avi")) return MediaTypeAVI;
    if (Has(head, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return MediaTypeASF;
    if (Has(head, 0, "FLV")) return MediaTypeFLV;
    // Current writers open with an "ftyp" atom; the movie decoders read those files too.
    for (std::string_view atom : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"})
        if (Has(head, 4, atom)) return MediaTypeQuickTime;
    if (Has(head, 0, std::string_view("\0\0\x01", 3)) && head[3] >= 0xB0 && head[3] <= 0xBF)
        return MediaTypeMPEG;
    if (HasNoCase(head, 0, "kvv")) return MediaTypeKVVideo;
    return MediaTypeUnknown;
}

MediaType SniffMovie(const Head& head) {
    if (HasNoCase(head, 0, "fws")) return MediaTypeSWF;
    if (HasNoCase(head, 0, "cws")) return MediaTypeSWFCompressed;
    return MediaTypeUnknown;
}

}  // namespace

MediaType SniffMediaType(std::span<const std::uint8_t> bytes, unsigned classes) {
    // Zero filling keeps short input from reading stray bytes. An empty span leaves an all-zero
    // head, which matches no tester and gives MediaTypeUnknown.
    Head head{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), head.size()), head.begin());
    // Zero has no class bit set, so without this expansion the loop would skip every tester.
    if (classes == MediaClassAll)
        classes =
            MediaClassImage | MediaClassAudio | MediaClassMusic | MediaClassVideo | MediaClassMovie;

    struct Tester {
        unsigned classBit;
        MediaType (*test)(const Head&);
    };
    static constexpr Tester kTesters[] = {
        {MediaClassImage, SniffImage}, {MediaClassAudio, SniffAudio}, {MediaClassMusic, SniffMusic},
        {MediaClassVideo, SniffVideo}, {MediaClassMovie, SniffMovie},
    };
    for (const Tester& tester : kTesters) {
        if ((classes & tester.classBit) == 0) continue;
        const MediaType type = tester.test(head);
        if (type != MediaTypeUnknown) return type;
    }
    return MediaTypeUnknown;
}

// Moves the file position to the start and reads on from there without restoring it. The file
// stays open and belongs to the caller.
MediaType SniffMediaTypeFile(std::FILE* file, unsigned classes) {
    Head head{};
    if (file == nullptr || FileSeek(file, 0, 0) != 1) return MediaTypeUnreadable;
    // A short read is refused here, unlike the span version, which pads with zeros.
    if (FileRead(file, head.data(), head.size()) != static_cast<std::ptrdiff_t>(head.size()))
        return MediaTypeUnreadable;
    return SniffMediaType(head, classes);
}

MediaType SniffMediaTypeW(const char16_t* path, unsigned classes) {
    if (path == nullptr) return MediaTypeUnreadable;
    std::FILE* file = FileOpenW(path, u"rb");
    if (file == nullptr) return MediaTypeUnreadable;
    const MediaType type = SniffMediaTypeFile(file, classes);
    // Closed before returning whatever the result, since the sniffer leaves the file open.
    FileClose(file);
    return type;
}

}  // namespace quenvar
