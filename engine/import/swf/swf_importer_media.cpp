// The SWF importer's bitmaps and buttons. Bitmaps adopt the movie's compressed data, so they
// are written again without being decoded.
#include <array>

#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/image/jpeg_stream.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/movie/audio_info.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

// Some producers put an empty JPEG before the image: EOI SOI, or SOI EOI.
std::span<const std::uint8_t> SkipEmptyJpegPrefix(std::span<const std::uint8_t> jpeg) {
    // The size is tested first so that the four bytes can be indexed. If the data is nothing but
    // this prefix the result is empty, which callers have to expect.
    if (jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[2] == 0xFF &&
        ((jpeg[1] == 0xD9 && jpeg[3] == 0xD8) || (jpeg[1] == 0xD8 && jpeg[3] == 0xD9))) {
        return jpeg.subspan(4);
    }
    return jpeg;
}

// SWF button condition bits 0 to 8 as the button character's conditions.
std::uint32_t MapButtonConditions(std::uint32_t conditions) {
    // The index is the SWF bit, the value the button's own condition. Conditions 0x0003 give 0x08
    // | 0x10 = 0x18. Bits 4 and 8 share 0x40, bits 5 and 7 share 0x20, so the mapping cannot be
    // turned back. Bits from 9 up are left to the caller, which reads them as a key.
    static constexpr std::array<std::uint32_t, 9> kMap = {0x08, 0x10, 0x01, 0x02, 0x40,
                                                          0x20, 0x04, 0x20, 0x40};
    std::uint32_t mapped = 0;
    for (std::size_t bit = 0; bit < kMap.size(); ++bit) {
        if ((conditions & (1u << bit)) != 0) mapped |= kMap[bit];
    }
    return mapped;
}

constexpr std::uint32_t kTagDefineSound = 14;

// SOUNDINFO flags.
constexpr std::uint8_t kSoundSyncStop = 0x20;
constexpr std::uint8_t kSoundSyncNoMultiple = 0x10;
constexpr std::uint8_t kSoundHasEnvelope = 0x08;
constexpr std::uint8_t kSoundHasLoops = 0x04;
constexpr std::uint8_t kSoundHasOutPoint = 0x02;
constexpr std::uint8_t kSoundHasInPoint = 0x01;

// DefineButtonSound names its sounds for OverUpToIdle, IdleToOverUp, OverUpToOverDown and
// OverDownToOverUp, in that order.
constexpr std::array<std::uint32_t, kButtonSoundSlotCount> kButtonSoundOrder = {
    kButtonSoundRollOut, kButtonSoundRollOver, kButtonSoundPress, kButtonSoundRelease};

// A sound the button can play: a sound the movie defined (kept as its raw tag) or one of ours.
bool IsSound(const Bin* bin) {
    // A movie sound is recognised by the tag code of its native bin, since a raw tag of another
    // type is a native bin as well.
    if (bin == nullptr) return false;
    if (bin->Kind() == BinKind::kAudio) return true;
    const auto* native = dynamic_cast<const NativeBin*>(bin);
    return native != nullptr && native->BinType() == kTagDefineSound;
}

}  // namespace

// The tables stay in the importer for the DefineBits tags after it, whose images come without
// their own. Bad tables do not stop the import, but the old ones are dropped, so those images are
// reported instead of being joined to the wrong tables.
int SwfImporter::ReadJpegTables(Tag& tag) {
    const auto tables = SkipEmptyJpegPrefix(tag.body.Take(tag.body.Remaining()));
    JpegHeaderInfo info;
    if (tables.empty() || !JpegScanHeader(tables, false, true, info)) {
        Report(kMessageError, kSwfMsgJpegTables, u"Error scaning embedded JPEG tables");
        jpegTables_.clear();
        jpegTablesQuality_ = -1;
        return 1;
    }
    jpegTables_.assign(tables.begin(), tables.end());
    // A quality above 100 is brought back by 100: 175 is kept as 75, while 80 stays 80.
    jpegTablesQuality_ = info.quality > 100 ? info.quality - 100 : info.quality;
    return 1;
}

