/*
 * Handles the markup tags that put characters on a clip's or button's display list, change them
 * there and take them off. PlaceCharacter does the main work: it resolves a character, picks a
 * depth, computes the matrix, wraps the character in a clip when needed and writes the record. The
 * tag handlers share state held by the MmlMediaInput: the layout cursor, the placed depths, and
 * the stacks of depth bases and mask depths that opening tags push and closing tags pop. Masks are
 * placed at their closing tag, since only then is the range of depths they cover known.
 */
#include "engine/markup/place_tags.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/button_tags.h"
#include "engine/markup/component_registry.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_layout.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {
namespace {

// Folds ASCII letters only; bytes outside A to Z stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A position in markup units as twips, truncated toward zero.
std::int32_t TwipsOf(float units, double scale) {
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. At scale 20, 1.99 units are 39.8 and give 39 twips.
    return static_cast<std::int32_t>(std::clamp(units * scale, -2147483648.0, 2147483647.0));
}

// A substring test, so the words in a flag list may be separated in any way.
bool Contains(const std::string& lower, const char* word) {
    return lower.find(word) != std::string::npos;
}

// An alias, or "#n" naming the character of id n; the alias wins.
DictionaryEntry* FindCharacter(MovieDictionary& dictionary, const std::string& idText) {
    if (DictionaryEntry* entry = dictionary.FindByAlias(idText.c_str())) return entry;
    std::int32_t number = 0;
    if (idText.size() > 1 && idText[0] == '#' && ParseIntA(idText.c_str() + 1, &number) &&
        number >= 0) {
        return dictionary.FindById(number);
    }
    return nullptr;
}

// The registry's entry for a `component` name, when there is a registry and it knows the name.
const ComponentEntry* FindComponent(MmlMediaInput& input, const std::optional<std::string>& name) {
    const ComponentRegistry* registry = input.State()->GetComponentRegistry();
    if (registry == nullptr || !name || name->empty()) return nullptr;
    return registry->FindA(*name);
}

// A `depth` attribute: a decimal number, or a depth name placed before. 1 with the depth, 0
// unknown, -1 missing.
int ReadDepthReference(MmlMediaInput& input, std::int32_t& depth) {
    const auto text = input.Reader().GetAttribute8Trimmed(u"depth");
    if (!text) return -1;
    // A negative number is no depth, so its text is still tried as a depth name.
    if (ParseIntA(text->c_str(), &depth) && depth >= 0) return 1;
    return input.FindDepthName(text->c_str(), depth) ? 1 : 0;
}

// Automatic depths and depth bases belong to the button being defined, else to the target clip.
std::int32_t NextFreeDepth(MmlMediaInput& input) {
    if (ButtonBin* button = CurrentButton(input)) {
        return static_cast<std::int32_t>(button->NextDepth());
    }
    return static_cast<std::int32_t>(input.TargetClip()->NextDepth());
}

// ParseEndMask uses this as the upper end of the masked range.
std::int32_t HighestUsedDepth(MmlMediaInput& input) {
    if (ButtonBin* button = CurrentButton(input)) {
        return static_cast<std::int32_t>(button->HighestDepth());
    }
    return static_cast<std::int32_t>(input.TargetClip()->HighestDepth());
}

std::uint32_t CurrentDepthBase(MmlMediaInput& input) {
    if (ButtonBin* button = CurrentButton(input)) return button->DepthBase();
    return input.TargetClip()->DepthBase();
}

// Picks its target by the same test as CurrentDepthBase, so a base read there and restored here
// goes back to the same object as long as the current button has not changed in between.
void SetCurrentDepthBase(MmlMediaInput& input, std::uint32_t base) {
    if (ButtonBin* button = CurrentButton(input)) {
        button->SetDepthBase(base);
    } else {
        input.TargetClip()->SetDepthBase(base);
    }
}

// Depth offset of the hit-only copy of a placement in all states including hit.
constexpr std::int32_t kHitCopyDepthOffset = 10000;

// The button records of a placement: one for the current states and, when they include hit, a
// hit-only copy of the plain part (the background, else the character a name wrapped), since a
// clip makes a poor hit area.
void AddButtonPlacement(MmlMediaInput& input, ButtonBin& button, std::int32_t depth,
                        std::int32_t characterId, Bin* character, Bin* hitCharacter,
                        std::int32_t hitCharacterId, const Matrix& matrix,
                        const ColorTransform& colorTransform) {
    const std::uint32_t states = input.ButtonStates();
    // A null transform stands for "no colour change"; the flags tell whether any term was set.
    const ColorTransform* transform = colorTransform.flags != 0 ? &colorTransform : nullptr;
    button.AddPlaceRecord(states, static_cast<std::uint32_t>(characterId), character,
                          static_cast<std::uint32_t>(depth), &matrix, transform);
    // Without a wrapper `hitCharacter` is null, and the first record already serves the hit state
    // with the character itself.
    if ((states & kButtonStateHit) == 0 || hitCharacter == nullptr) return;
    // Added in 64 bits, since a depth near the int32 maximum would overflow. Depth 5 gives 10005;
    // 2147483647 stays at 2147483647.
    const std::int64_t hitDepth = std::int64_t{depth} + kHitCopyDepthOffset;
    button.AddPlaceRecord(kButtonStateHit, static_cast<std::uint32_t>(hitCharacterId), hitCharacter,
                          static_cast<std::uint32_t>(std::min<std::int64_t>(
                              hitDepth, std::numeric_limits<std::int32_t>::max())),
                          &matrix, transform);
}

// Clip actions need SWF 5: the movie's version is raised unless it is already 5 or more.
void RequireFlashVersion5(MmlMediaInput& input) {
    VariableStore& variables = input.State()->Variables();
    // A missing or unreadable version counts as too low. "4.9" floors to 4 and becomes "5", while
    // "6" is kept.
    if (const char16_t* version = variables.GetText(u"media.flash.version")) {
        double value = 0.0;
        if (ParseDoubleW(version, &value) && std::floor(value) >= 5.0) return;
    }
    variables.SetText(u"media.flash.version", u"5");
}

// The character's bounds for the layout, or nothing for characters without usable bounds.
std::optional<Rect> LayoutBounds(Bin* bin) {
    // The IsVisual test must come first: it is what makes the cast to VisualBin below valid.
    if (bin == nullptr || !bin->IsVisual()) return std::nullopt;
    const Rect bounds = static_cast<VisualBin*>(bin)->GetBounds();
    if (!BoundsUsableForLayout(bounds, bin->Kind() == BinKind::kButton)) return std::nullopt;
    return bounds;
}

// These kinds are not script objects of their own, so a name is put on a clip around them. Other
// kinds take the name directly on their own record.
bool NeedsWrapperForName(BinKind kind) {
    return kind == BinKind::kBitmap || kind == BinKind::kShape || kind == BinKind::kMorphShape ||
           kind == BinKind::kText;
}

// Puts the character (and the background behind it) into a new clip; the clip's id, or -1
// after a message (nothing registered stays behind).
std::int32_t WrapCharacter(MmlMediaInput& input, Bin* character, std::int32_t characterId,
                           std::unique_ptr<ShapeBin> background, Bin** wrapperOut,
                           Bin** backgroundOut, std::int32_t* backgroundIdOut) {
    MovieDictionary& dictionary = *input.Dictionary();
    auto wrapper = std::make_unique<MovieClipBin>();
    // Higher depths draw in front, so the character moves up to 2 when a background occupies 1.
    std::uint32_t characterDepth = 1;
    if (background) {
        const Rect backgroundBounds = background->GetBounds();
        // The raw pointer is taken before AddBin is handed the owning one, because the place
        // record and the caller's hit copy still need it afterwards.
        Bin* backgroundBin = background.get();
        std::int32_t backgroundId = -1;
        if (dictionary.AddBin(background, 0, &backgroundId) != kAddBinAdded) {
            input.ReportMessage(kMsgOutOfMemoryPlace2);
            return -1;
        }
        // No matrix is given to either inner placement: the background was built in the
        // character's own coordinates, and the matrix goes on the wrapper so that both move and
        // scale together.
        wrapper->AddPlace(kPlaceHasCharacter, 1, static_cast<std::uint32_t>(backgroundId),
                          backgroundBin, nullptr, nullptr, nullptr, 0, 0, nullptr);
        wrapper->ExtendBoundsByRect(backgroundBounds);
        characterDepth = 2;
        *backgroundOut = backgroundBin;
        *backgroundIdOut = backgroundId;
    }
    if (!wrapper->AddPlace(kPlaceHasCharacter, characterDepth,
                           static_cast<std::uint32_t>(characterId), character, nullptr, nullptr,
                           nullptr, 0, 0, nullptr)) {
        input.ReportMessage(kMsgOutOfMemoryPlace1);
        return -1;
    }
    if (character->IsVisual()) {
        const Rect bounds = static_cast<VisualBin*>(character)->GetBounds();
        // Empty bounds are left out so that they cannot distort the union with the background's.
        if (!IsRectEmpty(bounds)) wrapper->ExtendBoundsByRect(bounds);
    }
    Bin* wrapperBin = wrapper.get();
    std::int32_t wrapperId = -1;
    // The wrapper is registered last, once its contents are complete; its new id is what the
    // caller places.
    if (dictionary.AddBin(wrapper, 0, &wrapperId) != kAddBinAdded) {
        input.ReportMessage(kMsgOutOfMemoryPlace3);
        return -1;
    }
    *wrapperOut = wrapperBin;
    return wrapperId;
}

}  // namespace

