#include <cmath>

#include "app/render/clip_control.h"
#include "app/render/playable_movie.h"
#include "app/render/tests/render_support.h"

namespace plotvane {
namespace {

using namespace plotvane::testing;

const fs::path kFixtures = fs::path(QV_SOURCE_DIR) / "app/render/tests/fixtures";

std::unique_ptr<PlayableMovie> Load(const CompiledMovie& movie) {
    std::string error;
    auto playable = LoadPlayableMovie(
        {reinterpret_cast<const std::uint8_t*>(movie.swf.data()), movie.swf.size()}, error);
    EXPECT_NE(playable, nullptr) << error;
    return playable;
}

SurfacePtr Draw(PlayableMovie& playable) {
    playable.player.BuildFrameItems();
    FrameRenderer renderer(playable.dictionary);
    const quenvar::Rect& stage = playable.Stage();
    return RenderItems(renderer, playable.player.Items(), stage, stage.xmax / 20, stage.ymax / 20,
                       playable.Background());
}

void ExpectColour(cairo_surface_t* surface, int x, int y, std::array<int, 3> rgb,
                  const char* what) {
    const auto seen = PixelAt(surface, x, y);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(seen[i], rgb[i], 3) << what << " at " << x << "," << y << ": " << seen[0] << ","
                                        << seen[1] << "," << seen[2];
    }
}

constexpr std::array<int, 3> kWhite{255, 255, 255};
constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kBlue{0, 0, 255};
constexpr std::array<int, 3> kGray{128, 128, 128};

// Frame actions, clip events, gotos by label and frame on named children, properties through
// every way of naming them, and a loop the interpreter cuts short.
TEST(MovieScripts, FrameActionsAndClipEventsDriveTheTimelines) {
    const CompiledMovie movie = CompileFile(kFixtures / "actions_timeline.mml");
    const auto playable = Load(movie);
    ASSERT_NE(playable, nullptr);
    for (int frame = 0; frame < 20; ++frame) playable->AdvanceFrame();
    const SurfacePtr surface = Draw(*playable);
    ExpectColour(surface.get(), 25, 25, kGreen, "gotoAndStop by label");
    ExpectColour(surface.get(), 65, 25, kBlue, "stop on its last frame");
    ExpectColour(surface.get(), 105, 25, kBlue, "gotoAndStop by number on a named child");
    ExpectColour(surface.get(), 185, 20, kGray, "setProperty _xscale");
    ExpectColour(surface.get(), 20, 80, kWhite, "_visible false");
    ExpectColour(surface.get(), 160, 80, kGray, "enterFrame moved it");
    ExpectColour(surface.get(), 60, 80, kWhite, "enterFrame moved it away");
    ExpectColour(surface.get(), 195, 85, {255, 128, 128}, "load event: alpha 50, stopped");
}

// The settled frame: the root on its last frame; a clip that stops, and one that loops shown
// on its last frame; a page that a placement parameter hides and its child's enterFrame script
// fades in, shown when it no longer changes; a script whose clip its own goto removes ends
// there.
TEST(MovieScripts, SettleLastFrameLetsNestedClipsFinish) {
    const std::u16string markup =
        uR"(<mml>
<media size="200,100" color="#ffffff" version="6"/>
<shape id="red" flags="define"><lineclear/><fillcolor color="#ff0000"/><rect size="20,20"/></shape>
<shape id="blue" flags="define"><lineclear/><fillcolor color="#0000ff"/><rect size="20,20"/></shape>
<MovieClip id="lights" flags="define">
  <place id="red" depth="1"/></Frame>
  </Frame>
  <remove depth="1"/><place id="blue" depth="1"/>
</MovieClip>
<MovieClip id="once" flags="define">
  <place id="red" depth="1"/></Frame></Frame></Frame>
  <remove depth="1"/><place id="blue" depth="1"/><Script>stop();</Script>
</MovieClip>
<MovieClip id="rewinder" flags="define">
  <Script>_root.gotoAndStop(1); _root.after = 1;</Script>
</MovieClip>
<MovieClip id="empty" flags="define"></MovieClip>
<MovieClip id="page" flags="define"><place id="red" depth="1"/>
  <place id="empty" depth="2"><script type="enterFrame">if (_parent._alpha &lt; 100) { _parent._alpha = _parent._alpha + 10; }</script></place>
</MovieClip>
</Frame>
<place id="rewinder" depth="9"/>
</Frame>
<remove depth="9"/>
<place id="lights" pos="10,10"/>
<place id="once" pos="50,10"/>
<place id="page" pos="90,10"><param name="_alpha" value="0"/></place>
</mml>)";
    const CompiledMovie movie = CompileMarkup(markup, kFixtures / "inline.mml");
    const auto playable = Load(movie);
    ASSERT_NE(playable, nullptr);
    SettleLastFrame(*playable);
    EXPECT_EQ(playable->player.CurrentFrame(), 2);
    const SurfacePtr surface = Draw(*playable);
    ExpectColour(surface.get(), 20, 20, kBlue, "looping clip on its last frame");
    ExpectColour(surface.get(), 60, 20, kBlue, "stopped clip");
    ExpectColour(surface.get(), 100, 20, kRed, "page faded in");

