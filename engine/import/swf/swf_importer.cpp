// The SWF importer's tag loop, id map and registration.
#include "engine/import/swf/swf_importer.h"

#include <cstdarg>

#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

SwfImporter::SwfImporter(MovieDictionary& dictionary, CompileState& state, SwfImportHooks hooks)
    : dictionary_(dictionary), state_(state), hooks_(std::move(hooks)) {}

SwfImporter::~SwfImporter() = default;

// Runs after the reader holds the movie and before any tag is read. It parses the header, picks
// the clip that takes the timeline and drops the ids, exports and fonts of a former movie, whose
// movie ids mean nothing in this one.
bool SwfImporter::Begin(SwfHeader& header) {
    if (!reader_.ReadHeader(header)) return false;
    header_ = header;
    root_ = RootClip(dictionary_);
    // Without SetTarget the timeline goes into the dictionary root. Only then does NoteDefinition
    // add its references, since it asks for the current clip to be the root.
    if (target_ == nullptr) target_ = root_;
    current_ = target_;
    idMap_.clear();
    exports_.clear();
    pendingFonts_.clear();
    // Orders the init scripts of this import after those of earlier ones.
    importSequence_ = static_cast<std::uint32_t>(dictionary_.EntryCount());
    stream_ = SwfCursor(reader_.Data());
    stream_.Seek(header.firstTag);
    return target_ != nullptr;
}

bool SwfImporter::ReadAll() {
    stream_.Seek(header_.firstTag);
    showFramePending_ = false;
    for (;;) {
        // ReadTags also gives 0 for a movie cut short at its top level, so such a movie counts as
        // read after its warning; only -1 makes the whole read fail.
        const int result = ReadFrame();
        if (result < 0) return false;
        if (result == 0) return true;
    }
}

int SwfImporter::ReadFrame() {
    current_ = target_;
    initScriptCounter_ = 0;
    return ReadTags(true);
}

void SwfImporter::Close() {
    if (root_ != nullptr) {
        const std::uint32_t cursor = root_->Cursor();
        std::uint32_t inserted = 0;
        // Exports that MarkExportPlaced flagged are in use already; the others get a reference in
        // the root here. The cursor then moves on by the references that were accepted: from 5,
        // with three exports of which one is placed, it ends at 7.
        for (auto it = exports_.rbegin(); it != exports_.rend(); ++it) {
            if (it->placed) continue;
            if (root_->AddRef(it->rootIndex, static_cast<std::uint32_t>(it->id))) ++inserted;
        }
        root_->SetCursor(cursor + inserted);
    }
    exports_.clear();
    reader_.FreeData();
    // The cursor was made from the reader's data, so it is emptied together with it and no tag can
    // be read after this.
    stream_ = SwfCursor();
}

// While a sprite is being filled, current_ is not the target, so a sprite in a library still gets
// its frames; only the movie's own timeline is left out.
bool SwfImporter::AtLibraryTop() const {
    return options_.library && current_ == target_;
}

// Gives 1 after a frame when oneFrame is set, 0 at the end of the timeline and -1 on failure. A
// ShowFrame tag only sets showFramePending_; the frame is closed when the next tag turns out not
// to be End.
int SwfImporter::ReadTags(bool oneFrame) {
    for (;;) {
        if (current_ == nullptr) return 0;
        Tag tag;
        tag.start = stream_.Position();
        const std::uint16_t header = stream_.U16();
        // The upper ten bits are the code, the lower six the length. 0x0085 is tag 2 with 5 body
        // bytes; 0x00BF is tag 2 with length 63, which says that the real length follows in 32
        // bits and the header takes 6 bytes.
        tag.code = static_cast<std::uint16_t>(header >> 6);
        std::uint32_t length = header & 0x3Fu;
        if (length == 0x3F) length = stream_.U32();
        tag.headerSize = stream_.Position() - tag.start;
        const bool pastEnd = stream_.Overrun() || length > stream_.Remaining();
        // Only the movie's own timeline may end this way. Inside a sprite the checks below decide:
        // a clean end of the body is accepted, a broken header or an overlong tag is an error.
        if (pastEnd && current_ == target_) {
            // A movie cut short: the tags before the cut stay, and its frames end there.
            Report(kMessageWarning, kSwfMsgMovieCutShort,
                   u"The movie '%ls' ends before its end tag (cut at offset %u); what was read "
                   u"before is kept",
                   sourceName_.c_str(), static_cast<unsigned>(tag.start));
            return 0;
        }
        if (stream_.Overrun()) {
            // A sprite without an End tag ends where its body ends.
            if (tag.start >= stream_.Size()) return 0;
            Report(kMessageError, kSwfMsgTagPastEnd, u"SWF tag header cut short at offset %u",
                   static_cast<unsigned>(tag.start));
            return -1;
        }
        if (length > stream_.Remaining()) {
            Report(kMessageError, kSwfMsgTagPastEnd,
                   u"SWF tag %u at offset %u reaches past the end of the movie",
                   static_cast<unsigned>(tag.code), static_cast<unsigned>(tag.start));
            return -1;
        }
        // The handler gets a cursor over just this body, so reading too little or too much of it
        // cannot shift the start of the next tag.
        tag.body = stream_.Child(length);
        if (showFramePending_) {
            // The ShowFrame right before End is not performed: the last frame stays open.
            if (tag.code == 0) {
                showFramePending_ = false;
                return 0;
            }
            showFramePending_ = false;
            if (!AtLibraryTop() && current_->ShowFrame() < 0) return -1;
            if (oneFrame) {
                // The tag that showed the frame to be complete belongs to the next frame. Its
                // header and body were already taken from the stream, so the stream goes back to
                // its start; otherwise the next ReadFrame would miss it.
                stream_.Seek(tag.start);
                return 1;
            }
            initScriptCounter_ = 0;
        }
        if (tag.code == 0) return 0;
        if (tag.code == 1) {
            showFramePending_ = true;
            continue;
        }
        const int result = Dispatch(tag);
        // A handler returns 0 to stop the import and nonzero to carry on. failed_ is checked as
        // well, since ids can run out in a handler that still reports success.
        if (result == 0 || failed_) return -1;
    }
}