// Arguments below zero mean "not given": the character then comes from the attributes, the depth
// from the attribute or the next free one, and no clip depth is written. kPlaced means only that
// nothing failed; the definitions-only pass and the mask, define and noplace flags return it
// without a place record. The steps depend on their order, since the wrapper replaces the
// character only after its kind and bounds have been used.
PlaceResult PlaceCharacter(MmlMediaInput& input, std::int32_t id, std::int32_t depth,
                           std::int32_t clipDepth, std::uint32_t options) {
    MarkupReader& reader = input.Reader();
    MovieDictionary& dictionary = *input.Dictionary();
    MovieClipBin* clip = input.TargetClip();
    if (clip == nullptr) return PlaceResult::kFailed;

    // 1. The character.
    DictionaryEntry* entry = nullptr;
    const auto idText = reader.GetAttribute8Trimmed(u"id");
    const auto componentName = reader.GetAttribute8Trimmed(u"component");
    // The component name is looked up only without a given id. A name the registry does not know
    // leaves this null, and the `id` attribute decides.
    const ComponentEntry* component = id < 0 ? FindComponent(input, componentName) : nullptr;
    if (id >= 0) {
        entry = dictionary.FindById(id);
        if (entry != nullptr && idText && !idText->empty()) {
            // With the character given by number, the `id` attribute is not a search key but a new
            // alias for it.
            dictionary.SetAlias(entry, idText->c_str());
        }
    } else if (component != nullptr) {
        input.ReportMessage(kMsgMappedComponent, componentName->c_str(), component->id.c_str());
        entry = dictionary.FindByAliasW(component->id.c_str());
        if (entry == nullptr || entry->bin == nullptr) {
            input.ReportMessage(kMsgUnknownComponent, componentName->c_str());
            return PlaceResult::kFailed;
        }
    } else {
        if (!idText || idText->empty()) {
            input.ReportMessage(kMsgMustSpecifyId);
            return PlaceResult::kFailed;
        }
        entry = FindCharacter(dictionary, *idText);
        if (entry == nullptr) {
            input.ReportMessage(kMsgUnknownId, idText->c_str());
            return PlaceResult::kFailed;
        }
    }
    // Catches a given id that is not in the dictionary and, on each path, an entry without a
    // character. The message shows the number when there is no `id` text.
    if (entry == nullptr || entry->bin == nullptr) {
        input.ReportMessage(kMsgUnknownId, idText.value_or(std::to_string(id)).c_str());
        return PlaceResult::kFailed;
    }
    Bin* character = entry->bin;
    std::int32_t characterId = character->Id();

    // 2-4. Definitions only, exports, masks placed later and characters only defined.
    if (input.DefinitionsOnly()) return PlaceResult::kPlaced;
    MovieClipBin* root = input.RootClip();
    if (const auto exportName = reader.GetAttribute8Trimmed(u"export");
        exportName && root != nullptr) {
        // Exports come before the flag tests, so a character that is only defined can be exported
        // too.
        root->AddExportAtEnd(static_cast<std::uint32_t>(characterId), exportName->c_str());
    }
    const std::string flags = Lower(reader.GetAttribute8Trimmed(u"flags").value_or(""));
    // Tested before "define", so with both words present no reference is added either.
    if (Contains(flags, "mask")) return PlaceResult::kPlaced;
    if (Contains(flags, "define") || Contains(flags, "noplace")) {
        if (root != nullptr) root->AddRefAtEnd(static_cast<std::uint32_t>(characterId));
        return PlaceResult::kPlaced;
    }
    // Only reports; the placement goes on.
    if (input.InButton() && (input.ButtonStates() & 8) != 0 &&
        character->Kind() == BinKind::kMovieClip) {
        input.ReportMessage(kMsgClipInHitState);
    }

    // 6. Depth.
    if (const auto depthText = reader.GetAttribute8Trimmed(u"depth")) {
        std::int32_t number = 0;
        // A number in the attribute overrides even the depth passed in by the caller. A name takes
        // effect only when the caller gave no depth; it then gets a fresh depth and is recorded
        // for later lookups, as by ParseMove and ParseRemove.
        if (ParseIntA(depthText->c_str(), &number) && number >= 0) {
            depth = number;
        } else if (depth < 0) {
            depth = NextFreeDepth(input);
            input.AddDepthName(depthText->c_str(), depth);
        }
    }
    // Reached with a negative depth only when neither caller nor attribute supplied one.
    if (depth < 0) depth = NextFreeDepth(input);

    // 7. Ratio.
    std::uint32_t placeFlags = kPlaceHasCharacter | kPlaceHasMatrix;
    std::int32_t ratio = 0;
    // In a button the ratio is reported and its flag stays unset.
    if (ReadIntAttribute(reader, u"ratio", ratio) == 1) {
        if (input.InButton()) {
            input.ReportMessage(kMsgRatioInButton);
        } else {
            placeFlags |= kPlaceHasRatio;
        }
    }

    // 8-10. Transform and layout.
    PlacementRequest request;
    request.positionGiven = ParseMatrixAttributes(reader, request.transform) != 0;
    request.unitScale = input.UnitScale();
    request.originX = input.OriginX();
    request.originY = input.OriginY();
    request.inButton = input.InButton();
    // Null bounds switch off size fitting and the background below, as both need a box to work
    // from.
    request.bounds = LayoutBounds(character);
    request.isButton = character->Kind() == BinKind::kButton;
    request.placePoint = reader.GetAttribute8Trimmed(u"placepoint");
    if (request.bounds && (options & kPlaceNoSizeFit) == 0) {
        // Widened to double before subtracting, because the difference of two int32 edges can
        // exceed int32. The division then turns twips into units: a width of 2000 at scale 20 is
        // passed on as 100.
        const double width = static_cast<double>(request.bounds->xmax) - request.bounds->xmin;
        const double height = static_cast<double>(request.bounds->ymax) - request.bounds->ymin;
        // A negative result is raised to 0, which the request defines as "not fitting".
        request.sizeBits = std::max(
            0, ReadRelativePairAttribute(reader, u"size", request.sizeWidth, request.sizeHeight,
                                         static_cast<float>(width / request.unitScale),
                                         static_cast<float>(height / request.unitScale)));
    }
    std::unique_ptr<ShapeBin> background;
    if (request.bounds) {
        const auto description = reader.GetAttribute8Trimmed(u"background");
        if (description && !description->empty()) {
            if ((options & kPlaceNoWrapper) != 0) {
                input.ReportMessage(kMsgBackgroundNotAllowed);
            } else {
                // Uses the bounds before any transform, since the wrapper's matrix will be applied
                // to the background as well.
                background =
                    MakeBackgroundShape(description->c_str(), *request.bounds, request.unitScale);
            }
        }
    }
    // Must run just once per placement, because it also advances the layout cursor that the next
    // automatic placement starts from.
    const PlacementResult placement = ComputePlacement(request, input.CurrentLayout());
    ButtonBin* const button = CurrentButton(input);
    if (placement.laidOut && button != nullptr) {
        // A button grows by what its up state shows, so a placement made for other states alone
        // does not change its bounds.
        if ((input.ButtonStates() & kButtonStateUp) != 0) {
            button->ExtendBoundsByRect(placement.placedBounds);
        }
    } else if (placement.laidOut && !input.InButton() && clip->CurrentFrame() == 0) {
        // Only placements on the first frame count towards the clip's bounds.
        clip->ExtendBoundsByRect(placement.placedBounds);
    }

    // 11-12. Colour transform and instance name.
    ColorTransform colorTransform;
    ParseCxformAttributes(reader, colorTransform);
    if (colorTransform.flags != 0) placeFlags |= kPlaceHasColorTransform;
    // `instance` wins; `name` is read only when `instance` is missing.
    std::optional<std::string> instanceName = reader.GetAttribute8Trimmed(u"instance");
    if (!instanceName) instanceName = reader.GetAttribute8Trimmed(u"name");
    if (instanceName) placeFlags |= kPlaceHasName;

    // 13. A wrapper clip carries the name of a plain character and the background.
    Bin* hitCharacter = nullptr;
    std::int32_t hitCharacterId = -1;
    // A wrapper is made for a named shape, bitmap, morph shape or text, and for a character of
    // whatever kind that has a background. A named clip without a background is placed as it is.
    if ((options & kPlaceNoWrapper) == 0 &&
        ((instanceName && NeedsWrapperForName(character->Kind())) || background)) {
        Bin* wrapper = nullptr;
        Bin* backgroundBin = nullptr;
        std::int32_t backgroundId = -1;
        const std::int32_t wrapperId =
            WrapCharacter(input, character, characterId, std::move(background), &wrapper,
                          &backgroundBin, &backgroundId);
        if (wrapperId < 0) return PlaceResult::kFailed;
        // Keeps hold of what went inside, preferring the background, so that a button can use it
        // as the hit area in place of the wrapper.
        hitCharacter = backgroundBin != nullptr ? backgroundBin : character;
        hitCharacterId = backgroundBin != nullptr ? backgroundId : characterId;
        // From here on the record refers to the wrapper. The matrix computed from the inner
        // character still fits, because the wrapper places its contents untransformed.
        character = wrapper;
        characterId = wrapperId;
    }

    // 14. Children.
    std::unique_ptr<ClipActions> actions;
    // A component needs the call even when the tag is empty, since its registry entry is handed
    // over as well.
    if (reader.CurrentHasContent() || component != nullptr) {
        actions = ParsePlaceChildren(input, component);
    }
    // An empty action list leaves both the flag and the movie's version alone.
    if (actions && !actions->entries.empty()) {
        placeFlags |= kPlaceHasClipActions;
        RequireFlashVersion5(input);
    }

    // 15. The record. Buttons keep no names or clip actions.
    if (button != nullptr) {
        // Returns before PlacedDepths is touched, so a button's depths never enter the list that
        // ParseRemove empties.
        AddButtonPlacement(input, *button, depth, characterId, character, hitCharacter,
                           hitCharacterId, placement.matrix, colorTransform);
        return PlaceResult::kPlaced;
    }
    // Zero counts as a given clip depth. With -1 the flag stays off and the argument below is
    // merely raised to 0.
    if (clipDepth >= 0) placeFlags |= kPlaceHasClipDepth;
    // The ratio is a 16-bit field in the SWF record, hence the clamp: 70000 is written as 65535
    // and -5 as 0.
    if (!clip->AddPlace(placeFlags, static_cast<std::uint32_t>(depth),
                        static_cast<std::uint32_t>(characterId), character, &placement.matrix,
                        &colorTransform, instanceName ? instanceName->c_str() : nullptr,
                        static_cast<std::uint32_t>(std::clamp(ratio, 0, 0xffff)),
                        static_cast<std::uint32_t>(std::max(clipDepth, 0)), &actions)) {
        return PlaceResult::kFailed;
    }
    // Recorded only after the record was added, so a later remove without a depth does not name
    // depths that hold nothing.
    input.PlacedDepths().Add(depth);
    return PlaceResult::kPlaced;
}

