/*
 * Builds a button character from the placements between a start and an end tag, then places it
 * like any other character. The start handler parks a copy of its tag on the reader's cursor stack
 * and gives the input a fresh button, layout, state set and origin. State tags in between only
 * change which button states apply and where layout restarts. The end handler undoes the setup,
 * hands the button to the dictionary and runs the ordinary place code on the parked tag. Handlers
 * return 1 for misplaced tags, which are only reported, and 0 when the work cannot go on.
 */
#include "engine/markup/button_tags.h"

#include <memory>
#include <new>

#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_tags.h"
#include "engine/movie/button_bin.h"

namespace quenvar {

// The kind is checked before the downcast, so a bin of another kind held by the input also gives
// null.
ButtonBin* CurrentButton(const MmlMediaInput& input) {
    Bin* button = input.Button();
    if (button == nullptr || button->Kind() != BinKind::kButton) return nullptr;
    return static_cast<ButtonBin*>(button);
}

int ParseButton(MmlMediaInput& input) {
    if (input.InButton()) {
        input.ReportMessage(kMsgButtonInButton);
        return 1;
    }
    std::unique_ptr<ButtonBin> button(new (std::nothrow) ButtonBin);
    if (!button) return 0;
    MarkupReader& reader = input.Reader();
    if (const auto type = reader.GetAttribute8(u"type");
        type && StrFindNoCaseA(type->c_str(), "menu") != nullptr) {
        // The word is searched for anywhere in the value and without case, so "TrackAsMenu" sets
        // the flag as well as "menu".
        button->SetTrackAsMenu(1);
    }
    // A copy of the start tag stays under the reading cursor until </Button> places the button
    // with its attributes.
    if (!reader.PushCursor()) return 0;
    // The button inherits the clip's layout settings, but its positions restart at 0 because its
    // content has its own coordinate space. This works on the button's copy, so the clip's layout
    // stays as it was.
    AutoLayoutState& layout = input.ButtonLayout();
    layout = input.ClipLayout();
    layout.cursorX = layout.cursorY = 0;
    layout.startX = layout.startY = 0;
    input.ButtonStates() = kButtonStateAll;
    // The surrounding origin is saved before it is zeroed; ParseEndButton pops it again. With an
    // origin of (100, 50), the content is placed from (0, 0) and the button itself from (100, 50).
    input.OriginStack().emplace_back(input.OriginX(), input.OriginY());
    input.OriginX() = input.OriginY() = 0;
    input.SetButton(std::move(button));
    return 1;
}

int ParseEndButton(MmlMediaInput& input) {
    if (!input.InButton()) {
        input.ReportMessage(kMsgEndButtonOutside);
        return 1;
    }
    // The outer origin comes back first, because ParsePlace below must position the button in the
    // surrounding coordinates and not in its own.
    auto& origins = input.OriginStack();
    if (!origins.empty()) {
        input.OriginX() = origins.back().first;
        input.OriginY() = origins.back().second;
        origins.pop_back();
    }
    MarkupReader& reader = input.Reader();
    // Brings the start tag parked by ParseButton to the top, so that ParsePlace reads the
    // attributes of <Button> and not those of </Button>. From here on each way out must drop that
    // cursor.
    if (!reader.SwapTopCursors()) return 0;
    // Ownership leaves the input and the states are cleared before the placement, so the finished
    // button is no longer the one being defined when it is placed.
    std::unique_ptr<Bin> button = input.TakeButton();
    input.ButtonStates() = 0;
    std::int32_t id = -1;
    // A button the dictionary does not add is not placed, yet parsing goes on; only the parked
    // cursor has to be dropped.
    if (input.Dictionary()->AddBin(button, 0, &id) != kAddBinAdded) {
        reader.DropCursor();
        return 1;
    }
    ParsePlace(input, id, -1, -1, 0);
    reader.DropCursor();
    return 1;
}

int ParseState(MmlMediaInput& input) {
    if (!input.InButton()) {
        input.ReportMessage(kMsgStateOutside);
        return 1;
    }
    const auto type = input.Reader().GetAttributeTrimmed(u"type");
    const std::uint32_t states = type ? ParseButtonStates(type->c_str()) : 0;
    // A missing type and one that yields no states both mean every state, so the placements inside
    // are never left without a state.
    input.ButtonStates() = states != 0 ? states : kButtonStateAll;
    // Every state is laid out from the same origin.
    AutoLayoutState& layout = input.ButtonLayout();
    layout.cursorX = layout.startX;
    layout.cursorY = layout.startY;
    return 1;
}

int ParseEndState(MmlMediaInput& input) {
    if (!input.InButton()) {
        input.ReportMessage(kMsgEndStateOutside);
        return 1;
    }
    // Placements after </State> show in every state again. The layout cursor is not moved here, so
    // they continue from where the state's content ended.
    input.ButtonStates() = kButtonStateAll;
    return 1;
}

// End tags are separate entries whose names begin with a slash. Each start tag needs its partner
// here, since the end handlers restore what the start handlers changed.
void RegisterButtonTags() {
    RegisterMmlTag(u"button", ParseButton);
    RegisterMmlTag(u"/button", ParseEndButton);
    RegisterMmlTag(u"state", ParseState);
    RegisterMmlTag(u"/state", ParseEndState);
}

}  // namespace quenvar