// The id is resolved before the image is looked at. An image that is rejected is skipped with 1,
// and its movie id stays mapped to a dictionary id without a bitmap.
int SwfImporter::ReadDefineBits(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::uint32_t movieId = in.U16();
    const std::int32_t id = ResolveId(movieId);
    if (id < 0) return 0;
    std::span<const std::uint8_t> jpeg;
    std::span<const std::uint8_t> alpha;
    if (variant == 3) {
        // Counts the JPEG bytes that follow this field; the rest of the body is alpha. With 1000
        // bytes left and an offset of 900, the image takes 900 and the alpha 100.
        const std::uint32_t alphaOffset = in.U32();
        if (alphaOffset > in.Remaining()) {
            Report(kMessageError, kSwfMsgJpeg, u"Unsupported embedded JPEG");
            return 1;
        }
        jpeg = in.Take(alphaOffset);
        alpha = in.Take(in.Remaining());
    } else {
        jpeg = in.Take(in.Remaining());
    }
    jpeg = SkipEmptyJpegPrefix(jpeg);
    if (variant == 1 && jpegTables_.empty()) {
        Report(kMessageError, kSwfMsgJpegMissingTables, u"Error reading embedded JPEG");
        return 1;
    }
    auto bitmap = std::make_unique<BitmapBin>();
    // Variant 1 joins the tables of the earlier JPEGTables tag to the image. The other variants
    // carry their tables in the image itself, so the same bytes are passed for both.
    const int adopted =
        variant == 1
            ? bitmap->Pixels().AdoptJpegData(jpegTables_, jpegTablesQuality_, false, jpeg, {})
            : bitmap->Pixels().AdoptJpegData(jpeg, 255, false, jpeg, alpha);
    if (adopted != 1) {
        Report(kMessageError, kSwfMsgJpeg, u"Unsupported embedded JPEG");
        return 1;
    }
    char16_t name[600];
    // The tag's offset in the movie tells the bitmaps of one source apart, and the same tag gets
    // the same name when that source is imported again.
    SPrintfW(name, u"jpeg://%ls#%u", sourceName_.c_str(), static_cast<unsigned>(tag.start));
    BitmapParams params;
    params.encodeFlags = kEncodeJpeg | kEncodeKeepSource;
    params.encodeQuality = bitmap->Pixels().JpegTablesQuality();
    if (!bitmap->SetParams(name, params)) return 0;
    return RegisterShared(std::move(bitmap), movieId, id) ? 1 : 0;
}

int SwfImporter::ReadDefineBitsLossless(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::uint32_t movieId = in.U16();
    const std::int32_t id = ResolveId(movieId);
    if (id < 0) return 0;
    const std::uint8_t format = in.U8();
    const std::uint32_t width = in.U16();
    const std::uint32_t height = in.U16();
    // The byte holds the palette size less one, so 255 means 256 colours. It is present for format
    // 3 only; reading it for another format would eat the first byte of the compressed data.
    const std::uint32_t palSize = format == 3 ? in.U8() + 1u : 0u;
    const auto data = in.Take(in.Remaining());
    auto bitmap = std::make_unique<BitmapBin>();
    // One overrun check after all the reads covers each of them, and it comes first so that sizes
    // from a cut body never reach AdoptZlibData.
    if (in.Overrun() ||
        bitmap->Pixels().AdoptZlibData(width, height, variant == 2, format, palSize, data) != 1) {
        Report(kMessageError, kSwfMsgZlib, u"Unsupported embedded ZLIB");
        return 1;
    }
    char16_t name[600];
    SPrintfW(name, u"zlib://%ls#%u", sourceName_.c_str(), static_cast<unsigned>(tag.start));
    BitmapParams params;
    params.encodeFlags = kEncodeLossless | kEncodeKeepSource;
    if (!bitmap->SetParams(name, params)) return 0;
    return RegisterShared(std::move(bitmap), movieId, id) ? 1 : 0;
}

