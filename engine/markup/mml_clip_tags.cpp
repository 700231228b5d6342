// Tags that shape the movie and its timelines: Media, MovieClip, </Frame>, Label, Include,
// Origin and AutoLayout.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/math_util.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// The default text box side: four tenths of the frame's (in 64 bits: the frame may be huge).
std::int32_t TextBoxSide(std::int32_t frameSide) {
    // Multiplying before dividing keeps the precision: a side of 11000 gives 44000 / 10 = 4400,
    // and 9 gives 36 / 10 = 3. From 536870912 upwards the product no longer fits 32 bits, though
    // the quotient does.
    return static_cast<std::int32_t>(std::int64_t{frameSide} * 4 / 10);
}

constexpr std::size_t kNumberUnits = 64;

bool Contains(const std::u16string& text, const char16_t* word) {
    return StrFindNoCaseW(text.c_str(), word) != nullptr;
}

// Sets a media. setting only when the variable does not exist yet.
void SetUnset(VariableStore& variables, std::u16string_view name, std::u16string_view value) {
    // The test is for existence, not for content: a variable that exists with an empty text keeps
    // it. A value loaded by the pre-pass therefore wins over the attribute of the Media tag.
    if (variables.Find(name) == nullptr) variables.SetText(name, value);
}

std::u16string FormatNumber(const char16_t* format, double value) {
    // A double written with "%.16g" takes at most 23 units, so 64 leave ample room; a longer
    // format would need a larger buffer.
    char16_t text[kNumberUnits];
    SPrintfW(text, format, value);
    return text;
}

std::u16string FormatInt(std::int32_t value) {
    char16_t text[kNumberUnits];
    SNPrintfW(text, kNumberUnits, u"%i", value);
    return text;
}

}  // namespace

// Sizes go into frameRect_ at each include level, while the media.* variables for size, colour,
// rate and flags are filled at the top level only, so an included document cannot set them for its
// host.
int MmlMediaInput::ParseMedia() {
    if (InButton()) {
        ReportMessage(kMsgMediaInButton);
        return 0;
    }
    VariableStore& variables = state_->Variables();
    std::int32_t version = 0;
    if (ReadIntAttribute(*reader_, u"version", version) == 1) {
        double current = 0;
        const char16_t* text = variables.GetText(u"media.flash.version");
        if (text == nullptr || !ParseDoubleW(text, &current)) current = 0;
        // The stored version is only ever raised: with "6.5" stored, version 7 writes "7", but 6
        // is not above Floor(6.5) and changes nothing. A missing or unreadable stored value counts
        // as 0.
        if (version > Floor(current)) variables.SetText(u"media.flash.version", FormatInt(version));
    }
    // The default text box follows the frame size only above this compatibility level, and only
    // when the text defaults were not handed down from an including document.
    const bool sizeText =
        state_->CompatibilityLevel() > kTextBoxCompatibilityLevel && !textDefaults_.inherited;
    auto setWidth = [&](float width) {
        frameRect_.xmin = 0;
        // With a unitScale_ of 20, a width of 550 becomes an xmax of 11000, and the default text
        // box then gets 4400.
        frameRect_.xmax = TruncateToInt32(Round(width * unitScale_));
        if (sizeText) textDefaults_.box.xmax = TextBoxSide(frameRect_.xmax);
    };
    auto setHeight = [&](float height) {
        frameRect_.ymin = 0;
        frameRect_.ymax = TruncateToInt32(Round(height * unitScale_));
        if (sizeText) textDefaults_.box.ymax = TextBoxSide(frameRect_.ymax);
    };
    float width = 0, height = 0;
    // The result 3 means that both numbers were read. When just one was, `size` is ignored as a
    // whole and `width` and `height` are tried separately, each setting its own side.
    if (ReadFloatPairAttribute(*reader_, u"size", width, height) == 3) {
        setWidth(width);
        setHeight(height);
    } else {
        if (ReadFloatAttribute(*reader_, u"width", width) == 1) setWidth(width);
        if (ReadFloatAttribute(*reader_, u"height", height) == 1) setHeight(height);
    }
    if ((includeFlags_ & kIncludeTopLevel) != 0) {
        // The rectangle is tested rather than the attribute, so a side set earlier counts too, and
        // a zero side leaves its variable unset. The stored number is the scaled one, such as
        // 11000.
        if (frameRect_.xmax != 0) SetUnset(variables, u"media.width", FormatInt(frameRect_.xmax));
        if (frameRect_.ymax != 0) SetUnset(variables, u"media.height", FormatInt(frameRect_.ymax));
        std::uint32_t color = 0;
        if (ReadColorAttribute(*reader_, u"color", color) > 0) {
            char16_t text[kNumberUnits];
            // The mask drops the alpha of an ARGB colour and the precision pads to six digits:
            // 0x800000FF is stored as "#0000ff".
            SPrintfW(text, u"#%0.6x", color & 0xFFFFFFu);
            SetUnset(variables, u"media.color", text);
        }
        float rate = 0;
        if (ReadFloatAttribute(*reader_, u"framerate", rate) == 1) {
            const double value = rate;
            SetUnset(variables, u"media.framerate",
                     value > -0.0001 && value < 0.0001 ? u"0" : FormatNumber(u"%.16g", value));
        }
        for (const char16_t* name : {u"debug", u"protect"}) {
            if (const auto flag = reader_->GetAttribute(name); flag) {
                SetUnset(variables, std::u16string(u"media.") + name,
                         ParseBoolW(flag->c_str(), 1) ? u"1" : u"0");
            }
        }
        if (const auto compress = reader_->GetAttributeTrimmed(u"compress"); compress) {
            double level = 0;
            if (ParseDoubleExactW(compress->c_str(), &level)) {
                // An exact number is kept as written, so "9" stays "9"; other text is taken as a
                // truth word and becomes level 6 or 0.
                SetUnset(variables, u"media.compress", *compress);
            } else {
                SetUnset(variables, u"media.compress",
                         ParseBoolW(compress->c_str(), 1) ? u"6" : u"0");
            }
        }
    }
    // The depth records start afresh here, so depth names added before this tag are no longer
    // found after it.
    placedDepths_.Clear();
    depthNames_.clear();
    maskDepths_.clear();
    return 1;
}

