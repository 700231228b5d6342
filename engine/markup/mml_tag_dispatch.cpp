// From a tag name to its handler: this input's own tags, the data tags that the pre-pass loaded,
// and the registered handlers of other files.
#include <array>
#include <string_view>

#include "engine/core/char_case.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

bool Is(std::u16string_view name, std::u16string_view lower, bool prefix = false) {
    if (name.size() < lower.size() || (!prefix && name.size() != lower.size())) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (CharToLowerW(name[i]) != lower[i]) return false;
    return true;
}

// Tags that belong to handlers of other files; met before those are registered, they are
// reported as unavailable rather than unknown.
constexpr std::array<std::u16string_view, 27> kRegisteredTags = {
    u"audio",       u"sound", u"button", u"/button", u"basedepth",  u"/basedepth",
    u"defaulttext", u"font",  u"free",   u"image",   u"img",        u"injectdata",
    u"move",        u"mask",  u"/mask",  u"place",   u"publishvar", u"publishdataset",
    u"remove",      u"shape", u"script", u"state",   u"/state",     u"textfield",
    u"text",        u"use",   u"video"};

}  // namespace

int MmlMediaInput::DispatchMmlTag(const std::u16string& name) {
    if (HandleConditional(name)) return kTagHandled;
    if (pendingFrameEnd_) {
        pendingFrameEnd_ = 0;
        if (!Is(name, u"/media"sv) && !Is(name, u"/movieclip"sv)) targetClip_->ShowFrame();
    }
    if (name.empty()) return kTagUnknown;
    if (name[0] == u'?') return kTagHandled;
    if (Is(name, u"quit"sv)) {
        if (InButton()) ReportMessage(kMsgQuitInButton);
        return kTagStop;
    }
    // Data tags were loaded, and <Let> and <MeasureText> set their values, by the pre-pass;
    // their inline content is not markup.
    for (std::u16string_view kind :
         {u"xmldataset"sv, u"dataset"sv, u"var"sv, u"measuretext"sv, u"let"sv}) {
        if (!Is(name, kind, kind != u"let"sv && kind != u"measuretext"sv)) continue;
        if (reader_->CurrentHasContent() && !reader_->GetAttributeTrimmed(u"src")) {
            std::u16string endName = std::u16string(u"/") + std::u16string(kind);
            std::u16string next;
            while (reader_->SeekTag(&next, nullptr, nullptr, nullptr, 0) != nullptr &&
                   !Is(next, endName, true)) {
            }
        }
        return kTagHandled;
    }
    int result = -2;
    if (Is(name, u"frame"sv) || Is(name, u"/movieclip"sv) || Is(name, u"mml"sv) ||
        Is(name, u"/mml"sv) || Is(name, u"/place"sv) || Is(name, u"param"sv) ||
        Is(name, u"/script"sv) || Is(name, u"skiplabel"sv)) {
        return kTagHandled;
    } else if (Is(name, u"/frame"sv)) {
        result = ParseEndFrame();
    } else if (Is(name, u"label"sv)) {
        result = ParseLabel();
    } else if (Is(name, u"include"sv)) {
        result = ParseInclude();
    } else if (Is(name, u"movieclip"sv)) {
        result = ParseMovieClip();
    } else if (Is(name, u"media"sv)) {
        result = ParseMedia();
    } else if (Is(name, u"/media"sv)) {
        result = ParseEndMedia();
    } else if (Is(name, u"origin"sv)) {
        result = ParseOrigin();
    } else if (Is(name, u"/origin"sv)) {
        result = ParseEndOrigin();
    } else if (Is(name, u"autolayout"sv)) {
        result = ParseAutoLayout();
    }
    if (result != -2) return result == 0 ? kTagFailed : kTagHandled;
    return CallHandler(name);
}

int MmlMediaInput::CallHandler(const std::u16string& name) {
    std::u16string_view key = name;
    if (Is(name, u"textfield"sv, true)) {
        key = u"textfield";
    } else if (Is(name, u"text"sv, true)) {
        key = u"text";
    }
    if (const MmlTagHandler handler = FindMmlTagHandler(key); handler != nullptr)
        return handler(*this) == 0 ? kTagFailed : kTagHandled;
    for (std::u16string_view tag : kRegisteredTags) {
        if (Is(key, tag)) {
            ReportMessage(kMsgNotYetAvailable, name.c_str());
            return kTagHandled;
        }
    }
    return kTagUnknown;
}

}  // namespace quenvar