// Drops the PlaceResult and returns 1 either way, as the other handlers do after reporting bad
// input. Also registered as the place handler, which is why it takes the id, depths and options as
// arguments.
int ParsePlace(MmlMediaInput& input, std::int32_t id, std::int32_t depth, std::int32_t clipDepth,
               std::uint32_t options) {
    PlaceCharacter(input, id, depth, clipDepth, options);
    return 1;
}

// Adds a reference to a character at the clip's cursor without placing it, so no depth, matrix or
// layout is involved.
int ParseUse(MmlMediaInput& input) {
    if (input.DefinitionsOnly()) return 1;
    if (input.InButton()) {
        input.ReportMessage(kMsgUseInButton);
        return 1;
    }
    MarkupReader& reader = input.Reader();
    std::optional<std::string> idText = reader.GetAttribute8Trimmed(u"id");
    if (!idText) idText = reader.GetAttribute8Trimmed(u"component");
    if (!idText) {
        input.ReportMessage(kMsgUseNeedsId);
        return 1;
    }
    // Lookup order is alias, then component name, then "#n". `idText` may come from either
    // attribute, so an `id` can name a component and a `component` can name an alias.
    DictionaryEntry* entry = input.Dictionary()->FindByAlias(idText->c_str());
    if (entry == nullptr) {
        if (const ComponentEntry* component = FindComponent(input, idText)) {
            entry = input.Dictionary()->FindByAliasW(component->id.c_str());
            if (entry == nullptr) {
                input.ReportMessage(kMsgUnknownId, idText->c_str());
                return 1;
            }
        }
    }
    // The alias was already tried; what this adds is the "#n" form.
    if (entry == nullptr) entry = FindCharacter(*input.Dictionary(), *idText);
    if (entry == nullptr || entry->bin == nullptr) {
        input.ReportMessage(kMsgUnknownId, idText->c_str());
        return 1;
    }
    MovieClipBin* clip = input.TargetClip();
    clip->AddRef(clip->Cursor(), static_cast<std::uint32_t>(entry->bin->Id()));
    return 1;
}