int MmlMediaInput::ParseEndMedia() {
    if (InButton() && !DefinitionsOnly()) ReportMessage(kMsgEndMediaInButton);
    return 1;
}

int MmlMediaInput::ParseEndFrame() {
    if (DefinitionsOnly()) return 1;
    if (InButton()) {
        ReportMessage(kMsgEndFrameInButton);
        return 1;
    }
    // The end of the frame is only noted: this method leaves the clip's current frame as it is,
    // and Reset drops a note that is still pending.
    pendingFrameEnd_ = 1;
    return 1;
}

int MmlMediaInput::ParseLabel() {
    if (DefinitionsOnly()) return 1;
    if (InButton()) {
        ReportMessage(kMsgLabelInButton);
        return 1;
    }
    const auto name = reader_->GetAttribute8(u"name");
    // A label without a name is reported and dropped, but the method still returns 1, as it does
    // for a label inside a button.
    if (!name) {
        ReportMessage(kMsgLabelNeedsName);
        return 1;
    }
    targetClip_->AddLabel(name->c_str(), -1);
    return 1;
}

// The content comes from the `src` file or from the text between the tags, and goes into a new
// clip or, with the "merge" flag, into the current target. It is compiled first and placed
// afterwards, and a new clip whose content fails is discarded.
int MmlMediaInput::ParseMovieClip() {
    if (InButton()) {
        ReportMessage(kMsgMovieClipInButton);
        return 0;
    }
    const std::u16string flagsText = reader_->GetAttributeTrimmed(u"flags").value_or(u"");
    const bool merge = Contains(flagsText, u"merge");
    const IncludeFlags nativeSize = Contains(flagsText, u"nativesize") ? kIncludeNativeSize : 0;
    DictionaryEntry* entry = targetEntry_;
    std::int32_t id = -1;
    // Merged content goes on from the frame the target has reached; a new clip starts at 0 below.
    std::uint32_t startFrame = targetClip_->CurrentFrame();
    if (!merge) {
        auto clip = std::make_unique<MovieClipBin>();
        // Registering comes before compiling because it fills `entry`, which the content is
        // compiled into, and `id`, which the placement needs.
        if (dictionary_->AddBin(clip, 0, &id, &entry) != kAddBinAdded) {
            ReportMessage(kMsgOutOfMemoryMovieClip2);
            return 1;
        }
        startFrame = 0;
    }
    int compiled = 0;
    int afterContent = 0;
    if (const auto src = reader_->GetAttributeTrimmed(u"src"); src) {
        std::u16string path;
        if (!state_->ResolvePath(src->c_str(), path, nullptr)) {
            ReportMessage(kMsgCouldNotAccess, src->c_str());
        } else if (!IncludeMediaFile(path.c_str(), 0x10001 | nativeSize, &textDefaults_, unitScale_,
                                     startFrame, entry, *dictionary_, *state_)) {
            ReportMessage(kMsgMovieClipLoad, path.c_str());
        } else {
            compiled = 1;
        }
    } else {
        char16_t name[96];
        SNPrintfW(name, 96, u"%lsInside <MovieClip> tag (line %u)", u"*/",
                  static_cast<unsigned>(reader_->CurrentLine() + 1));
        // The nested compile moves on through this same reader, so the position of the MovieClip
        // tag is saved for the placement, which needs its attributes.
        reader_->PushCursor();
        const bool tooDeep = state_->Includes().size() >= kMaxIncludeDepth;
        if (!IncludeMediaReader(*reader_, name, u"/movieclip", 0x10005 | nativeSize, &textDefaults_,
                                unitScale_, startFrame, entry, *dictionary_, *state_)) {
            // Past the nesting limit the include reported it; its whole subtree is skipped, so
            // deeper levels neither compile nor report again.
            if (!tooDeep) ReportMessage(kMsgMovieClipContents);
            // This takes off the position the failed include stopped at, which brings the saved
            // MovieClip tag to the top. Past the nesting limit that one is popped too and replaced
            // by the end of the subtree.
            reader_->DropCursor();
            MarkupCursor clipTag;
            if (tooDeep && reader_->PopCursor(&clipTag)) {
                MarkupCursor end = clipTag;
                if (!reader_->FindEndTag(end)) {
                    // Unclosed: the subtree runs to the end of the text.
                    end = MarkupCursor{};
                    end.tagStart_ = end.attributesStart_ =
                        static_cast<std::int32_t>(reader_->Text().size());
                }
                reader_->PushCursor(&end);
            }
        } else {
            // The MovieClip tag comes back on top for the placement; the cursor after
            // </MovieClip> below it is where reading goes on.
            if (!reader_->SwapTopCursors()) return 0;
            afterContent = 1;
            compiled = 1;
        }
    }
    if (!compiled) {
        // Only a clip registered above may be discarded. With "merge", `entry` is the target's own
        // entry, which holds the content compiled before this tag.
        if (!merge) dictionary_->DiscardEntryBin(entry);
        return 1;
    }
    if (merge) {
        // The content went straight into the target, so there is nothing to place; the depth
        // counter is brought in step with it before further tags take depths.
        targetClip_->SyncDepthCounter();
    } else if (const MmlPlaceHandler place = FindMmlPlaceHandler(); place != nullptr) {
        place(*this, id, -1, -1, 0);
    } else {
        ReportMessage(kMsgNotYetAvailable, u"Place");
    }
    // The drop has to wait until the placement is done, since the MovieClip tag is on top until
    // then. Afterwards reading goes on behind </MovieClip>.
    if (afterContent) reader_->DropCursor();
    return 1;
}

