// Dispatch of the data-driven tags; their expanders are not part of this build yet, so each is
// reported as unavailable and the compile goes on.
#include "engine/markup/auto_media_input.h"

#include <array>
#include <string_view>

#include "engine/core/strings.h"

namespace quenvar {
namespace {

constexpr std::array<std::u16string_view, 5> kDataDrivenTags = {
    u"_chart", u"automedia", u"autoimage", u"automovieclip", u"chart"};

}  // namespace

int AutoMediaInput::DispatchMmlTag(const std::u16string& name) {
    const int result = MmlMediaInput::DispatchMmlTag(name);
    if (result != kTagUnknown) return result;
    if (!name.empty() && name[0] == u'/') return kTagUnknown;
    for (std::u16string_view tag : kDataDrivenTags) {
        if (StrEqualNoCaseW(name.c_str(), std::u16string(tag).c_str())) {
            ReportMessage(kMsgNotYetAvailable, name.c_str());
            return kTagHandled;
        }
    }
    return kTagUnknown;
}

}  // namespace quenvar