// Changes what already stands at a depth. ComputePlacement is bypassed, so there is no size
// fitting or origin offset and the layout cursor stays put.
int ParseMove(MmlMediaInput& input) {
    if (input.DefinitionsOnly()) return 1;
    if (input.InButton()) {
        input.ReportMessage(kMsgMoveInButton);
        return 1;
    }
    std::int32_t depth = 0;
    const int found = ReadDepthReference(input, depth);
    if (found < 0) {
        input.ReportMessage(kMsgMustSpecifyDepth);
        return 1;
    }
    if (found == 0) {
        input.ReportMessage(kMsgUnknownDepth);
        return 1;
    }
    MarkupReader& reader = input.Reader();
    std::uint32_t flags = kPlaceMove | kPlaceHasMatrix;
    std::uint32_t id = 0;
    Bin* character = nullptr;
    // A known alias swaps the character at the depth along with the new matrix. Without one the
    // record has no character flag and the present character stays.
    if (const auto idText = reader.GetAttribute8Trimmed(u"id")) {
        if (DictionaryEntry* entry = input.Dictionary()->FindByAlias(idText->c_str());
            entry != nullptr && entry->bin != nullptr) {
            character = entry->bin;
            id = static_cast<std::uint32_t>(character->Id());
            flags |= kPlaceHasCharacter;
        }
    }
    RealMatrix transform;
    const bool positioned = ParseMatrixAttributes(reader, transform) != 0;
    Matrix matrix;
    // The matrix is sent whole and replaces the old one instead of adding to it. In 16.16 a scale
    // of 1.5 becomes 98304, which is 1.5 times 65536.
    matrix.a = RealToFixed(transform.a);
    matrix.b = RealToFixed(transform.b);
    matrix.c = RealToFixed(transform.c);
    matrix.d = RealToFixed(transform.d);
    // Without a position the translation keeps the default of a new Matrix. With one, 10 units at
    // scale 20 become 200 twips.
    if (positioned) {
        matrix.tx = TwipsOf(transform.tx, input.UnitScale());
        matrix.ty = TwipsOf(transform.ty, input.UnitScale());
    }
    ColorTransform colorTransform;
    ParseCxformAttributes(reader, colorTransform);
    if (colorTransform.flags != 0) flags |= kPlaceHasColorTransform;
    // PlacedDepths needs no update, because a move occupies no new depth.
    input.TargetClip()->AddPlace(flags, static_cast<std::uint32_t>(depth), id, character, &matrix,
                                 &colorTransform, nullptr, 0, 0, nullptr);
    return 1;
}