int MmlMediaInput::ParseInclude() {
    if (InButton()) {
        ReportMessage(kMsgIncludeInButton);
        return 0;
    }
    const auto src = reader_->GetAttributeTrimmed(u"src");
    if (!src || src->empty()) return 1;
    std::u16string path;
    if (!state_->ResolvePath(src->c_str(), path, nullptr)) {
        ReportMessage(kMsgCouldNotAccess, src->c_str());
        return 1;
    }
    // Unlike MovieClip, this makes no new clip: the file is compiled into the current target from
    // its current frame on, with the text defaults of this document.
    if (!IncludeMediaFile(path.c_str(), 0x10003, &textDefaults_, unitScale_,
                          targetClip_->CurrentFrame(), targetEntry_, *dictionary_, *state_))
        ReportMessage(kMsgIncludeFailed, path.c_str());
    return 1;
}

int MmlMediaInput::ParseOrigin() {
    // The outer origin is saved before it changes, and only for a tag with content. An empty tag
    // has no end tag to restore it, so its origin holds for what follows.
    if (reader_->CurrentHasContent()) originStack_.emplace_back(originX_, originY_);
    float x = 0, y = 0;
    if (ReadFloatPairAttribute(*reader_, u"pos", x, y) == 3) {
        originX_ = TruncateToInt32(Round(x * unitScale_));
        originY_ = TruncateToInt32(Round(y * unitScale_));
    } else if (ReadFloatPairAttribute(*reader_, u"delta", x, y) == 3) {
        // At a scale of 20, a delta of "10,-5" moves an origin of (200, 100) to (400, 0). The sum
        // is made in 64 bits and held at the 32-bit limits, so it cannot wrap round.
        originX_ = SaturateToInt32(std::int64_t{originX_} + TruncateToInt32(Round(x * unitScale_)));
        originY_ = SaturateToInt32(std::int64_t{originY_} + TruncateToInt32(Round(y * unitScale_)));
    } else {
        originX_ = originY_ = 0;
    }
    return 1;
}