// Records run up to a zero flags byte. Overrun then tells a real end mark from data that gave out,
// and only the former counts as success.
bool SwfImporter::ReadButtonRecords(SwfCursor& in, ButtonBin& button, int variant) {
    for (;;) {
        const std::uint8_t flags = in.U8();
        if (flags == 0 || in.Overrun()) return !in.Overrun();
        const std::int32_t id = ResolveId(in.U16());
        if (id < 0) return false;
        const std::uint32_t depth = in.U16();
        const Matrix matrix = in.ReadMatrix();
        ColorTransform cxform;
        // Only the second button version has a colour transform in each record, with alpha. For
        // the first one, a DefineButtonCxform tag can bring the colours later.
        if (variant == 2) cxform = in.ReadCxform(true);
        if (in.Overrun()) return false;
        Bin* character = dictionary_.FindBin(id);
        if (character != nullptr) {
            // The button's bounds grow by each character's bounds as placed by its matrix. A
            // character that is not defined yet, has no visual bounds or is empty adds nothing,
            // but its record is still added below under its id.
            if (auto* visual = dynamic_cast<VisualBin*>(character)) {
                Rect bounds = visual->GetBounds();
                if (!IsRectEmpty(bounds)) {
                    if (!matrix.IsIdentity()) MatrixF::FromMatrix(matrix).TransformRect(bounds);
                    button.ExtendBoundsByRect(bounds);
                }
            }
        }
        // The low four bits are the button states in which the character shows; the upper ones are
        // not passed on.
        if (!button.AddPlaceRecord(flags & 0x0Fu, static_cast<std::uint32_t>(id), character, depth,
                                   &matrix, variant == 2 ? &cxform : nullptr)) {
            return false;
        }
    }
}

