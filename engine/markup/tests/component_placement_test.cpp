// Components placed by their registry name: the clip found through the component's id, the
// <Param> names mapped to the component's variables and the other parameters' defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/markup/component_registry.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr char16_t kRegistry[] =
    u"<registry version='7'>"
    u"<component name='Gauge' id='GaugeClip'>"
    u"<parameter type='STRING' name='Caption' variable='label' defaultValue='Gauge'/>"
    u"<parameter type='NUMBER' name='Max Value' variable='maxValue' defaultValue='100'/>"
    u"<parameter type='COLOR' name='Needle' variable='needleColor' defaultValue='#ff0000'/>"
    u"</component>"
    u"<component name='Lost' id='NoSuchClip'/>"
    u"</registry>";

constexpr char16_t kGaugeClip[] =
    u"<MovieClip id='GaugeClip' flags='define'><shape><fillcolor color='#00ff00'/>"
    u"<rect size='10,10'/></shape></MovieClip>";

// Declared as the first base so the registry outlives the compile state that points at it.
struct ComponentRegistryHolder {
    ComponentRegistry registry_;
};

class ComponentPlacement : public ComponentRegistryHolder, public MarkupCompileTest {
protected:
    void SetUp() override {
        ASSERT_EQ(registry_.LoadText(kRegistry), 1);
        MarkupCompileTest::SetUp();
        if (HasFatalFailure()) return;
        state_.SetComponentRegistry(&registry_);
    }

    // Compiles the body after the component's clip, wrapped in <mml>.
    int Compile(const std::u16string& body) {
        return MarkupCompileTest::Compile(u"<mml>" + std::u16string(kGaugeClip) + body + u"</mml>");
    }

    bool HasMessage(const std::u16string& text) const {
        for (const auto& message : state_.Messages()) {
            if (message.text.find(text) != std::u16string::npos) return true;
        }
        return false;
    }

    // The init action's byte code as text, for looking up the names and strings it pushes.
    static std::string InitCode(const ControlRecord& place) {
        if (place.clipActions == nullptr || place.clipActions->entries.size() != 1) return {};
        const ClipActionEntry& entry = place.clipActions->entries[0];
        EXPECT_EQ(entry.events, kClipEventInitialize);
        std::uint32_t length = 0;
        const std::uint8_t* code = entry.script->GetByteCode(&length);
        return code != nullptr ? std::string(reinterpret_cast<const char*>(code), length) : "";
    }
};

TEST_F(ComponentPlacement, ParamsAreMappedAndDefaultsFilledIn) {
    ASSERT_EQ(Compile(u"<place component='gauge' depth='5'>"
                      u"<param name='caption' value='Speed'/><param name='extra' value='7'/>"
                      u"</place><place component='GAUGECLIP' depth='6'/>"),
              1);
    const std::int32_t clipId = dictionary_.FindByAlias("GaugeClip")->bin->Id();
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    for (const ControlRecord* place : places) {
        EXPECT_EQ(place->characterId, static_cast<std::uint32_t>(clipId));
        EXPECT_TRUE(place->placeFlags & kPlaceHasClipActions);
    }

    // The given parameter under its variable, an unknown one as written, the rest defaulted.
    const std::string given = InitCode(*places[0]);
    for (const char* text : {"label", "Speed", "extra", "maxValue", "needleColor"}) {
        EXPECT_NE(given.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(given.find("caption"), std::string::npos);
    EXPECT_EQ(given.find("Gauge"), std::string::npos);  // the caption's default is not used

    // Without children every default is inserted.
    const std::string defaults = InitCode(*places[1]);
    for (const char* text : {"label", "Gauge", "maxValue", "needleColor"}) {
        EXPECT_NE(defaults.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{114, 121, 122, 122, 114, 122, 122, 122}));
    EXPECT_TRUE(HasMessage(u"Mapped component name 'gauge' into id 'GaugeClip'"));
    EXPECT_TRUE(HasMessage(u"Mapped component parameter name 'caption' to variable 'label'"));
    EXPECT_TRUE(HasMessage(u"Auto-inserted missing parameter 'Needle' set to '#ff0000'"));
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), u"5");
}

TEST_F(ComponentPlacement, AtMostSixtyFourParamsAreMapped) {
    std::u16string params;
    for (int i = 0; i < 64; ++i) params += u"<param name='caption' value='Speed'/>";
    ASSERT_EQ(Compile(u"<place component='Gauge'>" + params +
                      u"<param name='maxvalue' value='7'/></place>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    // The 65th keeps its own name, and the parameter it names still gets its default.
    const std::string code = InitCode(*places[0]);
    EXPECT_NE(code.find("maxvalue"), std::string::npos);
    EXPECT_NE(code.find("maxValue"), std::string::npos);
    // The mapping is told five times, then once with the count of the rest.
    std::vector<std::int32_t> expected{114};
    expected.insert(expected.end(), kRepeatsShown + 1, 121);
    expected.insert(expected.end(), {122, 122});
    EXPECT_EQ(Codes(), expected);
    EXPECT_TRUE(HasMessage(u"(and 58 more like them)"));
    EXPECT_TRUE(HasMessage(u"Auto-inserted missing parameter 'Max Value' set to '100'"));
}

TEST_F(ComponentPlacement, VersionSixStays) {
    state_.Variables().SetText(u"media.flash.version", u"6");
    ASSERT_EQ(Compile(u"<place component='Gauge'/>"), 1);
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), u"6");
}

TEST_F(ComponentPlacement, UnknownComponentsAndMissingClips) {
    ASSERT_EQ(Compile(u"<place component='Lost'/><place component='Nobody'/>"
                      u"<place component='Nobody' id='GaugeClip'/>"
                      u"<use component='gauge'/><use component='Lost'/><use id='Nobody'/>"),
              1);
    // Only the one with an id of its own is placed, and without parameters.
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_FALSE(places[0]->placeFlags & kPlaceHasClipActions);
    const auto refs = Records(ControlType::kRef);
    ASSERT_EQ(refs.size(), 2u);  // the clip's own define, then <use component>
    EXPECT_EQ(refs[1]->characterId, refs[0]->characterId);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{114, 115, 116, 117, 117}));
}

TEST_F(ComponentPlacement, WithoutRegistryTheAttributeIsIgnored) {
    state_.SetComponentRegistry(nullptr);
    ASSERT_EQ(Compile(u"<place component='Gauge'/><use component='Gauge'/>"), 1);
    EXPECT_TRUE(Records(ControlType::kPlace).empty());
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{116, 117}));
}

}  // namespace
}  // namespace quenvar
