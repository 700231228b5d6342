// The MML input: opening, the pre-pass of data tags, the main pass, conditionals and messages.
#include "engine/markup/mml_media_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "engine/core/byte_buffer.h"
#include "engine/core/char_case.h"
#include "engine/core/checksum.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/math_util.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/strings.h"
#include "engine/core/text_file.h"
#include "engine/core/tokenizer.h"
#include "engine/core/unit_search.h"
#include "engine/markup/tag_names.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

// Room for one formatted message, before VReportError adds the location to it.
constexpr std::size_t kMessageUnits = 4096;
// Values closer to zero than this count as false, so rounding leftovers do not make a condition
// true: 0.1 + 0.2 - 0.3 leaves about 5.6e-17.
constexpr double kTruthThreshold = 1e-9;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (CharToLowerW(text[i]) != CharToLowerW(prefix[i])) return false;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::u16string TakeText(char16_t* text, std::size_t length) {
    // Takes over the buffer: the text is copied and the original freed, so the caller's pointer is
    // dead after the call.
    std::u16string result(text, length);
    MemFree(text);
    return result;
}

}  // namespace

MmlMediaInput::MmlMediaInput() = default;
MmlMediaInput::~MmlMediaInput() {
    if (state_ == nullptr) return;
    VariableStore& variables = state_->Variables();
    // Values are put back newest first. When "1" was replaced by "2" and then by "3", the records
    // hold "1" and "2"; undoing them backwards ends at "1". The compile state must still be alive
    // when this input is destroyed.
    for (auto it = documentVariables_.rbegin(); it != documentVariables_.rend(); ++it) {
        if (it->second) {
            variables.SetText(it->first, *it->second);
        } else {
            variables.Remove(it->first);
        }
    }
}

// An empty optional stands for a missing attribute and for a failed expansion alike, so callers
// cannot tell the two apart.
std::optional<std::u16string> MmlMediaInput::ExpandedAttribute(const char16_t* name) {
    std::optional<std::u16string> value = reader_->GetAttributeTrimmed(name);
    if (!value) return value;
    std::u16string expanded;
    if (!ExpandInto(*value, expanded)) return std::nullopt;
    return expanded;
}

int MmlMediaInput::SetDocumentVariable(std::u16string_view name, std::u16string_view value) {
    VariableStore& variables = state_->Variables();
    const char16_t* current = variables.GetText(name);
    std::optional<std::u16string> former;
    // The former text is copied before SetText, which may change what `current` points to. A
    // variable that did not exist is recorded without a value, which makes the destructor remove
    // it.
    if (current != nullptr) former = current;
    if (!variables.SetText(name, value)) return 0;
    documentVariables_.emplace_back(std::u16string(name), std::move(former));
    return 1;
}

int MmlMediaInput::Reset() {
    // Without a state, a dictionary and a target this returns 0 before changing a thing, so those
    // must be set first.
    if (state_ == nullptr || dictionary_ == nullptr || targetEntry_ == nullptr ||
        targetClip_ == nullptr)
        return 0;
    if (ownedReader_) ownedReader_->FreeText();
    button_.reset();
    buttonStates_ = 0;
    placedDepths_.Clear();
    depthNames_.clear();
    maskDepths_.clear();
    targetClip_->SyncDepthCounter();
    ifDepth_ = 0;
    // -1 means that nothing is being skipped; 0 or more is the nesting level of the conditional
    // whose branch is skipped.
    skipLevel_ = -1;
    skipToLabel_.clear();
    lineLocation_.clear();
    pendingFrameEnd_ = 0;
    VariableStore& variables = state_->Variables();
    const char16_t* warn = variables.GetText(u"System.MMLWarnUnknownTags");
    // Unknown tags are reported unless the variable exists and says otherwise.
    warnUnknownTags_ = warn != nullptr ? ParseBoolW(warn, 1) : 1;
    originX_ = originY_ = 0;
    clipLayout_ = AutoLayoutState{};
    if (const char16_t* layout = variables.GetText(u"System.AutoLayout"); layout != nullptr) {
        // These are the same bits that ParseAutoLayout sets from its `type`: 1 for "v", 2 for "h".
        if (StrFindNoCaseW(layout, u"v") != nullptr) clipLayout_.flags |= 1;
        if (StrFindNoCaseW(layout, u"h") != nullptr) clipLayout_.flags |= 2;
    }
    // The default gap is 4 markup units, which is 80 at a unitScale_ of 20.
    clipLayout_.spacing = TruncateToInt32(Round(unitScale_ * 4));
    return 1;
}