int SwfImporter::ReadDefineButton(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::int32_t id = ResolveId(in.U16());
    if (id < 0) return 0;
    auto button = std::make_unique<ButtonBin>();
    std::uint32_t actionOffset = 0;
    if (variant == 2) {
        button->SetTrackAsMenu(in.U8() & 1u);
        // Used only to tell whether condition records exist. They are read from where the button
        // records ended, so the cursor has to stand right behind the end mark.
        actionOffset = in.U16();
    }
    if (!ReadButtonRecords(in, *button, variant)) {
        Report(kMessageError, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 0;
    }
    if (variant == 1) {
        std::span<const std::uint8_t> code;
        // A list that runs past the tag is dropped and the button kept. A list of one byte can
        // hold no more than its end mark, so no script is made for it either.
        if (!TakeActionList(in, code)) code = {};
        std::unique_ptr<ScriptBin> script = code.size() > 1 ? MakeScript(code) : nullptr;
        // 0x02 is the value MapButtonConditions gives for bit 3, the release over the button,
        // which is when the actions of a first-version button run.
        button->AddEventRecord(0x02, 0, std::move(script));
    } else if (actionOffset != 0) {
        // Each condition record is a child reader of exactly its size.
        for (;;) {
            const std::uint32_t size = in.U16();
            if (in.Overrun()) break;
            // The size includes its own two bytes: 10 leaves a record of 8. Size 0 marks the last
            // record, which takes the rest of the body, and so does 1, from which 2 could not be
            // subtracted without wrapping.
            SwfCursor record =
                size != 0 && size >= 2 ? in.Child(size - 2) : in.Child(in.Remaining());
            const std::uint32_t conditions = record.U16();
            std::span<const std::uint8_t> code;
            if (!TakeActionList(record, code)) code = {};
            std::unique_ptr<ScriptBin> script = code.size() > 1 ? MakeScript(code) : nullptr;
            const std::uint32_t mapped = MapButtonConditions(conditions);
            // The upper seven bits are a key. Conditions 0x1A08 give key 13 and, from bit 3, the
            // mapped value 0x02. A record with neither would have no event to run on and is left
            // out.
            const std::uint32_t key = conditions >> 9;
            if (mapped != 0 || key != 0) button->AddEventRecord(mapped, key, std::move(script));
            // Ends after the record marked as last, or when the body is used up even though no
            // record had size 0.
            if (size == 0 || in.AtEnd()) break;
        }
    }
    return RegisterUnshared(std::move(button), id) ? 1 : 0;
}

// The transforms carry no index of their own: the first belongs to the first place record, the
// second to the next. Reading stops when the body ends or the button refuses an index. A tag for a
// button that is not in the dictionary is skipped.
int SwfImporter::ReadDefineButtonCxform(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::int32_t id = ResolveId(in.U16());
    if (id < 0) return 0;
    auto* button = static_cast<ButtonBin*>(dictionary_.FindBin(id, BinKind::kButton));
    if (button == nullptr) return 1;
    for (std::uint32_t index = 0; !in.AtEnd(); ++index) {
        const ColorTransform cxform = in.ReadCxform(false);
        if (in.Overrun() || !button->SetPlaceCxform(index, cxform)) break;
    }
    return 1;
}

// The optional fields stand in a fixed order and their flags say which are there, so each must be
// read in this order to leave the cursor behind the record. When both sync flags are set, stop
// wins.
bool SwfImporter::ReadSoundInfo(SwfCursor& in, AudioInfo& info) {
    const std::uint8_t flags = in.U8();
    info = AudioInfo{};
    if ((flags & kSoundSyncStop) != 0) {
        info.styleFlags = kAudioInfoStop;
    } else if ((flags & kSoundSyncNoMultiple) != 0) {
        info.styleFlags = kAudioInfoStartNoMultiple;
    }
    if ((flags & kSoundHasInPoint) != 0) info.inPoint = static_cast<std::int32_t>(in.U32());
    if ((flags & kSoundHasOutPoint) != 0) info.outPoint = static_cast<std::int32_t>(in.U32());
    if ((flags & kSoundHasLoops) != 0) info.loopCount = in.U16();
    if ((flags & kSoundHasEnvelope) != 0) {
        const std::uint32_t count = in.U8();
        // Points are only taken once the body is known to hold them all.
        if (in.Remaining() < std::size_t{count} * 8) return false;
        info.envelope.resize(count);
        for (EnvelopePoint& point : info.envelope) {
            point.position = in.U32();
            point.leftLevel = in.U16();
            point.rightLevel = in.U16();
        }
    }
    return !in.Overrun();
}

int SwfImporter::ReadDefineButtonSound(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint32_t buttonMovieId = in.U16();
    const std::int32_t id = ResolveId(buttonMovieId);
    if (id < 0) return 0;
    auto* button = static_cast<ButtonBin*>(dictionary_.FindBin(id, BinKind::kButton));
    if (button == nullptr) return 1;
    for (const std::uint32_t slot : kButtonSoundOrder) {
        const std::uint32_t soundMovieId = in.U16();
        if (in.Overrun()) break;
        // An empty slot is just the zero id, without a SOUNDINFO record, so the next id follows at
        // once.
        if (soundMovieId == 0) continue;
        AudioInfo info;
        // Read before the sound is looked up, because the record has to be passed even for an
        // unknown sound to reach the next slot. If it is cut short, the later slots cannot be
        // found and the loop ends; sounds already set stay.
        if (!ReadSoundInfo(in, info)) {
            Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
                   static_cast<unsigned>(tag.code));
            break;
        }
        // A sound the movie never defined would be written as an id that names nothing.
        const std::int32_t soundId = FindMappedId(soundMovieId);
        // The id came from FindMappedId and not ResolveId, so an undefined sound uses up no
        // dictionary id. A mapped id is still checked, as it may belong to another kind of
        // character or to none yet.
        if (soundId < 0 || !IsSound(dictionary_.FindBin(soundId))) {
            Report(kMessageWarning, kSwfMsgUnknownSound,
                   u"Button %u plays sound %u, which the movie does not define; the sound was "
                   u"left out",
                   buttonMovieId, soundMovieId);
            continue;
        }
        button->SetEventSound(slot, soundId, &info);
    }
    return 1;
}

}  // namespace quenvar
