// The SWF writer's settings, file header and output.
#include <algorithm>
#include <cmath>

#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/swf_bitmap_tags.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// One page: the block is cleared when allocated, and a small movie (one rectangle takes 70
// bytes) needs no more; a larger one grows by the step.
constexpr std::uint32_t kOutputInitialSize = 4096;
constexpr std::uint32_t kOutputGrowStep = 32768;
constexpr float kOutputGrowthFactor = 2.0f;
constexpr std::uint32_t kFirstUnicodeVersion = 6;
constexpr std::uint32_t kFirstDebugger2Version = 6;
constexpr std::uint32_t kCompressLevelWhenTrue = 6;
constexpr std::uint32_t kMaxCompressLevel = 9;
constexpr std::uint32_t kMaxJpegQuality = 100;
constexpr std::size_t kMaxSaltLength = 8;
// An MD5 digest has 128 bits and a crypt character carries 6, so 22 characters (132 bits) are the
// fewest that hold it.
constexpr std::size_t kHashDigestLength = 22;

bool IsCryptCharacter(char16_t c) {
    return c == u'.' || c == u'/' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

// The boolean of a setting, or the default when it is missing.
bool ReadBoolSetting(VariableStore& variables, std::u16string_view name, bool defaultValue) {
    const char16_t* text = variables.GetText(name);
    if (text == nullptr) return defaultValue;
    return ParseBoolW(text, defaultValue ? 1 : 0) != 0;
}

// The floor of a numeric setting; false when missing or not a number.
bool ReadFlooredNumber(VariableStore& variables, std::u16string_view name, std::int64_t& out) {
    double value = 0.0;
    if (!variables.GetNumber(name, value)) return false;
    // Flooring comes before the truncation, so 9.7 gives 9 and -0.5 gives -1 rather than 0. On the
    // failing path above, out keeps the caller's value.
    out = TruncateToInt32(Floor(value));
    return true;
}

}  // namespace

// Cuts the text at the first "$" after the prefix. That sign is not in the crypt alphabet, so a
// further one lands in the digest and fails it. An empty salt passes.
bool IsDebugPasswordHash(std::u16string_view text) {
    constexpr std::u16string_view kPrefix = u"$1$";
    // substr clips to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing, and the substr at 3 below is reached only when three characters exist.
    if (text.substr(0, kPrefix.size()) != kPrefix) return false;
    const std::u16string_view rest = text.substr(kPrefix.size());
    const std::size_t dollar = rest.find(u'$');
    if (dollar == std::u16string_view::npos || dollar > kMaxSaltLength) return false;
    const std::u16string_view salt = rest.substr(0, dollar);
    const std::u16string_view digest = rest.substr(dollar + 1);
    return digest.size() == kHashDigestLength &&
           std::all_of(salt.begin(), salt.end(), IsCryptCharacter) &&
           std::all_of(digest.begin(), digest.end(), IsCryptCharacter);
}

// Puts the settings back to their defaults as well as the frame count and the defined ids, because
// Configure overrides only what the movie's variables name. Fails without a root clip or when the
// stream cannot begin.
int SwfWriter::Reset() {
    if (!MediaOutput::Reset() || RootClip() == nullptr) return 0;
    framesWritten_ = 0;
    rootStream_ = SoundStream{};
    activeStream_ = &rootStream_;
    definedIds_.clear();
    pendingInitClips_.clear();
    if (!stream_.Begin(kOutputInitialSize, kOutputGrowStep, kOutputGrowthFactor)) return 0;
    stream_.SetVersion(kSwfDefaultVersion);
    compressLevel_ = kSwfDefaultCompressLevel;
    targetEncoding_ = FontTargetEncoding::kWindows1252;
    imageQuality_ = kNoImageQuality;
    zlibLevel_ = kDefaultZlibLevel;
    debug_ = false;
    protect_ = false;
    debugPasswordHash_.clear();
    return 1;
}

// The order matters: Reset would wipe settings read before it, and the quality found in the
// dictionary has to come after ReadSwfSettings to win over the configured one.
int SwfWriter::Configure(CompileState& state) {
    if (!Reset()) return 0;
    ReadCommonSettings(state, true);
    ReadSwfSettings(state.Variables());
    // The movie's most common JPEG quality gets the shared tables.
    if (const int common = FindCommonImageQuality(*dictionary_); common >= 0) {
        imageQuality_ = static_cast<std::uint32_t>(common);
    }
    // kNoImageQuality is 255, so this test also skips the shared tables when neither a setting nor
    // the images gave a quality.
    if (imageQuality_ <= kMaxJpegQuality) {
        stream_.SetJpegTablesQuality(static_cast<std::uint8_t>(imageQuality_));
    }
    return 1;
}