// Works in two ways: with a depth it removes that one placement, and without one it removes each
// placement in PlacedDepths. An unknown depth name is reported and does not fall back to removing
// everything.
int ParseRemove(MmlMediaInput& input) {
    if (input.DefinitionsOnly()) return 1;
    if (input.InButton()) {
        input.ReportMessage(kMsgRemoveInButton);
        return 1;
    }
    MovieClipBin* clip = input.TargetClip();
    std::int32_t depth = 0;
    const int found = ReadDepthReference(input, depth);
    if (found == 0) {
        input.ReportMessage(kMsgUnknownDepth);
        return 1;
    }
    if (found > 0) {
        // The id is optional extra information for the record; without a known alias the depth
        // alone selects what goes.
        std::uint32_t hasId = 0;
        std::uint32_t id = 0;
        if (const auto idText = input.Reader().GetAttribute8Trimmed(u"id")) {
            if (DictionaryEntry* entry = input.Dictionary()->FindByAlias(idText->c_str());
                entry != nullptr && entry->bin != nullptr) {
                hasId = 1;
                id = static_cast<std::uint32_t>(entry->bin->Id());
            }
        }
        clip->AddRemove(static_cast<std::uint32_t>(depth), hasId, id);
        input.PlacedDepths().Remove(depth);
        return 1;
    }
    const auto& depths = input.PlacedDepths().InOrder();
    // Goes from the latest placement back to the first. The list is cleared only after the loop,
    // which still reads it.
    for (auto it = depths.rbegin(); it != depths.rend(); ++it) {
        clip->AddRemove(static_cast<std::uint32_t>(*it), 0, 0);
    }
    input.PlacedDepths().Clear();
    AutoLayoutState& layout = input.ClipLayout();
    // With the list emptied, automatic layout starts over at its first position instead of below
    // the removed items.
    layout.cursorX = layout.startX;
    layout.cursorY = layout.startY;
    return 1;
}