// Versions of one tag share a reader and differ by the variant number, as tags 2, 22 and 32 do
// with 1 to 3. A code without a case is kept as raw bytes; that is how a sound definition, tag 14,
// becomes the native bin that button sounds look for.
int SwfImporter::Dispatch(Tag& tag) {
    switch (tag.code) {
        case 2:
            return ReadDefineShape(tag, 1);
        case 22:
            return ReadDefineShape(tag, 2);
        case 32:
            return ReadDefineShape(tag, 3);
        case 46:
            return ReadDefineMorphShape(tag);
        case 4:
            return ReadPlaceObject(tag, 1);
        case 26:
            return ReadPlaceObject(tag, 2);
        case 5:
            return ReadRemoveObject(tag, 1);
        case 28:
            return ReadRemoveObject(tag, 2);
        case 6:
            return ReadDefineBits(tag, 1);
        case 21:
            return ReadDefineBits(tag, 2);
        case 35:
            return ReadDefineBits(tag, 3);
        case 8:
            return ReadJpegTables(tag);
        case 20:
            return ReadDefineBitsLossless(tag, 1);
        case 36:
            return ReadDefineBitsLossless(tag, 2);
        case 7:
            return ReadDefineButton(tag, 1);
        case 34:
            return ReadDefineButton(tag, 2);
        case 23:
            return ReadDefineButtonCxform(tag);
        case 17:
            return ReadDefineButtonSound(tag);
        case 9:
            return ReadSetBackgroundColor(tag);
        case 12:
            return ReadDoAction(tag, false);
        case 59:
            return ReadDoAction(tag, true);
        case 39:
            // Sprites do not nest.
            return current_ == target_ ? ReadDefineSprite(tag) : 1;
        case 43:
            return ReadFrameLabel(tag);
        case 10:
            return ReadDefineFont(tag);
        case 13:
            return ReadDefineFontInfo(tag, 1);
        case 62:
            return ReadDefineFontInfo(tag, 2);
        case 48:
            return ReadDefineFont2(tag);
        case 11:
            return ReadDefineText(tag, 1);
        case 33:
            return ReadDefineText(tag, 2);
        case 37:
            return ReadDefineEditText(tag);
        case 40:
            return ReadNameCharacter(tag);
        case 56:
            return ReadExportAssets(tag);
        default:
            return ReadRawTag(tag);
    }
}

std::int32_t SwfImporter::FindMappedId(std::uint32_t movieId) const {
    const auto found = idMap_.find(static_cast<std::uint16_t>(movieId));
    return found != idMap_.end() ? found->second : -1;
}

// Sets failed_ on each negative id but writes the message once, so a run of references after the
// ids are gone does not repeat it.
bool SwfImporter::IdsExhausted(std::int32_t id) {
    if (id >= 0) return false;
    if (!idsExhaustedReported_) {
        Report(kMessageError, kSwfMsgOutOfIds,
               u"The movie needs more character ids than remain; import stopped");
        idsExhaustedReported_ = true;
    }
    failed_ = true;
    return true;
}