int MmlMediaInput::ParseEndOrigin() {
    if (originStack_.empty()) {
        ReportMessage(kMsgMismatchedEndOrigin);
        return 1;
    }
    originX_ = originStack_.back().first;
    originY_ = originStack_.back().second;
    originStack_.pop_back();
    return 1;
}

int MmlMediaInput::ParseAutoLayout() {
    // The layout is changed in place, so an attribute that is missing leaves its setting as an
    // earlier tag made it.
    AutoLayoutState& layout = CurrentLayout();
    float x = 0, y = 0;
    if (ReadFloatPairAttribute(*reader_, u"pos", x, y) == 3) {
        layout.startX = layout.cursorX = TruncateToInt32(Round(x * unitScale_));
        layout.startY = layout.cursorY = TruncateToInt32(Round(y * unitScale_));
    }
    float spacing = 0;
    if (ReadFloatAttribute(*reader_, u"spacing", spacing) == 1)
        layout.spacing = TruncateToInt32(Round(spacing * unitScale_));
    if (const auto type = reader_->GetAttributeTrimmed(u"type"); type) {
        // Single letters decide: "vertical" gives 1, "horizontal" 2 and "vh" 3. The assignment
        // also clears bit 4, so the alignment has to be read after the type.
        layout.flags = (Contains(*type, u"v") ? 1 : 0) | (Contains(*type, u"h") ? 2 : 0);
    }
    auto align = reader_->GetAttributeTrimmed(u"align");
    if (!align) align = reader_->GetAttributeTrimmed(u"placepoint");
    if (align) {
        // "cen" centres both axes and the words below then override one axis each: "topcenter"
        // gives alignH 0 and alignV -1, "bottomright" gives 1 and 1, and "right" alone gives 1 and
        // -1.
        const std::int32_t both = Contains(*align, u"cen") ? 0 : -1;
        layout.alignH = layout.alignV = both;
        if (Contains(*align, u"lef")) {
            layout.alignH = -1;
        } else if (Contains(*align, u"rig")) {
            layout.alignH = 1;
        }
        if (Contains(*align, u"top")) {
            layout.alignV = -1;
        } else if (Contains(*align, u"bot")) {
            layout.alignV = 1;
        }
        layout.flags |= 4;
    }
    return 1;
}

}  // namespace quenvar
