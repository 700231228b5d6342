// From a tag name to its handler: this input's own tags, the data tags that the pre-pass loaded,
// and the registered handlers of other files.
#include <array>
#include <string_view>

#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/tag_names.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

// Tags that belong to handlers of other files; met before those are registered, they are
// reported as unavailable rather than unknown.
constexpr std::array<std::u16string_view, 27> kRegisteredTags = {
    u"audio",       u"sound", u"button", u"/button", u"basedepth",  u"/basedepth",
    u"defaulttext", u"font",  u"free",   u"image",   u"img",        u"injectdata",
    u"move",        u"mask",  u"/mask",  u"place",   u"publishvar", u"publishdataset",
    u"remove",      u"shape", u"script", u"state",   u"/state",     u"textfield",
    u"text",        u"use",   u"video"};

}  // namespace

// Tries the conditionals, the owed frame, the tags settled here, this input's own handlers and
// last the registered ones. The order matters: a tag that HandleConditional takes returns before
// the owed frame is looked at, so it neither shows that frame nor clears it.
int MmlMediaInput::DispatchMmlTag(const std::u16string& name) {
    if (HandleConditional(name)) return kTagHandled;
    // A frame asked for through SetPendingFrameEnd is shown at the next tag that gets this far.
    // The flag is cleared before the name is tested, so the end of a media or movie clip drops the
    // frame here instead of leaving it owed.
    if (pendingFrameEnd_) {
        pendingFrameEnd_ = 0;
        if (!IsTagName(name, u"/media"sv) && !IsTagName(name, u"/movieclip"sv))
            targetClip_->ShowFrame();
    }
    if (name.empty()) return kTagUnknown;
    if (name[0] == u'?') return kTagHandled;
    if (IsTagName(name, u"quit"sv)) {
        if (InButton()) ReportMessage(kMsgQuitInButton);
        return kTagStop;
    }
    // Data tags were loaded, and <Let> and <MeasureText> set their values, by the pre-pass;
    // their inline content is not markup.
    for (std::u16string_view kind :
         {u"xmldataset"sv, u"dataset"sv, u"var"sv, u"measuretext"sv, u"let"sv}) {
        if (!IsTagName(name, kind, kind != u"let"sv && kind != u"measuretext"sv)) continue;
        // With src the content is not skipped, and reading goes on at the next tag. Without it the
        // loop consumes tags up to the matching end, "/var" for "var", or to the end of the
        // document, which still counts as handled.
        if (reader_->CurrentHasContent() && !reader_->GetAttributeTrimmed(u"src")) {
            std::u16string endName = std::u16string(u"/") + std::u16string(kind);
            std::u16string next;
            while (reader_->SeekTag(&next, nullptr, nullptr, nullptr, 0) != nullptr &&
                   !IsTagName(next, endName, true)) {
            }
        }
        return kTagHandled;
    }
    // -2 means that no branch below took the tag; an own handler must not return it, or the tag
    // would go on to CallHandler.
    int result = -2;
    if (IsTagName(name, u"frame"sv) || IsTagName(name, u"/movieclip"sv) ||
        IsTagName(name, u"mml"sv) || IsTagName(name, u"/mml"sv) || IsTagName(name, u"/place"sv) ||
        IsTagName(name, u"param"sv) || IsTagName(name, u"/script"sv) ||
        IsTagName(name, u"skiplabel"sv)) {
        return kTagHandled;
    } else if (IsTagName(name, u"/frame"sv)) {
        result = ParseEndFrame();
    } else if (IsTagName(name, u"label"sv)) {
        result = ParseLabel();
    } else if (IsTagName(name, u"include"sv)) {
        result = ParseInclude();
    } else if (IsTagName(name, u"movieclip"sv)) {
        result = ParseMovieClip();
    } else if (IsTagName(name, u"media"sv)) {
        result = ParseMedia();
    } else if (IsTagName(name, u"/media"sv)) {
        result = ParseEndMedia();
    } else if (IsTagName(name, u"origin"sv)) {
        result = ParseOrigin();
    } else if (IsTagName(name, u"/origin"sv)) {
        result = ParseEndOrigin();
    } else if (IsTagName(name, u"autolayout"sv)) {
        result = ParseAutoLayout();
    }
    // Just 0 is a failure here: 1, and even -1, become kTagHandled.
    if (result != -2) return result == 0 ? kTagFailed : kTagHandled;
    return CallHandler(name);
}

// Names that match textfield or text are looked up under that plain key, so one registration
// serves them. Textfield is tried first because it too begins with text.
int MmlMediaInput::CallHandler(const std::u16string& name) {
    std::u16string_view key = name;
    if (IsTagName(name, u"textfield"sv, true)) {
        key = u"textfield";
    } else if (IsTagName(name, u"text"sv, true)) {
        key = u"text";
    }
    if (const MmlTagHandler handler = FindMmlTagHandler(key); handler != nullptr)
        return handler(*this) == 0 ? kTagFailed : kTagHandled;
    // Reached when no handler is registered; the tag is reported and reading goes on.
    for (std::u16string_view tag : kRegisteredTags) {
        if (IsTagName(key, tag)) {
            ReportMessage(kMsgNotYetAvailable, name.c_str());
            return kTagHandled;
        }
    }
    return kTagUnknown;
}

}  // namespace quenvar