int ParseBaseDepth(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    const auto text = reader.GetAttribute8Trimmed(u"depth");
    if (!text) {
        input.ReportMessage(kMsgBaseDepthMissing);
        return 1;
    }
    std::int32_t base = 0;
    if (!ParseIntA(text->c_str(), &base) || base < 0) {
        input.ReportMessage(kMsgBaseDepthNotNumber);
        return 1;
    }
    // Only a tag with content has a closing tag to restore the old base, so only then is it
    // pushed; an empty tag changes the base until something sets it again. Nested bases 100 and
    // 200 over 0 push 0, then 100, and the closing tags bring back 100, then 0.
    if (reader.CurrentHasContent()) {
        input.BaseDepths().push_back(static_cast<std::int32_t>(CurrentDepthBase(input)));
    }
    SetCurrentDepthBase(input, static_cast<std::uint32_t>(base));
    return 1;
}

// Counterpart of ParseBaseDepth: restores the base on top of the stack, so nested tags unwind from
// the inside out.
int ParseEndBaseDepth(MmlMediaInput& input) {
    auto& bases = input.BaseDepths();
    if (bases.empty()) {
        input.ReportMessage(kMsgMismatchedEndBaseDepth);
        return 1;
    }
    SetCurrentDepthBase(input, static_cast<std::uint32_t>(bases.back()));
    bases.pop_back();
    return 1;
}