void SwfWriter::ReadSwfSettings(VariableStore& variables) {
    std::int64_t version = 0;
    std::int64_t otherVersion = 0;
    const bool hasVersion = ReadFlooredNumber(variables, u"media.flashversion", version);
    const bool hasOtherVersion = ReadFlooredNumber(variables, u"media.flash.version", otherVersion);
    if (hasVersion && hasOtherVersion) {
        // With both variables present the higher version wins: 6 and 8 give 8.
        version =
            std::max(static_cast<std::uint32_t>(version), static_cast<std::uint32_t>(otherVersion));
    } else if (hasOtherVersion) {
        version = otherVersion;
    }
    // The header holds the version in one byte; other values keep the default.
    if ((hasVersion || hasOtherVersion) && version >= 1 && version <= 0xFF) {
        stream_.SetVersion(static_cast<std::uint32_t>(version));
    }

    // Depends on the version set just above. The code page variable is read only below version 6,
    // and any text containing "jis" in either case, such as "Shift_JIS", selects Shift-JIS.
    if (stream_.Version() >= kFirstUnicodeVersion) {
        targetEncoding_ = FontTargetEncoding::kUnicode;
    } else if (const char16_t* codePage = variables.GetText(u"media.flash.codepage")) {
        targetEncoding_ = StrFindNoCaseW(codePage, u"jis") != nullptr
                              ? FontTargetEncoding::kShiftJis
                              : FontTargetEncoding::kWindows1252;
    }

    if (const char16_t* compress = variables.GetText(u"media.compress")) {
        std::int32_t level = 0;
        // A number is tried before a boolean, so "1" means level 1 and not true, "0" turns
        // compression off and "12" is capped at 9. Only text that is no integer reaches the
        // boolean, which gives 6 or 0.
        if (ParseIntW(compress, &level)) {
            compressLevel_ = std::min(static_cast<std::uint32_t>(level), kMaxCompressLevel);
        } else {
            compressLevel_ = ParseBoolW(compress, 1) ? kCompressLevelWhenTrue : 0;
        }
    }

    std::int64_t quality = 0;
    if (ReadFlooredNumber(variables, u"system.imageencodequality", quality)) {
        // The clamp keeps the value within a byte; 255 and above end as 255, the same as none
        // configured.
        imageQuality_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(quality, 0, 255));
    }

    debug_ = ReadBoolSetting(variables, u"media.debug", false);
    protect_ = ReadBoolSetting(variables, u"media.protect", false);
    // No built-in password: the debugger tag needs a well-formed hash of the movie's own.
    if (const char16_t* hash = variables.GetText(u"media.debugpasswordhash")) {
        if (IsDebugPasswordHash(hash)) {
            for (const char16_t* c = hash; *c != 0; ++c) {
                // The check above admits ASCII only, so narrowing each character loses nothing.
                // The loop appends, relying on Reset having emptied the string.
                debugPasswordHash_.push_back(static_cast<char>(*c));
            }
        }
    }
}

// Written behind the tags and then moved to offset 0, because the frame count is known only once
// the timeline has been walked.
void SwfWriter::WriteHeader() {
    const std::uint32_t start = stream_.Position();
    stream_.WriteBytes({reinterpret_cast<const std::uint8_t*>("FWS"), 3});
    stream_.WriteByte(stream_.Version());
    stream_.WriteU32(0);  // file length, patched below
    Rect frame;
    frame.xmin = 0;
    frame.xmax = width_;
    frame.ymin = 0;
    frame.ymax = height_;
    stream_.WriteRect(frame);
    // The rate is stored as 8.8 fixed point: 12 frames a second become 3072 (0x0C00). The clamp
    // stops just below 256 frames a second, and a rate that is not finite becomes 0, as casting it
    // to an integer would be undefined.
    const float rate = frameRate_ * 256.0f;
    stream_.WriteU16(
        std::isfinite(rate) ? static_cast<std::uint32_t>(std::clamp(rate, 0.0f, 65535.0f)) : 0);
    stream_.WriteU16(std::min<std::uint32_t>(framesWritten_, 0xFFFF));
    stream_.WriteSetBackgroundColor(background_);
    if (debug_ && !debugPasswordHash_.empty()) {
        stream_.OpenTag(stream_.Version() >= kFirstDebugger2Version ? kSwfTagEnableDebugger2
                                                                    : kSwfTagEnableDebugger);
        stream_.WriteU16(0);
        stream_.WriteTextZ(debugPasswordHash_);
        stream_.CloseTag();
    }
    if (protect_) stream_.WriteProtect();
    const std::uint32_t end = stream_.Position();
    stream_.MoveRange(start, end, 0);
    // Offset 4 follows the three signature bytes and the version byte. The position now spans
    // header and tags, which is the uncompressed length the format asks for, so this must happen
    // before CompressBody.
    stream_.PatchU32(4, stream_.Position());
}

// The End tag goes first, since WriteHeader moves what it appends to the front and leaves End as
// the last tag. Compression needs the finished file; if it fails, the stream is marked failed so
// that TakeOutput refuses the bytes.
int SwfWriter::Finish() {
    stream_.WriteEnd();
    WriteHeader();
    if (compressLevel_ != 0 && stream_.CompressBody(static_cast<int>(compressLevel_)) < 0) {
        stream_.SetFailed();
    }
    return stream_.Failed() ? 0 : 1;
}

// Unlike TakeOutput, this leaves the buffer with the stream and does not test for lost bytes.
const std::uint8_t* SwfWriter::GetOutput(std::uint32_t* length) {
    if (length != nullptr) *length = stream_.Position();
    return stream_.Data();
}

OutputBytes SwfWriter::TakeOutput(std::uint32_t* length) {
    if (stream_.Failed()) {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    return stream_.TakeOutput(length);
}

}  // namespace quenvar
