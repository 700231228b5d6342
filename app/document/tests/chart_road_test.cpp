// Projects through the whole road: the shipped projects and the catalogue's every element,
// frame and plug-in compiled into movies that the independent parser and player read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/document/chart_registry.h"
#include "app/document/tests/installation_fixture.h"
#include "engine/core/movie_dictionary.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace swf = quenvar::swf_tools;

class ChartRoad : public InstallationTest {
protected:
    // pvpc's exit status; its messages in `errors`.
    int Pvpc(const std::string& arguments, std::string* errors = nullptr) {
        const std::string log = (dir_ / "stderr.txt").string();
        const int status = std::system((Bin("pvpc") + " " + arguments + " 2>" + log).c_str());
        if (errors != nullptr) *errors = ReadFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Dump(const std::string& movie) {
        int status = -1;
        const std::string dump = swf::RunCommand(swf::DumpCommand() + " " + movie, &status);
        EXPECT_EQ(status, 0) << movie;
        return dump;
    }
};

int CountMatches(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    return static_cast<int>(std::distance(
        std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
}

TEST_F(ChartRoad, ShippedProjectsBecomeMovies) {
    struct Case {
        const char* project;
        int elements;  // rows x series, twice with value labels
        const char* frameSize;
    };
    const Case cases[] = {
        {"New.np", 6, "\"xMax\":16000,\"yMin\":0,\"yMax\":12000"},
        {"Sample.np", 30, "\"xMax\":16000,\"yMin\":0,\"yMax\":12000"},
        {"chart/template/columns.pvp", 6, "\"xMax\":16000,\"yMin\":0,\"yMax\":12000"},
        {"chart/template/pie.pvp", 6, "\"xMax\":16000,\"yMin\":0,\"yMax\":12000"},
        {"chart/template/lines.pvp", 6, "\"xMax\":16000,\"yMin\":0,\"yMax\":12000"},
    };
    for (const Case& c : cases) {
        const std::string movie = (dir_ / "out.swf").string();
        std::string errors;
        ASSERT_EQ(Pvpc("-o " + movie + " " + Bin(c.project), &errors), 0) << c.project << errors;
        EXPECT_EQ(errors.find("[e]"), std::string::npos) << c.project << errors;
        if (!swf::DumpAvailable()) continue;
        const std::string dump = Dump(movie);
        EXPECT_NE(dump.find(c.frameSize), std::string::npos) << c.project;
        EXPECT_EQ(CountMatches(dump, "\"name\":\"i[0-9]+\""), c.elements) << c.project;
    }
}

TEST_F(ChartRoad, ChartFittedIntoASmallerMovie) {
    const std::string movie = (dir_ / "fit.swf").string();
    ASSERT_EQ(Pvpc("--size 400,400 -o " + movie + " " + Bin("chart/template/columns.pvp")), 0);
    if (!swf::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string dump = Dump(movie);
    EXPECT_NE(dump.find("\"xMax\":8000,\"yMin\":0,\"yMax\":8000"), std::string::npos);
    // The chart clip at 0, 50 pixels, scaled to 400 x 300.
    EXPECT_TRUE(std::regex_search(
        dump,
        std::regex("\"scaleX\":\\{\"epsilons\":32768\\},\"scaleY\":\\{\"epsilons\":32768\\}"
                   ",\"rotateSkew0\":\\{\"epsilons\":0\\},\"rotateSkew1\":\\{\"epsilons\":0\\}"
                   ",\"translateX\":0,\"translateY\":1000")))
        << dump.substr(0, 2000);
}

TEST_F(ChartRoad, PlayerShowsTheChart) {
    if (!swf::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::string movie = (dir_ / "play.swf").string();
    const std::string picture = (dir_ / "play.png").string();
    ASSERT_EQ(Pvpc("--features 0 -o " + movie + " " + Bin("chart/template/columns.pvp")), 0);
    int status = -1;
    swf::RunPlayer(movie + " " + picture + " --ms 1500", &status);
    ASSERT_EQ(status, 0);
    // More than one colour on the stage: the chart was drawn.
    const std::string colours = swf::RunCommand("identify -format %k " + picture, &status);
    EXPECT_GT(std::atoi(colours.c_str()), 3) << colours;
}

TEST_F(ChartRoad, EveryElementFrameAndPluginCompiles) {
    UseInstallation();
    const RegistryList& elements = registry_->List(kElementKind);
    ASSERT_GE(elements.size(), 7u);
    int compiles = 0;
    for (std::size_t element = 0; element < elements.size(); ++element) {
        for (const char16_t* frame : {u"standard.cml", u"light.cml"}) {
            for (const char16_t* plugin : {u"none.cml", u"grow.cml", u"fade.cml"}) {
                ChartDocument& d = *document_;
                d.Reset();
                d.SelectPalette(1);
                d.SetLabels(u"A,B,C");
                d.AddSeries(u"10,-5,30");
                d.AddSeries(u"7,8,9");
                d.SetSeriesTitle(0, u"One");
                d.SetSeriesElementAt(0, element, false);
                d.SetSeriesElementAt(1, element, false);
                d.SetFrameSrc(frame);
                d.SetPluginSrc(plugin);
                d.PrepareMovie();
                const char16_t* markup = d.BuildMovieMarkup(0);
                ASSERT_NE(markup, nullptr);
                EXPECT_EQ(session_->CompileMarkup(markup, nullptr), 1);
                const std::uint8_t* bytes = nullptr;
                std::uint32_t size = 0;
                EXPECT_EQ(session_->ProduceOutput(0, &bytes, &size), 1);
                for (const quenvar::MessageRecord& message :
                     session_->GetCompileState().Messages()) {
                    EXPECT_NE(message.kind, quenvar::kMessageError)
                        << Utf8(elements[element]->file) << " " << Utf8(frame) << " "
                        << Utf8(plugin) << ": " << Utf8(message.text);
                }
                ++compiles;
            }
        }
    }
    EXPECT_EQ(compiles, static_cast<int>(elements.size()) * 6);
}

TEST_F(ChartRoad, ShippedCatalogue) {
    const std::unique_ptr<ChartRegistry> registry = ChartRegistry::Load(Wide(Bin("")));
    std::map<std::string, std::set<std::string>> byCategory;
    std::set<std::string> metatypes;
    for (int kind = 0; kind < 3; ++kind) {
        int id = 1;
        std::string lastFile;
        for (const auto& entry : registry->List(kind)) {
            EXPECT_EQ(entry->id, id++);  // ids from 1 per folder, in name order
            EXPECT_LE(lastFile, Utf8(entry->file));
            lastFile = Utf8(entry->file);
            if (kind == kElementKind) {
                byCategory[Utf8(entry->category.value_or(u""))].insert(
                    Utf8(entry->metatype.value_or(u"")));
                metatypes.insert(Utf8(entry->metatype.value_or(u"")));
            }
        }
    }
    for (const auto& [category, words] : byCategory) {
        if (category == "pie") {
            EXPECT_EQ(words, std::set<std::string>{"pie"});
        } else {
            EXPECT_EQ(words, (std::set<std::string>{"cluster", "stacked", "stacked%"})) << category;
        }
    }
    std::map<std::string, std::set<std::string>> frames;
    for (const auto& entry : registry->List(kFrameKind)) {
        frames[Utf8(entry->file)].insert(Utf8(entry->metatype.value_or(u"")));
    }
    for (const auto& [file, words] : frames) EXPECT_EQ(words, metatypes) << file;
    std::set<std::string> plugins;
    for (const auto& entry : registry->List(kPluginKind)) plugins.insert(Utf8(entry->file));
    EXPECT_EQ(plugins, (std::set<std::string>{"fade.cml", "grow.cml", "none.cml"}));
}

// A 0.1 s, 8 kHz, mono, 16-bit WAV file of silence.
void WriteSilentWav(const std::filesystem::path& path) {
    const std::uint32_t samples = 800;
    std::string wav = "RIFF";
    const auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    wav.append(samples * 2, '\0');
    std::ofstream(path, std::ios::binary) << wav;
}

TEST_F(ChartRoad, SoundBlockStreamsTheProjectSound) {
    UseInstallation();
    WriteSilentWav(dir_ / "tune.wav");
    session_->SetDocumentPath(Wide((dir_ / "chart.pvp").string()).c_str());
    ASSERT_TRUE(document_->LoadProjectFile(Wide(Bin("chart/template/columns.pvp")).c_str()));
    document_->SetAudioFile(u"tune.wav");
    document_->PrepareMovie();
    const char16_t* markup = document_->BuildMovieMarkup(0);
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(session_->CompileMarkup(markup, nullptr), 1);
    for (const quenvar::MessageRecord& message : session_->GetCompileState().Messages()) {
        EXPECT_NE(message.kind, quenvar::kMessageError) << Utf8(message.text);
    }
    int sounds = 0;
    const quenvar::MovieDictionary& dictionary = session_->Dictionary();
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const quenvar::Bin* bin = dictionary.EntryAt(i)->bin;
        if (bin != nullptr && bin->Kind() == quenvar::BinKind::kAudio) ++sounds;
    }
    EXPECT_EQ(sounds, 1);
    // A sound file that cannot be found stops the generation.
    document_->SetAudioFile(u"http://./tune.mp3");
    document_->PrepareMovie();
    EXPECT_EQ(document_->BuildMovieMarkup(0), nullptr);
}

using ChartPlacement = ChartRoad;

// Long and uneven category names under columns of uneven values.
const char16_t* const kCategories[] = {u"North America", u"Western Europe",
                                       u"Asia Pacific",  u"Latin America and Caribbean",
                                       u"Middle East",   u"Africa"};

std::string LongNamesProject(int angle, const char* legend) {
    std::string project =
        "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
        "frame=\"base,background,grid,axis,\" legend=\"" +
        std::string(legend) + "\" bounds=\"800,600\" horizontalAngle=\"" + std::to_string(angle) +
        "\" verticalAngle=\"0\" fontSize=\"20\" fontStyle=\"0\" indepColumn=\"_labels\" "
        "width=\"800\" height=\"600\" orientation=\"h\" metatype=\"cluster\">\n<dataset>\n"
        "<_labels,s0,s1,s2>\n";
    const char* values[] = {"13.7,21.2,8.1", "31.4,24.9,17.3", "19.8,36.6,27.5",
                            "7.2,12.4,5.9",  "22.3,9.8,14.6",  "4.6,7.1,3.3"};
    for (std::size_t row = 0; row < std::size(kCategories); ++row) {
        project += Utf8(kCategories[row]) + "," + values[row] + "\n";
    }
    project += "</dataset>\n<series>\n";
    for (const char* column : {"s0", "s1", "s2"}) {
        project += "<singleseries valueTitle=\"Series " + std::string(column) +
                   "\" elementSrc=\"bar.cml\" element=\"element,\" valueColumn=\"" + column +
                   "\" detach=\"0\" />\n";
    }
    return project + "</series>\n</chart>\n";
}

bool Overlap(const std::array<double, 4>& one, const std::array<double, 4>& other) {
    return one[0] < other[2] - 0.5 && other[0] < one[2] - 0.5 && one[1] < other[3] - 0.5 &&
           other[1] < one[3] - 0.5;
}

TEST_F(ChartPlacement, CategoryLabelsEndAtTheirTicksClearOfTheLegend) {
    UseInstallation();
    for (const int angle : {0, 45, 90}) {
        for (const char* legend : {"bottom", "right"}) {
            const std::string what = std::to_string(angle) + " " + legend;
            ASSERT_TRUE(document_->LoadProjectText(LongNamesProject(angle, legend).c_str()));
            const std::vector<Placed> placed = Compile();
            const double left = Number(u"__chart.frame.left");
            const double bottom = Number(u"__chart.frame.bottom");
            const double size = Number(u"__chart.indep.size");
            const double font = Number(u"__chart.frame.fontsize");
            const std::array<double, 4> legendBox{
                Number(u"__chart.legend.left"), Number(u"__chart.legend.top"),
                Number(u"__chart.legend.right"), Number(u"__chart.legend.bottom")};
            int labels = 0;
            for (const Placed& p : placed) {
                if (p.character->Kind() != quenvar::BinKind::kText) continue;
                const auto name = std::ranges::find_if(kCategories, [&](const char16_t* c) {
                    std::u16string bare(c);
                    std::erase(bare, u' ');
                    return bare == p.Text();
                });
                if (name == std::end(kCategories)) continue;
                ++labels;
                const double tick = left + (static_cast<double>(name - kCategories) + 0.5) * size;
                const std::array<double, 4> box = p.Box();
                const double middle = (p.bounds.ymin + p.bounds.ymax) / 2.0;
                // Upright labels stand centred under their tick, turned ones end at it.
                const auto [x, y] = angle == 0 ? p.At((p.bounds.xmin + p.bounds.xmax) / 2.0, middle)
                                               : p.At(p.bounds.xmax, middle);
                EXPECT_NEAR(x, tick, 3.0) << what << " " << Utf8(*name);
                EXPECT_GE(box[1], bottom) << what << " " << Utf8(*name);
                if (angle != 0) {
                    EXPECT_LT(y - bottom, font) << what << " " << Utf8(*name);
                }
                EXPECT_FALSE(Overlap(box, legendBox)) << what << " " << Utf8(*name);
                EXPECT_GE(box[0], 0.0) << what << " " << Utf8(*name);
                EXPECT_LE(box[3], 600.0) << what << " " << Utf8(*name);
            }
            EXPECT_EQ(labels, static_cast<int>(std::size(kCategories))) << what;
        }
    }
}

TEST_F(ChartPlacement, ShippedLayoutsKeepTheSameMarginBelowAsBesideTheChart) {
    UseInstallation();
    for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
        for (const auto& [width, height] :
             {std::pair{200, 150}, {640, 480}, {1600, 1200}, {517, 389}, {700, 650}, {1280, 800}}) {
            const std::string what =
                Utf8(layout) + " " + std::to_string(width) + "x" + std::to_string(height);
            ASSERT_TRUE(
                document_->LoadProjectFile(Wide(Bin("chart/template/columns.pvp")).c_str()));
            document_->SetLayout(u"", 0, 0, 0);
            ASSERT_TRUE(document_->ReadLayoutSettings(layout));
            document_->SetChartWidth(static_cast<std::uint32_t>(width));
            document_->SetChartHeight(static_cast<std::uint32_t>(height));
            std::uint32_t movieWidth = 0, movieHeight = 0;
            document_->GetMovieSize(movieWidth, movieHeight);
            document_->SetMediaWidth(movieWidth);
            document_->SetMediaHeight(movieHeight);
            document_->SetFeatureFlags(0);
            const std::vector<Placed> placed = Compile();
            // The chart's base: the last shape as large as the chart.
            const int chartWidth = width, chartHeight = height;
            const auto base =
                std::ranges::find_if(placed.rbegin(), placed.rend(), [&](const Placed& p) {
                    return p.character->Kind() == quenvar::BinKind::kShape && p.bounds.xmin == 0 &&
                           p.bounds.ymin == 0 && p.bounds.xmax == chartWidth * 20 &&
                           p.bounds.ymax == chartHeight * 20;
                });
            ASSERT_NE(base, placed.rend()) << what;
            const std::array<double, 4> chart = base->Box();
            // An odd movie side centres the layout half a pixel left of (or above) the middle.
            const double left = chart[0], right = movieWidth - chart[2];
            EXPECT_GE(left, 6.0) << what;
            EXPECT_NEAR(left, right, 1.2) << what;
            EXPECT_NEAR(movieHeight - chart[3], (left + right) / 2.0, 1.0) << what;
            EXPECT_GE(chart[1], 0.0) << what;
            for (const Placed& p : placed) {
                if (p.character->Kind() != quenvar::BinKind::kText) continue;
                const std::array<double, 4> box = p.Box();
                EXPECT_GE(box[0], 6.0) << what << " " << Utf8(p.Text());
                EXPECT_GE(box[1], 6.0) << what << " " << Utf8(p.Text());
                EXPECT_LE(box[2], movieWidth - 6.0) << what << " " << Utf8(p.Text());
                EXPECT_LE(box[3], movieHeight - 6.0) << what << " " << Utf8(p.Text());
            }
        }
    }
}

}  // namespace
}  // namespace plotvane