std::int32_t SwfImporter::NewCharacterId(std::uint32_t movieId) {
    const auto own = static_cast<std::int32_t>(movieId & 0xFFFFu);
    const auto taken = [this](std::int32_t id) {
        // The dictionary alone is not enough: an id is handed out at the first mention of a
        // character, which can be before its bin is registered, or without one ever following when
        // its data is rejected.
        return handedIds_[static_cast<std::size_t>(id)] || dictionary_.FindById(id) != nullptr;
    };
    // Sized before the first lookup, with one entry more than the highest public id so that this
    // id is a valid index too. The range checks on the movie's own id must come before taken() for
    // the same reason.
    if (handedIds_.empty()) handedIds_.resize(kMaxPublicId + 1);
    const bool keep =
        options_.keepMovieIds && own >= kFirstPublicId && own <= kMaxPublicId && !taken(own);
    std::int32_t id = own;
    if (!keep) {
        // Ids the movie kept for itself are skipped.
        do {
            id = dictionary_.NextId();
        } while (options_.keepMovieIds && id >= 0 && taken(id));
    }
    if (id >= 0) handedIds_[static_cast<std::size_t>(id)] = true;
    // Checked before the map is written, so idMap_ never holds -1 and a mapped id can be used as
    // it is.
    if (IdsExhausted(id)) return -1;
    idMap_[static_cast<std::uint16_t>(movieId)] = id;
    return id;
}

// A reference that comes before the definition fixes the dictionary id, and the definition then
// finds the same one in the map.
std::int32_t SwfImporter::ResolveId(std::uint32_t movieId) {
    const std::int32_t mapped = FindMappedId(movieId);
    return mapped >= 0 ? mapped : NewCharacterId(movieId);
}

void SwfImporter::RemapId(std::uint32_t movieId, std::int32_t id) {
    if (const auto found = idMap_.find(static_cast<std::uint16_t>(movieId));
        found != idMap_.end()) {
        found->second = id;
    }
}

// When the dictionary already holds an equal bin, `used` comes back as that bin's id. If movie id
// 4 became 20 and an equal bitmap with movie id 9 was given 21, then 9 is mapped to 20 and later
// references follow. No second definition is noted for it.
bool SwfImporter::RegisterShared(std::unique_ptr<Bin> bin, std::uint32_t movieId, std::int32_t id) {
    std::int32_t used = id;
    const int result = dictionary_.AddBin(bin, 1, &used);
    if (result == kAddBinShared) {
        RemapId(movieId, used);
        return true;
    }
    return result == kAddBinAdded && NoteDefinition(used);
}

// Buttons come this way: their colour and sound tags change the bin after it is registered, which
// in a shared bin would show under other ids too.
bool SwfImporter::RegisterUnshared(std::unique_ptr<Bin> bin, std::int32_t id) {
    std::int32_t used = id;
    return dictionary_.AddBin(bin, 0, &used) == kAddBinAdded && NoteDefinition(used);
}

bool SwfImporter::NoteDefinition(std::int32_t id) {
    // A definition read into the root's own timeline is defined where the movie defined it, so
    // the movie is written with its definitions in their order. Anywhere else (inside a clip's
    // timeline, in a library) it is defined where it is first used.
    if (options_.library || current_ != root_ || root_ == nullptr) return true;
    // A refused reference makes the registration fail, and the bitmap and button readers turn that
    // into 0, which ends the import.
    return root_->AddRefAtEnd(static_cast<std::uint32_t>(id)) != 0;
}

std::int32_t SwfImporter::CurrentFrame() const {
    return current_ != nullptr ? static_cast<std::int32_t>(current_->CurrentFrame()) : -1;
}

void SwfImporter::Report(std::uint8_t kind, std::int32_t code, const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    state_.VReportError(kind, CurrentFrame(), code, format, args);
    va_end(args);
}

std::unique_ptr<ScriptBin> SwfImporter::MakeScript(std::span<const std::uint8_t> code) {
    // Declared outside the condition because `code` may point into it until SetByteCode has run.
    // When the hook is unset or returns false, the movie's own bytes are used.
    std::vector<std::uint8_t> converted;
    if (hooks_.reencodeActions && hooks_.reencodeActions(code, converted)) code = converted;
    auto script = std::make_unique<ScriptBin>();
    if (!script->SetByteCode(code.data(), static_cast<std::uint32_t>(code.size()))) {
        return nullptr;
    }
    script->version_ = 0;
    // Compiled again (a listing, an edit), the script targets the movie being made.
    double version = 0.0;
    if (state_.Variables().GetNumber(u"media.flash.version", version)) {
        script->targetVersion_ = TruncateToInt32(version);
    }
    return script;
}

// Searches from the newest record and marks only the first match. The result counts from the
// front: with three exports and a match on the newest, the distance to rend() is 3 and the index
// is 2.
std::int32_t SwfImporter::MarkExportPlaced(std::int32_t id) {
    for (auto it = exports_.rbegin(); it != exports_.rend(); ++it) {
        if (it->id == id) {
            it->placed = true;
            return static_cast<std::int32_t>(exports_.rend() - it - 1);
        }
    }
    return -1;
}

}  // namespace quenvar
