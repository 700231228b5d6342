/*
 * Builds a small chart movie for each pairing of three plug-ins with three layout choices, nine in
 * all, and checks its scripts in two ways. The compiled bytes travel as a string from the compile
 * helper to the movie loader, whose dictionary and player serve both checks. The first check reads
 * the scripts without running them, so it also sees branches that playback skips. The second plays
 * the movie and then reads the count of refusals, so the order of those two steps matters.
 */
#include <set>

#include "app/document/chart_document.h"
#include "app/render/action_interpreter.h"
#include "app/render/playable_movie.h"
#include "app/render/tests/render_support.h"
#include "engine/movie/action_records.h"
#include "engine/movie/clip_actions.h"
#include "engine/movie/control_record.h"
#include "engine/movie/script_bin.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {
namespace {

using namespace plotvane::testing;

// A small chart with the animation plug-in and layout given, links and tooltips left out (they
// may use any action), compiled with the installation data.
std::string CompileChart(const char16_t* plugin, const char16_t* layout) {
    quenvar::EngineSession session(Wide(QV_BIN_DIR "/").c_str(), 0);
    ChartDocument document(&session);
    document.Reset();
    document.SetFrameSrc(u"standard.cml");
    document.SetPluginSrc(plugin);
    if (layout != nullptr) {
        // EXPECT rather than ASSERT, here and below: ASSERT returns without a value, which a
        // function returning a string cannot do.
        EXPECT_TRUE(document.ReadLayoutSettings(layout));
    }
    document.SetLegend(u"right");
    document.SetLabels(u"A,B,C");
    document.AddSeries(u"10,40,25");
    document.AddSeries(u"30,20,35");
    // The bound matches the two AddSeries calls above; a third series needs it raised.
    for (std::uint16_t series = 0; series < 2; ++series) {
        document.SetSeriesShowFlags(series, kShowElement | kShowValueLabel);
    }
    document.SetFeatureFlags(kFeatureAll & ~kFeatureSound);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    document.GetMovieSize(width, height);
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    document.PrepareMovie();
    const char16_t* markup = document.BuildMovieMarkup(0);
    EXPECT_NE(markup, nullptr);
    // EXPECT_NE lets the function run on, so this return keeps a null pointer from the compiler.
    // The empty string makes the caller's ASSERT_FALSE stop the test.
    if (markup == nullptr) return {};
    EXPECT_EQ(session.CompileMarkup(markup, nullptr), 1);
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (session.ProduceOutput(0, &bytes, &size) != 1) return {};
    // The explicit size keeps zero bytes in the movie from ending the string early, and the string
    // owns its bytes after the local session is gone.
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The opcodes of every frame and clip-event script of the movie that the interpreter does not run.
std::set<int> ForeignActions(const quenvar::MovieDictionary& dictionary) {
    // A set names an opcode once, however many scripts use it.
    std::set<int> foreign;
    const auto walk = [&](const quenvar::ScriptBin& script) {
        quenvar::ActionRecordWalker walker(script.OwnCode());
        quenvar::ActionRecord record;
        while (walker.Next(record)) {
            if (!IsSupportedAction(record.opcode)) foreign.insert(record.opcode);
        }
    };
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const quenvar::Bin* bin = dictionary.EntryAt(i)->bin;
        if (bin == nullptr) continue;
        if (bin->Kind() == quenvar::BinKind::kScript) {
            walk(static_cast<const quenvar::ScriptBin&>(*bin));
        } else if (bin->Kind() == quenvar::BinKind::kMovieClip) {
            // Clip-event scripts hang on the placement records inside a clip, so they are reached
            // through its records rather than as dictionary entries.
            for (const quenvar::ControlRecord& record :
                 static_cast<const quenvar::MovieClipBin&>(*bin).Records()) {
                if (!record.clipActions) continue;
                for (const quenvar::ClipActionEntry& entry : record.clipActions->entries) {
                    if (entry.script) walk(*entry.script);
                }
            }
        }
    }
    return foreign;
}

// The animation plug-ins and the layouts' start animation stay within what the preview runs:
// no foreign action in any script, and playing to the settled frame ends no block early.
TEST(ChartActions, PluginsAndLayoutAnimationsUseOnlyThePreviewActions) {
    for (const char16_t* plugin : {u"none.cml", u"grow.cml", u"fade.cml"}) {
        // The cast gives the list one element type; a bare nullptr beside the string literals
        // would not compile.
        for (const char16_t* layout :
             {static_cast<const char16_t*>(nullptr), u"plain.mml", u"presentation.mml"}) {
            const std::string name =
                quenvar::tools::Narrow(plugin) + " in " +
                (layout != nullptr ? quenvar::tools::Narrow(layout) : "no layout");
            const std::string swf = CompileChart(plugin, layout);
            ASSERT_FALSE(swf.empty()) << name;
            std::string error;
            const auto playable = LoadPlayableMovie(
                {reinterpret_cast<const std::uint8_t*>(swf.data()), swf.size()}, error);
            ASSERT_NE(playable, nullptr) << name << ": " << error;
            // Comparing with an empty set, rather than testing for emptiness, makes a failure
            // print the opcodes found.
            EXPECT_EQ(ForeignActions(playable->dictionary), std::set<int>()) << name;
            SettleLastFrame(*playable);
            EXPECT_EQ(playable->scripts.Refusals(), 0u) << name;
        }
    }
}

}  // namespace
}  // namespace plotvane
