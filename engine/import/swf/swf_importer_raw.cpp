// The SWF importer's raw tags: tags the movie model does not hold as characters of its own are
// kept as their bytes, with every character id they name rewritten to its dictionary id, and
// written back unchanged by the SWF writer.
#include <algorithm>
#include <optional>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"

namespace quenvar {
namespace {

constexpr std::uint16_t kTagDefineVideoStream = 60;
constexpr std::uint16_t kTagVideoFrame = 61;

enum class RawKind {
    kDefinition,   // defines the character of its first u16
    kReference,    // names a character in its first u16 (or elsewhere, see IdOffsets)
    kControl,      // a timeline tag of the clip being read, naming a character first
    kStream,       // a timeline tag that names no character (sound streams, tab orders)
    kPlain,        // names no character
    kUnsupported,  // names characters where we cannot patch them
};

RawKind KindOf(std::uint16_t code) {
    switch (code) {
        case 14:
        case 60:
        case 75:
        case 83:
        case 84:
        case 87:
        case 90:
        case 91:
            return RawKind::kDefinition;
        case 3:
        case 57:
        case 73:
        case 74:
        case 78:
        case 88:
            return RawKind::kReference;
        case 15:
        case 61:
            return RawKind::kControl;
        case 18:
        case 19:
        case 45:
        case 66:
            return RawKind::kStream;
        case 70:
        case 72:
        case 76:
        case 82:
        case 89:
            return RawKind::kUnsupported;
        default:
            return RawKind::kPlain;
    }
}

// Offsets (in the body) of the character ids a tag names besides its first u16, or nothing
// when the body does not hold together.
std::optional<std::vector<std::size_t>> ExtraIdOffsets(std::uint16_t code, SwfCursor in) {
    std::vector<std::size_t> offsets;
    switch (code) {
        case 57: {  // ImportAssets: the ids it imports, after the URL (no first id)
            in.String();
            const std::uint32_t count = in.U16();
            for (std::uint32_t i = 0; i < count && !in.Overrun(); ++i) {
                offsets.push_back(in.Position());
                in.Skip(2);
                in.String();
            }
            break;
        }
        default:
            break;
    }
    if (in.Overrun()) return std::nullopt;
    return offsets;
}

}  // namespace

int SwfImporter::ReadRawTag(Tag& tag) {
    const RawKind kind = KindOf(tag.code);
    if (kind == RawKind::kUnsupported) {
        Report(kMessageWarning, kSwfMsgTagNotSupported, u"SWF tag %u not supported in import",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    const bool top = AtLibraryTop();
    const bool timeline = kind == RawKind::kControl || kind == RawKind::kStream;
    // A library's own timeline is not copied, but the frames of its video streams are: a
    // stream the library defines is of no use without them.
    if (top && (kind == RawKind::kPlain || (timeline && tag.code != kTagVideoFrame))) return 1;
    std::vector<std::size_t> offsets;
    if (kind != RawKind::kPlain && kind != RawKind::kStream && tag.code != 57) {
        if (tag.body.Size() < 2) {
            Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
                   static_cast<unsigned>(tag.code));
            return 1;
        }
        offsets.push_back(0);
    }
    const auto extra = ExtraIdOffsets(tag.code, tag.body);
    if (!extra) {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    offsets.insert(offsets.end(), extra->begin(), extra->end());
    // A library's definitions are written where they are first used, except a video stream,
    // which the root defines where the movie did.
    const bool place = !(top && kind == RawKind::kDefinition && tag.code != kTagDefineVideoStream);
    MovieClipBin* clip = timeline ? current_ : root_;
    return CopyRawTag(tag, kind == RawKind::kDefinition, place, clip, offsets);
}

int SwfImporter::CopyRawTag(Tag& tag, bool defines, bool place, MovieClipBin* clip,
                            std::span<const std::size_t> idOffsets) {
    const auto bytes = reader_.Data().subspan(tag.start, tag.headerSize + tag.body.Size());
    auto native = std::make_unique<NativeBin>();
    std::uint8_t* data = native->AllocData(static_cast<std::uint32_t>(bytes.size()));
    if (data == nullptr) return 0;
    std::copy(bytes.begin(), bytes.end(), data);
    native->SetFamily(kNativeFamilyCopied);
    native->SetBinType(tag.code);
    std::int32_t ownId = kDrawInternalId;
    for (std::size_t i = 0; i < idOffsets.size(); ++i) {
        const std::size_t at = tag.headerSize + idOffsets[i];
        if (at + 2 > bytes.size()) continue;
        const std::uint32_t movieId = bytes[at] | (bytes[at + 1] << 8u);
        const std::int32_t id = ResolveId(movieId);
        if (id < 0) return 0;
        if (defines && i == 0) {
            ownId = id;
        } else {
            native->AddIdReference(static_cast<std::uint32_t>(id));
        }
        data[at] = static_cast<std::uint8_t>(id);
        data[at + 1] = static_cast<std::uint8_t>(id >> 8);
    }
    std::int32_t used = ownId;
    DictionaryEntry* entry = nullptr;
    std::unique_ptr<Bin> bin(native.release());
    if (dictionary_.AddBin(bin, 0, &used, &entry) != kAddBinAdded) return 0;
    entry->outputMask = 1;
    if (!place || clip == nullptr) return 1;
    return clip->AddRefAtEnd(static_cast<std::uint32_t>(used));
}

}  // namespace quenvar