int MmlMediaInput::ExpandInto(std::u16string_view text, std::u16string& out) {
    // Text without a '{' holds no reference: it expands to itself.
    if (FindUnit(text, u'{') == std::u16string_view::npos) {
        try {
            out.assign(text);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return 1;
    }
    ByteBuffer buffer;
    if (!state_->ExpandText(text, buffer, 0)) return 0;
    // Position() counts bytes and a unit has two of them: 10 bytes make 5 units.
    out.assign(buffer.Position() / 2, u'\0');
    if (!out.empty()) std::memcpy(out.data(), buffer.Data(), out.size() * 2);
    return 1;
}

int MmlMediaInput::OpenFile(const char16_t* path) {
    std::size_t length = 0;
    char16_t* text = path != nullptr ? LoadTextFileW(path, &length) : nullptr;
    if (text == nullptr) return 0;
    // The temporary string lives until the whole statement is done, so the pointer stays valid
    // throughout OpenMemory.
    return OpenMemory(TakeText(text, length).c_str(), length);
}

int MmlMediaInput::OpenFileA(const char* path) {
    std::size_t length = 0;
    char16_t* text = path != nullptr ? LoadTextFileA(path, &length) : nullptr;
    if (text == nullptr) return 0;
    return OpenMemory(TakeText(text, length).c_str(), length);
}

// The length is not used: the text is read up to its terminating null, which it must therefore
// have.
int MmlMediaInput::OpenMemory(const char16_t* text, std::size_t /*length*/) {
    if (text == nullptr || state_ == nullptr) return 0;
    // A document that names values is expanded once, after its pre-pass, so that references
    // to those names see the values it gives them, never ones set before it.
    const TagSurvey survey = SurveyTags(text);
    expandAfterPreScan_ = (includeFlags_ & kIncludeNoPreScan) == 0 && survey.namesValues;
    // Text without a '{' expands to itself, so the look at it holds for what is read.
    holdsPreScanTags_.reset();
    // The survey saw the text before expansion. If references will be replaced first, they may
    // bring in further tags, so the answer is left unset and PreScan looks at the expanded text
    // itself.
    if (expandAfterPreScan_ || !survey.holdsBrace) holdsPreScanTags_ = survey.preScanTags;
    if (expandAfterPreScan_) return OpenText(text);
    std::u16string expanded;
    if (!ExpandInto(text, expanded)) return 0;
    return OpenText(expanded);
}

int MmlMediaInput::OpenMemoryA(const char* text, std::size_t length) {
    if (text == nullptr) return 0;
    char16_t* wide = CP1252ToWideDup(text);
    if (wide == nullptr) return 0;
    const std::u16string copy = TakeText(wide, StrLenW(wide));
    return OpenMemory(copy.c_str(), length);
}

int MmlMediaInput::OpenText(std::u16string_view text) {
    // The reader is made once and used again for later documents; reader_ is pointed back at it in
    // case a borrowed one was in use.
    if (!ownedReader_) ownedReader_ = std::make_unique<MarkupReader>();
    reader_ = ownedReader_.get();
    if (!reader_->LoadText(text)) {
        ReportMessage(kMsgErrorOpeningMediaFromMemory);
        return 0;
    }
    PreScan();
    return 1;
}

int MmlMediaInput::OpenReader(MarkupReader& reader) {
    // Dropping the owned reader is what tells PreScan that this one is borrowed. It stays the
    // caller's and must outlive its use here.
    ownedReader_.reset();
    expandAfterPreScan_ = (includeFlags_ & kIncludeExpandAfterPreScan) != 0;
    holdsPreScanTags_.reset();
    // With neither flag set, PreScan examines the text itself; if both are set, the second one
    // wins.
    if ((includeFlags_ & kIncludeHoldsPreScanTags) != 0) holdsPreScanTags_ = true;
    if ((includeFlags_ & kIncludeNoPreScanTags) != 0) holdsPreScanTags_ = false;
    reader_ = &reader;
    PreScan();
    return 1;
}

int MmlMediaInput::ReadInPlace(std::u16string_view text) {
    MarkupReader part;
    if (!part.LoadTextInPlace(text)) return 0;
    // Tag handlers read through reader_, so the part stands in for the document while it is
    // parsed. The outer reader has to be put back before `part` goes out of scope. The text gets
    // neither a pre-pass nor an expansion here.
    MarkupReader* const outer = std::exchange(reader_, &part);
    const int read = ParseTags(0xFFFFFFFFu);
    reader_ = outer;
    return read >= 0 ? 1 : 0;
}

int MmlMediaInput::Close() {
    if (ownedReader_) ownedReader_->FreeText();
    return 1;
}

void MmlMediaInput::SetStopTag(const char16_t* name) {
    stopTag_ = name != nullptr ? std::u16string(name).substr(0, kMaxStopTagUnits) : u"";
}

// Walks the whole document once for the tags that define data, rewinds, and then expands the text
// with the values they set. The main pass thus starts at the beginning of a text whose references
// see values defined further down.
int MmlMediaInput::PreScan() {
    if ((includeFlags_ & kIncludeNoPreScan) != 0) return 1;
    // A borrowed reader inside its owner's document was pre-scanned with that document.
    if (!ownedReader_ && reader_->CursorCount() > 0) return 1;
    reader_->ResetCursors();
    int loaded = 0;
    std::u16string name;
    preScanning_ = 1;
    // Other tags pass the pre-pass untouched: a document without any has nothing for it.
    const bool anyForPreScan =
        holdsPreScanTags_ ? *holdsPreScanTags_ : MayHoldPreScanTags(reader_->Text());
    while (anyForPreScan && reader_->SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        PreScanTag(name, loaded);
        // The check follows the handling, so the stop tag itself is still offered to the pre-pass.
        if (!stopTag_.empty() && EqualsNoCase(name, stopTag_)) break;
    }
    // This must be cleared before the main pass, since VReportError holds back everything but
    // errors while it is set.
    preScanning_ = 0;
    reader_->ResetCursors();
    // The main pass starts with the conditionals as the document begins.
    ifDepth_ = 0;
    skipLevel_ = -1;
    skipToLabel_.clear();
    lineLocation_.clear();
    if (!loaded && !expandAfterPreScan_) return 1;
    // The reader's text is both the source and the target of the expansion, so a copy is taken
    // before it is freed.
    const std::u16string document = reader_->CopyText();
    reader_->FreeText();
    std::u16string expanded;
    if (!ExpandInto(document, expanded)) return 0;
    return reader_->LoadText(expanded);
}

int MmlMediaInput::PreScanTag(const std::u16string& name, int& loaded) {
    // Conditionals come first, so a data tag in a skipped branch is not loaded. The result is 1
    // for a tag dealt with, 2 for one that is none of the pre-pass's business and -1 for a failed
    // one.
    if (HandleConditional(name)) return 1;
    if (name.empty() || name[0] == u'/') return 2;
    int result = 0;
    if (EqualsNoCase(name, u"let"sv)) {
        result = ParseLet(loaded);
    } else if (EqualsNoCase(name, u"measuretext"sv)) {
        result = ParseMeasureText(loaded);
    } else if (StartsWithNoCase(name, u"var"sv)) {
        // From here on a prefix is enough: a tag named "variables" is read as "var" too.
        result = ParseVar(loaded);
    } else if (StartsWithNoCase(name, u"dataset"sv)) {
        result = ParseDataSet(loaded);
    } else if (StartsWithNoCase(name, u"xmldataset"sv)) {
        result = ParseXMLDataSet(loaded);
    } else {
        return 2;
    }
    return result ? 1 : -1;
}

int MmlMediaInput::ParseFrame() {
    return ParseTags(1) >= 0 ? 1 : 0;
}
int MmlMediaInput::ParseAll() {
    // The largest limit lets the text run to its end instead of stopping after a frame.
    return ParseTags(0xFFFFFFFFu) >= 0 ? 1 : 0;
}

// Returns the number of frames completed since the call, or -1 on failure. Reaching the stop tag
// returns 0, which ParseFrame and ParseAll take as success.
int MmlMediaInput::ParseTags(std::uint32_t frameLimit) {
    if (reader_ == nullptr || targetClip_ == nullptr) return -1;
    const std::uint32_t startFrame = targetClip_->CurrentFrame();
    std::u16string name;
    while (reader_->SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        if (!state_->KeepReading(reader_->Text(),
                                 static_cast<std::size_t>(reader_->TopCursor()->tagStart_))) {
            ReportMessage(kMsgCompileStopped);
            return -1;
        }
        // The count is taken before the handler runs; if it is unchanged after a failure, the
        // handler gave no reason and one is supplied below.
        const std::size_t messagesBefore = state_->ReportCount();
        const int result = DispatchMmlTag(name);
        if (result < 0) {
            // A failure always says why, and where.
            if (state_->ReportCount() == messagesBefore) {
                if (PublicIdsUsedUp()) {
                    ReportOutOfIds();
                } else {
                    ReportMessage(kMsgTagFailed, name.c_str());
                }
            }
            return -1;
        }
        if (result == kTagStop) break;
        // An unknown element was reported at its start tag; its end tag says nothing new.
        if (result == kTagUnknown && warnUnknownTags_ && !name.starts_with(u'/'))
            ReportMessage(kMsgUnknownTag, name.c_str());
        // While a label is being looked for, neither the stop tag nor the frame limit may end the
        // pass.
        if (!skipToLabel_.empty()) continue;
        // A clip skipped by a false condition ends where it was skipped, not the one it is in.
        if (skipLevel_ < 0 && !stopTag_.empty() && EqualsNoCase(name, stopTag_)) return 0;
        // Only an end tag beginning with "/f", such as </Frame>, leads to a look at the limit.
        // Starting at frame 3 with a limit of 1, the pass stops once the current frame is 4.
        if (name.size() >= 2 && name[0] == u'/' && (name[1] == u'f' || name[1] == u'F') &&
            targetClip_->CurrentFrame() - startFrame >= frameLimit)
            break;
    }
    const auto complete = static_cast<std::int64_t>(targetClip_->CompleteFrames().size());
    // Signed 64-bit arithmetic lets the difference fall below zero and be held at 0: with a start
    // of 3, five complete frames give 2 and two give 0.
    return static_cast<int>(std::max<std::int64_t>(0, complete - startFrame));
}

// Returns 1 when the tag needs no further handling, either because it was a conditional or because
// it lies in a skipped part.
int MmlMediaInput::HandleConditional(const std::u16string& name) {
    // The search for a label comes before all else: conditionals passed on the way are not
    // counted, so ifDepth_ stays as it was at the skipto.
    if (!skipToLabel_.empty()) {
        if (EqualsNoCase(name, u"skiplabel"sv)) ParseSkipLabel();
        return 1;
    }
    if (skipLevel_ < 0) {
        if (EqualsNoCase(name, u"/if"sv)) {
            ParseEndIf();
        } else if (EqualsNoCase(name, u"#line"sv)) {
            ParseLineDirective();
        } else if (EqualsNoCase(name, u"else"sv)) {
            ParseElse();
        } else if (EqualsNoCase(name, u"if"sv)) {
            ParseIf();
        } else if (EqualsNoCase(name, u"skipto"sv)) {
            ParseSkipTo();
        } else {
            return 0;
        }
        return 1;
    }
    // Within a skipped branch only these three tags matter, as they keep the nesting count right;
    // a skipto or #line there has no effect.
    if (EqualsNoCase(name, u"else"sv)) {
        ParseElse();
    } else if (EqualsNoCase(name, u"if"sv)) {
        ParseIf();
    } else if (EqualsNoCase(name, u"/if"sv)) {
        ParseEndIf();
    }
    return 1;
}

void MmlMediaInput::ParseIf() {
    if (skipLevel_ >= 0) {
        // Inside a skipped branch the condition is not evaluated, only counted, so that the
        // matching end tag can be told from the outer one.
        ++ifDepth_;
        return;
    }
    bool truth = false;
    // The first attribute present decides, in the order test, def, empty, notempty. An expression
    // that cannot be evaluated leaves the condition false, and a syntax error is also reported.
    if (const auto test = reader_->GetAttributeTrimmed(u"test"); test) {
        double value = 0;
        if (test->empty()) {
            truth = false;
        } else if (ParseDoubleExactW(test->c_str(), &value)) {
            truth = std::fabs(value) >= kTruthThreshold;
        } else {
            const char16_t* cursor = test->c_str();
            const int result = state_->Variables().EvaluateExpression(cursor, value);
            if (result == kExpressionOk) {
                truth = std::fabs(value) >= kTruthThreshold;
            } else if (result == kExpressionSyntaxError) {
                ReportMessage(kMsgIfExpression);
            }
        }
    } else if (const auto def = reader_->GetAttributeTrimmed(u"def"); def) {
        // Existence is enough here: a variable holding an empty text counts as defined.
        truth = state_->Variables().Find(StripReferenceMarks(*def)) != nullptr;
    } else if (const auto empty = reader_->GetAttribute(u"empty"); empty) {
        truth = empty->empty();
    } else if (const auto notEmpty = reader_->GetAttribute(u"notempty"); notEmpty) {
        truth = !notEmpty->empty();
    } else {
        ReportMessage(kMsgIfNeedsAttribute);
        return;
    }
    // The level is taken before the count goes up. A false condition at depth 2 sets skipLevel_ to
    // 2 and ifDepth_ to 3; its end tag brings the depth back to 2, which ends the skipping.
    if (!truth) skipLevel_ = ifDepth_;
    ++ifDepth_;
}

void MmlMediaInput::ParseElse() {
    if (skipLevel_ < 0) {
        if (ifDepth_ > 0) {
            // The branch just read was the true one, so what follows is skipped up to the end tag
            // of this same level.
            skipLevel_ = ifDepth_ - 1;
        } else {
            ReportMessage(kMsgMismatchedElse);
        }
    } else if (skipLevel_ + 1 >= ifDepth_) {
        // Only the else of the conditional that began the skipping ends it. With skipLevel_ 0 that
        // is the one at ifDepth_ 1; at depth 2 the else belongs to a nested conditional and is
        // passed over.
        skipLevel_ = -1;
    }
}

void MmlMediaInput::ParseEndIf() {
    if (ifDepth_ <= 0) {
        ReportMessage(kMsgMismatchedEndIf);
        return;
    }
    --ifDepth_;
    // The comparison uses the lowered depth. With skipLevel_ 0, the end of a nested conditional
    // leaves depth 1 and the skipping goes on; the next end tag leaves 0 and stops it.
    if (skipLevel_ >= ifDepth_) skipLevel_ = -1;
}

void MmlMediaInput::ParseSkipTo() {
    if (const auto label = reader_->GetAttribute(u"label"); label)
        skipToLabel_ = label->substr(0, kMaxSkipLabelUnits);
}

void MmlMediaInput::ParseSkipLabel() {
    auto name = reader_->GetAttribute(u"name");
    if (!name) name = reader_->GetAttribute(u"label");
    if (name && EqualsNoCase(*name, skipToLabel_)) skipToLabel_.clear();
}

void MmlMediaInput::ParseLineDirective() {
    const auto location = reader_->GetAttribute(u"location");
    const auto num = reader_->GetAttributeTrimmed(u"num");
    std::int32_t line = 0;
    // All the parts must be usable before a field changes, so an incomplete directive leaves the
    // previous location in force.
    if (!location || !num || !ParseIntW(num->c_str(), &line)) return;
    lineNumber_ = line;
    lineAtDirective_ = reader_->CurrentLine();
    lineLocation_ = location->substr(0, kMaxLineLocationUnits);
}

int MmlMediaInput::VReportError(std::uint8_t kind, std::int32_t code, const char16_t* format,
                                std::va_list args) {
    // The main pass reads the same document again, so in the pre-pass only errors are let through.
    if (preScanning_ && kind != kMessageError) return -1;
    char16_t text[kMessageUnits];
    VSNPrintfW(text, kMessageUnits, format, args);
    const int line = reader_ != nullptr ? std::max(reader_->CurrentLine(), 0) : 0;
    const std::int32_t frame =
        targetClip_ != nullptr ? static_cast<std::int32_t>(targetClip_->CurrentFrame()) : -1;
    if (state_ == nullptr) return -1;
    if (lineLocation_.empty())
        return state_->ReportError(kind, frame, code, u"%ls at line %i", text, line + 1);
    return state_->ReportError(kind, frame, code, u"%ls in '%ls' at line %i", text,
                               lineLocation_.c_str(), lineNumber_ + (line - lineAtDirective_) + 1);
}

int MmlMediaInput::ReportError(std::uint8_t kind, std::int32_t code, const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VReportError(kind, code, format, args);
    va_end(args);
    return result;
}

bool MmlMediaInput::PublicIdsUsedUp() const {
    return dictionary_ != nullptr && dictionary_->PublicIdsUsedUp();
}

int MmlMediaInput::ReportOutOfIds() {
    return ReportError(kMsgOutOfIds.kind, kMsgOutOfIds.code, kMsgOutOfIds.text,
                       static_cast<int>(kMaxPublicId));
}

void MmlMediaInput::AddDepthName(const char* name, std::int32_t depth) {
    // Only a hash that ignores case is kept, so "Door" and "door" are the same name, and a null
    // name counts as an empty one.
    depthNames_.emplace_back(CRC32NoCaseA(name != nullptr ? name : ""), depth);
}

int MmlMediaInput::FindDepthName(const char* name, std::int32_t& depth) const {
    const std::uint32_t hash = CRC32NoCaseA(name != nullptr ? name : "");
    // The search runs from the newest entry, so a name used again means its latest depth: after
    // "door" at 5 and then at 9, it finds 9. `depth` is left alone when there is no match.
    for (auto it = depthNames_.rbegin(); it != depthNames_.rend(); ++it) {
        if (it->first == hash) {
            depth = it->second;
            return 1;
        }
    }
    return 0;
}

}  // namespace quenvar