    // Played frame by frame, the rewinder sends the root back and its script ends with it.
    const auto played = Load(movie);
    ASSERT_NE(played, nullptr);
    played->AdvanceFrame();
    played->AdvanceFrame();
    EXPECT_EQ(played->player.CurrentFrame(), 0);
    EXPECT_EQ(ScopeOf(*played->player.Root()).variables.count("after"), 0u);
}

// Text fields bound to variables show what the scripts put there, frame by frame: set by a
// frame, read from a field's own text, set through set() for a field in a clip whose variable
// path names the root, and extended later. Boxes are 20 pixels apart, a space 10.
TEST(MovieScripts, BoundFieldsFollowTheirVariables) {
    const CompiledMovie movie = CompileFile(kFixtures / "text_bound.mml");
    const auto playable = Load(movie);
    ASSERT_NE(playable, nullptr);
    const quenvar::Rect& stage = playable->Stage();
    FrameRenderer renderer(playable->dictionary);
    const auto draw = [&] {
        playable->player.BuildFrameItems();
        return RenderItems(renderer, playable->player.Items(), stage, stage.xmax / 20,
                           stage.ymax / 20, playable->Background());
    };
    playable->AdvanceFrame();
    SurfacePtr surface = draw();
    ExpectColour(surface.get(), 40, 20, kRed, "log set by the first frame");
    ExpectColour(surface.get(), 70, 20, kWhite, "log not yet extended");
    ExpectColour(surface.get(), 40, 55, {0, 160, 0}, "a field's own text");
    ExpectColour(surface.get(), 20, 90, kWhite, "copy not yet set");
    for (int frame = 1; frame < 4; ++frame) playable->AdvanceFrame();
    surface = draw();
    ExpectColour(surface.get(), 40, 20, kRed, "log");
    ExpectColour(surface.get(), 70, 20, kRed, "log extended by the fourth frame");
    ExpectColour(surface.get(), 110, 20, kRed, "log extended by the fourth frame");
    ExpectColour(surface.get(), 60, 90, kWhite, "the space between the greeting and X");
    ExpectColour(surface.get(), 70, 90, {0, 0, 0}, "copy: the greeting read from its field");
    ExpectColour(surface.get(), 80, 125, kBlue, "set() for a field bound through a path");
    EXPECT_EQ(ToString(ScopeOf(*playable->player.Root()).variables.at("log"), 6), "XX XXX");
}

// A frame that changes nothing marks the movie still, and every later frame changes nothing
// either; a movie whose scripts keep changing something, or that keeps moving, is never still.
// Scripts that set again what is already there (a fade that has reached 100, a stop on a
// stopped clip, a variable given its own value, NaN included) change nothing.
TEST(MovieScripts, AFrameThatChangesNothingMarksTheMovieStill) {
    const std::u16string head =
        uR"(<mml><media size="100,100" color="#ffffff" version="6" framerate="12"/>
<shape id="red" flags="define"><lineclear/><fillcolor color="#ff0000"/><rect size="20,20"/></shape>
<MovieClip id="empty" flags="define"></MovieClip>
<MovieClip id="twice" flags="define"><place id="red" depth="1"/></Frame>
  <remove depth="1"/></MovieClip>
<MovieClip id="once" flags="define"><place id="red" depth="1"/></Frame></Frame>
  <remove depth="1"/><Script>stop();</Script></MovieClip>
<MovieClip id="page" flags="define"><place id="red" depth="1"/>
  <place id="empty" depth="2"><script type="enterFrame">if (_parent._alpha &lt; 100) { _parent._alpha = _parent._alpha + 10; }</script></place></MovieClip>
)";
    struct Case {
        const char* name;
        const char16_t* body;
        // The first frame (from 0) that changes nothing, -1 for none. enterFrame scripts run
        // from the frame after their clip's load on.
        int still;
    };
    const Case cases[] = {
        {"one frame", u"<place id=\"red\"/>", 1},
        {"a clip that stops on its last frame", u"<place id=\"once\"/>", 3},
        {"a fade in by enterFrame",
         u"<place id=\"page\"><script type=\"load\">_alpha = 0;</script></place>", 11},
        {"a fade in from a placement parameter",
         u"<place id=\"page\"><param name=\"_alpha\" value=\"0\"/></place>", 11},
        {"the same values set on every frame",
         u"<place id=\"empty\"><script type=\"enterFrame\">v = 5; w = 0 / 0; _x = 20; stop(); "
         u"gotoAndStop(1);</script></place>",
         2},
        {"a looping clip", u"<place id=\"twice\"/>", -1},
        {"a counter on enterFrame",
         u"<place id=\"empty\"><script type=\"enterFrame\">n = n + 1;</script></place>", -1},
        {"a root that loops by script",
         u"<place id=\"red\"/></Frame><Script>gotoAndPlay(1);</Script>", -1},
    };
    constexpr int kFrames = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompiledMovie movie =
            CompileMarkup(head + c.body + u"</mml>", kFixtures / "inline.mml");
        const auto playable = Load(movie);
        ASSERT_NE(playable, nullptr);
        int still = -1;
        for (int frame = 0; frame < kFrames; ++frame) {
            const bool changed = playable->AdvanceFrame();
            if (still < 0 && !changed) still = frame;
            EXPECT_TRUE(still < 0 || !changed) << "frame " << frame << " after still " << still;
        }
        EXPECT_EQ(still, c.still);
    }
}

}  // namespace
}  // namespace plotvane