// Places nothing yet: it saves the tag for ParseEndMask and picks a depth. The cursor is pushed
// first, so a failed push leaves the depth stack untouched.
int ParseMask(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    // The copy of the <Mask> tag stays under the cursor that reads on.
    if (!reader.PushCursor()) return 0;
    // Chosen before the content is read, because an SWF mask covers the depths above its own up to
    // its clip depth.
    input.MaskDepths().push_back(NextFreeDepth(input));
    return 1;
}

int ParseEndMask(MmlMediaInput& input) {
    auto& masks = input.MaskDepths();
    if (masks.empty()) {
        input.ReportMessage(kMsgUnmatchedEndMask);
        return 1;
    }
    const std::int32_t depth = masks.back();
    masks.pop_back();
    MarkupReader& reader = input.Reader();
    // Brings the saved mask tag to the top, so that ParsePlace reads its attributes instead of
    // those of the closing tag. DropCursor then discards it, and reading goes on after the closing
    // tag.
    if (!reader.SwapTopCursors()) return 0;
    // Read before the mask is placed, so that it reflects the content alone. With the mask at
    // depth 3 and content at 4 and 5, the clip depth is 5.
    const std::int32_t clipDepth = HighestUsedDepth(input);
    ParsePlace(input, -1, depth, clipDepth, 0);
    reader.DropCursor();
    return 1;
}

void RegisterPlacementTags() {
    // The three -1 values leave the character, depth and clip depth to the tag's attributes and
    // the defaults.
    RegisterMmlTag(u"place", [](MmlMediaInput& input) { return ParsePlace(input, -1, -1, -1, 0); });
    RegisterMmlTag(u"use", ParseUse);
    RegisterMmlTag(u"move", ParseMove);
    RegisterMmlTag(u"remove", ParseRemove);
    RegisterMmlTag(u"basedepth", ParseBaseDepth);
    // Closing tags are registered as tags of their own, with a slash in front of the name.
    RegisterMmlTag(u"/basedepth", ParseEndBaseDepth);
    RegisterMmlTag(u"mask", ParseMask);
    RegisterMmlTag(u"/mask", ParseEndMask);
    RegisterMmlPlaceHandler(ParsePlace);
}

}  // namespace quenvar
