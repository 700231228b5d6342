// Projects through the whole road: the shipped projects and the catalogue's every element,
// frame and plug-in compiled into movies that the independent parser and player read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "app/document/chart_registry.h"
#include "app/document/tests/drawn_text.h"
#include "app/document/tests/layout_fixture.h"
#include "engine/core/movie_dictionary.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace swf = quenvar::swf_tools;

// Two ways lead a project to a movie here. Pvpc runs the command-line compiler on files under
// dir_, and Dump or the player then reads the movie; the other tests fill or load document_,
// compile it through session_ in this process, and check the messages or the placed texts and
// shapes. Both ways use members of LayoutTest, so a test sets up the installation, then the
// document, then compiles, and only after that asks for boxes and numbers. The aliases and
// subclasses further down reuse this fixture for label, legend and title placement.
class ChartRoad : public LayoutTest {
protected:
    // pvpc's exit status; its messages in `errors`.
    int Pvpc(const std::string& arguments, std::string* errors = nullptr) {
        // One log serves all calls of a test; the shell's redirection truncates it, so `errors`
        // holds the messages of this run alone.
        const std::string log = (dir_ / "stderr.txt").string();
        const int status = std::system((Bin("pvpc") + " " + arguments + " 2>" + log).c_str());
        if (errors != nullptr) *errors = ReadFile(log);
        // std::system returns a wait status, not an exit code, so it has to be unpacked. Exit
        // codes run from 0 to 255, so the -1 of an abnormal end can't be mistaken for one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A failing dump is recorded without ending the test, and the caller searches whatever text
    // came back. Callers check DumpAvailable() first.
    std::string Dump(const std::string& movie) {
        int status = -1;
        const std::string dump = swf::RunCommand(swf::DumpCommand() + " " + movie, &status);
        EXPECT_EQ(status, 0) << movie;
        return dump;
    }
};

int CountMatches(const std::string& text, const std::string& pattern) {
    // The iterators keep a pointer to the regex, so it must be a named object that outlives them,
    // not a temporary. Matches are counted without overlap.
    const std::regex expression(pattern);
    return static_cast<int>(std::distance(
        std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
}

// Compiles each project with the real command, then compares the frame rectangle and the number of
// named elements in the dump.
TEST_F(ChartRoad, ShippedProjectsBecomeMovies) {
    struct Case {
        const char* project;
        int elements;  // rows x series, twice with value labels
        const char* frameSize;
    };
    // Frame sizes are in twips, 20 to a pixel: 16000 by 12000 is a movie of 800 x 600 pixels. The
    // strings must keep the dump's own field order and spacing, as they are searched for
    // literally.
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
        // The exit status is not taken as the whole answer: a run that ends with 0 must not have
        // printed an error mark either.
        EXPECT_EQ(errors.find("[e]"), std::string::npos) << c.project << errors;
        // Without the dump tool the loop goes on instead of skipping the test, so the remaining
        // projects are still compiled.
        if (!swf::DumpAvailable()) continue;
        const std::string dump = Dump(movie);
        EXPECT_NE(dump.find(c.frameSize), std::string::npos) << c.project;
        // The pattern takes in the closing quote, so only names that are "i" and digits to their
        // end are counted.
        EXPECT_EQ(CountMatches(dump, "\"name\":\"i[0-9]+\""), c.elements) << c.project;
    }
}

// An 800 x 600 chart goes into 400 x 400 pixels. The smaller of 400/800 and 400/600 is 0.5, which
// gives a chart of 400 x 300 and leaves 100 pixels of height, half of them above it.
TEST_F(ChartRoad, ChartFittedIntoASmallerMovie) {
    const std::string movie = (dir_ / "fit.swf").string();
    // Stands before the skip, so that --size is exercised even where no dump tool is installed.
    ASSERT_EQ(Pvpc("--size 400,400 -o " + movie + " " + Bin("chart/template/columns.pvp")), 0);
    if (!swf::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string dump = Dump(movie);
    // 400 pixels are 8000 twips. In the matrix below, a scale of 0.5 reads 32768 because it is
    // counted in 65536ths, and the 50 pixels above the chart read 1000 twips.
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
    // The player is given 1.5 seconds of the movie before the picture is judged.
    swf::RunPlayer(movie + " " + picture + " --ms 1500", &status);
    ASSERT_EQ(status, 0);
    // More than one colour on the stage: the chart was drawn.
    const std::string colours = swf::RunCommand("identify -format %k " + picture, &status);
    // identify prints the number of distinct colours. atoi gives 0 for text that doesn't start
    // with a number, so a failed identify fails the test instead of passing it.
    EXPECT_GT(std::atoi(colours.c_str()), 3) << colours;
}

// Builds one small chart for every combination of element, frame and plug-in, in one document that
// is reset each time, and runs it as far as the output bytes.
TEST_F(ChartRoad, EveryElementFrameAndPluginCompiles) {
    UseInstallation();
    const RegistryList& elements = registry_->List(kElementKind);
    // An empty or short catalogue would let the loops below pass without compiling anything.
    ASSERT_GE(elements.size(), 7u);
    int compiles = 0;
    for (std::size_t element = 0; element < elements.size(); ++element) {
        for (const char16_t* frame : {u"standard.cml", u"light.cml"}) {
            for (const char16_t* plugin : {u"none.cml", u"grow.cml", u"fade.cml"}) {
                ChartDocument& d = *document_;
                // The document is shared by all combinations, so each starts from a reset;
                // otherwise the series added in the last round would still be there.
                d.Reset();
                d.SelectPalette(1);
                d.SetLabels(u"A,B,C");
                // The negative value makes every element draw below the zero line as well. Each
                // series has three values for the three labels.
                d.AddSeries(u"10,-5,30");
                d.AddSeries(u"7,8,9");
                // Only the first series gets a title, so each compile covers a titled and an
                // untitled series.
                d.SetSeriesTitle(0, u"One");
                d.SetSeriesElementAt(0, element, false);
                d.SetSeriesElementAt(1, element, false);
                d.SetFrameSrc(frame);
                d.SetPluginSrc(plugin);
                d.PrepareMovie();
                const char16_t* markup = d.BuildMovieMarkup(0);
                // Null is how a failed generation shows. The fatal check keeps a null markup from
                // reaching CompileMarkup.
                ASSERT_NE(markup, nullptr);
                EXPECT_EQ(session_->CompileMarkup(markup, nullptr), 1);
                const std::uint8_t* bytes = nullptr;
                std::uint32_t size = 0;
                // Only the return value is checked; the bytes and their size are not looked at
                // here.
                EXPECT_EQ(session_->ProduceOutput(0, &bytes, &size), 1);
                // Messages of other kinds are let through here; the test of sizes and fonts below
                // accepts no message at all.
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
    // Two frames times three plug-ins make six compiles for each element, so seven elements need
    // 42.
    EXPECT_EQ(compiles, static_cast<int>(elements.size()) * 6);
}

// Every shipped chart type compiles without a warning at the extremes of the chart's size (the
// size dialog's 1 to 1024 a side) and of its font, with one row, some and many.
TEST_F(ChartRoad, ShippedChartTypesCompileWithoutWarningsAtEverySizeAndFont) {
    UseInstallation();
    const RegistryList& elements = registry_->List(kElementKind);
    ASSERT_GE(elements.size(), 7u);
    // The flat and the narrow extremes come as well as the square ones, since 1 x 1 alone would
    // not show a layout that divides up one side only.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1, 1}, {200, 150}, {1024, 1}, {1, 1024}, {1024, 1024}};
    for (std::size_t element = 0; element < elements.size(); ++element) {
        // Three row counts, five sizes and three fonts make 45 compiles for each element.
        for (const int rows : {1, 11, 40}) {
            for (const auto& [width, height] : sizes) {
                for (const std::uint16_t font : {6, 48, 72}) {
                    ChartDocument& d = *document_;
                    d.Reset();
                    // Three series: a pie draws them as rings, each the narrower.
                    std::u16string labels, values[3];
                    for (int row = 0; row < rows; ++row) {
                        // The comma goes before every entry but the first, so the list has exactly
                        // as many fields as there are rows.
                        labels += (row != 0 ? u"," : u"") + Wide("Region " + std::to_string(row));
                        for (int series = 0; series < 3; ++series) {
                            // The remainder plus one keeps every value between 1 and 90, never
                            // zero or negative. Row 0 gives 51, 71 and 1 for the three series; the
                            // step of 37 makes neighbouring rows differ.
                            values[series] +=
                                (row != 0 ? u"," : u"") +
                                Wide(std::to_string((row * 37 + series * 20 + 50) % 90 + 1));
                        }
                    }
                    d.SetLabels(labels.c_str());
                    for (int series = 0; series < 3; ++series) {
                        d.AddSeries(values[series].c_str());
                        d.SetSeriesElementAt(static_cast<std::uint16_t>(series), element, false);
                    }
                    d.SetFontSize(font);
                    // The chart and the media get the same size, so that an extreme side applies
                    // to both.
                    d.SetChartWidth(width);
                    d.SetChartHeight(height);
                    d.SetMediaWidth(width);
                    d.SetMediaHeight(height);
                    Compile();
                    // Any message fails, whatever its kind. ADD_FAILURE doesn't end the test, so
                    // one run lists every combination that complains.
                    for (const quenvar::MessageRecord& message :
                         session_->GetCompileState().Messages()) {
                        ADD_FAILURE() << Utf8(elements[element]->file) << " "
                                      << Utf8(elements[element]->metatype.value_or(u"")) << ", "
                                      << rows << " rows, " << width << "x" << height << ", font "
                                      << font << ": " << Utf8(message.text);
                    }
                }
            }
        }
    }
}

// Checks the rules that tie the shipped folders together: ids follow the file names, each element
// category offers its full set of metatypes, and each frame covers all the metatypes the elements
// use.
TEST_F(ChartRoad, ShippedCatalogue) {
    // Loaded straight from the installed folder, independently of the fixture's registry_.
    const std::unique_ptr<ChartRegistry> registry = ChartRegistry::Load(Wide(Bin("")));
    std::map<std::string, std::set<std::string>> byCategory;
    std::set<std::string> metatypes;
    for (int kind = 0; kind < 3; ++kind) {
        int id = 1;
        std::string lastFile;
        for (const auto& entry : registry->List(kind)) {
            EXPECT_EQ(entry->id, id++);  // ids from 1 per folder, in name order
            // Equal names are allowed because one file may give several entries, one for each
            // metatype; the sets below are gathered from such entries.
            EXPECT_LE(lastFile, Utf8(entry->file));
            lastFile = Utf8(entry->file);
            if (kind == kElementKind) {
                // An entry without a category falls under the empty name, where it is held to the
                // same three metatypes as the other categories that are not pie.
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
    // Grouped by file: each frame must offer exactly the metatypes found among the elements, so
    // that whichever element is chosen, each frame has an entry for its metatype.
    std::map<std::string, std::set<std::string>> frames;
    for (const auto& entry : registry->List(kFrameKind)) {
        frames[Utf8(entry->file)].insert(Utf8(entry->metatype.value_or(u"")));
    }
    for (const auto& [file, words] : frames) EXPECT_EQ(words, metatypes) << file;
    std::set<std::string> plugins;
    for (const auto& entry : registry->List(kPluginKind)) plugins.insert(Utf8(entry->file));
    // The list is exact, so shipping another plug-in means adding its name here.
    EXPECT_EQ(plugins, (std::set<std::string>{"fade.cml", "grow.cml", "none.cml"}));
}

// A 0.1 s, 8 kHz, mono, 16-bit WAV file of silence.
void WriteSilentWav(const std::filesystem::path& path) {
    // 800 samples at 8,000 a second last 0.1 s and take 1,600 bytes at two bytes each.
    const std::uint32_t samples = 800;
    std::string wav = "RIFF";
    // RIFF numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order: 1600, which is 0x640, is written as 40 06 00 00.
    const auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // The RIFF size leaves out the first eight bytes of the file. The 36 are "WAVE" (4), the
    // format chunk with its header (24) and the data chunk's header (8), so the field holds 1636
    // in a file of 1644 bytes.
    u32(36 + samples * 2);
    // The blank after "fmt" belongs to the chunk's four-character name.
    wav += "WAVEfmt ";
    // The length of the format fields that follow, from the PCM tag to the bits per sample.
    u32(16);
    u16(1);  // PCM
    // One channel.
    u16(1);
    u32(8000);
    // Bytes per second: 8,000 samples of two bytes. It has to agree with the rate above and with
    // the block size and sample width below.
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    // Signed 16-bit samples are silent at zero.
    wav.append(samples * 2, '\0');
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // when the function returns. Binary mode keeps the bytes from being translated.
    std::ofstream(path, std::ios::binary) << wav;
}

TEST_F(ChartRoad, SoundBlockStreamsTheProjectSound) {
    UseInstallation();
    WriteSilentWav(dir_ / "tune.wav");
    // Gives the document a place in dir_, next to tune.wav, so that the bare file name set below
    // can be found. No chart.pvp is written; only its path matters.
    session_->SetDocumentPath(Wide((dir_ / "chart.pvp").string()).c_str());
    ASSERT_TRUE(document_->LoadProjectFile(Wide(Bin("chart/template/columns.pvp")).c_str()));
    document_->SetAudioFile(u"tune.wav");
    // PrepareMovie comes before every BuildMovieMarkup, and is repeated below once the sound has
    // changed.
    document_->PrepareMovie();
    const char16_t* markup = document_->BuildMovieMarkup(0);
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(session_->CompileMarkup(markup, nullptr), 1);
    for (const quenvar::MessageRecord& message : session_->GetCompileState().Messages()) {
        EXPECT_NE(message.kind, quenvar::kMessageError) << Utf8(message.text);
    }
    // Counts the audio entries of the compiled movie's dictionary: the one project sound must be
    // in it exactly once.
    int sounds = 0;
    const quenvar::MovieDictionary& dictionary = session_->Dictionary();
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const quenvar::Bin* bin = dictionary.EntryAt(i)->bin;
        // An entry may have no bin, so the pointer is tested before its kind is read.
        if (bin != nullptr && bin->Kind() == quenvar::BinKind::kAudio) ++sounds;
    }
    EXPECT_EQ(sounds, 1);
    // A sound file that cannot be found stops the generation.
    document_->SetAudioFile(u"http://./tune.mp3");
    document_->PrepareMovie();
    // With no markup there is nothing left to compile, so the failure must show here.
    EXPECT_EQ(document_->BuildMovieMarkup(0), nullptr);
}

using ChartPlacement = ChartRoad;

// Long and uneven category names under columns of uneven values.
const char16_t* const kCategories[] = {u"North America", u"Western Europe",
                                       u"Asia Pacific",  u"Latin America and Caribbean",
                                       u"Middle East",   u"Africa"};

// Writes the project as text: a dataset whose first line names the columns, one line for each
// category, then three series that refer to the columns by name. The fields are separated by
// commas, so no category name may contain one.
std::string LongNamesProject(int angle, const char* legend) {
    std::string project =
        "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
        "frame=\"base,background,grid,axis,\" legend=\"" +
        std::string(legend) + "\" bounds=\"800,600\" horizontalAngle=\"" + std::to_string(angle) +
        "\" verticalAngle=\"0\" fontSize=\"20\" fontStyle=\"0\" indepColumn=\"_labels\" "
        "width=\"800\" height=\"600\" orientation=\"h\" metatype=\"cluster\">\n<dataset>\n"
        "<_labels,s0,s1,s2>\n";
    // One entry for each of kCategories, in the same order; the loop below indexes both by row, so
    // a new category needs its values here.
    const char* values[] = {"13.7,21.2,8.1", "31.4,24.9,17.3", "19.8,36.6,27.5",
                            "7.2,12.4,5.9",  "22.3,9.8,14.6",  "4.6,7.1,3.3"};
    for (std::size_t row = 0; row < std::size(kCategories); ++row) {
        project += Utf8(kCategories[row]) + "," + values[row] + "\n";
    }
    project += "</dataset>\n<series>\n";
    // The column names must match the header line of the dataset.
    for (const char* column : {"s0", "s1", "s2"}) {
        project += "<singleseries valueTitle=\"Series " + std::string(column) +
                   "\" elementSrc=\"bar.cml\" element=\"element,\" valueColumn=\"" + column +
                   "\" detach=\"0\" />\n";
    }
    return project + "</series>\n</chart>\n";
}

// Boxes are left, top, right, bottom. They must share more than half a pixel both ways to count: a
// box ending at 10 does not overlap one that starts at 9.6, but does overlap one that starts at
// 9.4. Merely touching is allowed.
bool Overlap(const std::array<double, 4>& one, const std::array<double, 4>& other) {
    return one[0] < other[2] - 0.5 && other[0] < one[2] - 0.5 && one[1] < other[3] - 0.5 &&
           other[1] < one[3] - 0.5;
}

// The alias above gives these tests a suite name of their own on the same fixture. Each label is
// matched to its category by its text, then its anchor point is compared with the place where that
// category's tick must be.
TEST_F(ChartPlacement, CategoryLabelsEndAtTheirTicksClearOfTheLegend) {
    UseInstallation();
    for (const int angle : {0, 45, 90}) {
        for (const char* legend : {"bottom", "right"}) {
            const std::string what = std::to_string(angle) + " " + legend;
            ASSERT_TRUE(document_->LoadProjectText(LongNamesProject(angle, legend).c_str()));
            // The compile comes before the numbers are read, as they describe the layout it worked
            // out.
            const std::vector<Placed> placed = Compile();
            // The frame and legend numbers are compared directly with placed boxes, which holds
            // because the project's bounds and its chart are both 800 x 600, so chart and movie
            // share their coordinates.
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
                // A label shortened to its room shows the first words of its category.
                const std::u16string text = p.Text();
                const bool shortened = text.ends_with(u'\u2026');
                // Text() comes without blanks, so the names are stripped of theirs as well.
                // "NorthAm" with an ellipsis loses the ellipsis and then matches the start of
                // "NorthAmerica".
                const std::u16string_view start(text.data(), text.size() - (shortened ? 1 : 0));
                const auto name = std::ranges::find_if(kCategories, [&](const char16_t* c) {
                    std::u16string bare(c);
                    std::erase(bare, u' ');
                    return shortened ? bare.starts_with(start) : bare == text;
                });
                // Value labels and series titles match no category and are passed over. The count
                // after the loop catches a category label that was not recognised.
                if (name == std::end(kCategories)) continue;
                ++labels;
                // A tick stands in the middle of its category's slot. With the frame's left at 50
                // and slots of 100, the third category, index 2, has its tick at 50 + 2.5 x 100 =
                // 300.
                const double tick = left + (static_cast<double>(name - kCategories) + 0.5) * size;
                const std::array<double, 4> box = p.Box();
                // The bounds are in the text's own coordinates, before it is turned; At() carries
                // a point of them into the movie, so the right end is found at any angle.
                const double middle = (p.bounds.ymin + p.bounds.ymax) / 2.0;
                // Upright labels stand centred under their tick, turned ones end at it.
                const auto [x, y] = angle == 0 ? p.At((p.bounds.xmin + p.bounds.xmax) / 2.0, middle)
                                               : p.At(p.bounds.xmax, middle);
                EXPECT_NEAR(x, tick, 3.0) << what << " " << Utf8(*name);
                // The label's highest point must not rise into the plot.
                EXPECT_GE(box[1], bottom) << what << " " << Utf8(*name);
                if (angle != 0) {
                    // A turned label must also end close to the axis, less than one font size
                    // below it; otherwise a label far down but in the right column would pass.
                    EXPECT_LT(y - bottom, font) << what << " " << Utf8(*name);
                }
                EXPECT_FALSE(Overlap(box, legendBox)) << what << " " << Utf8(*name);
                EXPECT_GE(box[0], 0.0) << what << " " << Utf8(*name);
                // 600 is the chart height written by LongNamesProject.
                EXPECT_LE(box[3], 600.0) << what << " " << Utf8(*name);
            }
            // All six must be drawn at every angle and legend position; none may be left out for
            // lack of room.
            EXPECT_EQ(labels, static_cast<int>(std::size(kCategories))) << what;
        }
    }
}

// Real texts: region names of several words, one with a hyphen, a series name of 86
// characters, values with decimals.
const char* const kRegions[] = {"North-East Region 2025",
                                "Central Highlands District",
                                "South Coast",
                                "Western Plains Territory",
                                "Lakeside",
                                "Northern Uplands Area",
                                "Eastern Seaboard Zone",
                                "Capital District",
                                "Far North Remote Region",
                                "Southern Islands",
                                "River Valley Municipality",
                                "Metropolitan Core"};
// The four names go with the columns s0 to s3. ExpectReadable tells series names from regions by
// looking them up here, so no name may equal a region.
const char* const kSeriesNames[] = {
    "Revenue from long-running wholesale contracts with regional distributors and retailers",
    "Costs", "Net margin after tax", "Other"};

// One row of the kinds table. The orientation decides which axis gets the turned labels, and `pie`
// says that the legend names the rows instead of the series.
struct ChartKind {
    const char* name;
    const char* element;
    const char* orientation;
    const char* metatype;
    const char* frame;
    bool pie;
};

// The region of each row, with its row number past twelve rows.
std::string RegionName(int row, int rows) {
    // The 12 is the number of kRegions. In a project of 1,000 rows, row 13 becomes "Central
    // Highlands District 13".
    std::string name = kRegions[row % 12];
    // The number keeps repeated regions apart, as ExpectReadable looks up each source by its text.
    // It depends on the row count, not the row, so row 0 gets its number too.
    if (rows > 12) name += " " + std::to_string(row);
    return name;
}

// The category labels are turned by `angle`.
std::string LongTextsProject(const ChartKind& kind, const char* legend, int angle, int rows,
                             int width, int height) {
    const std::string turned = std::to_string(angle);
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    // The categories lie along the vertical axis for orientation "v", so the angle goes to
    // verticalAngle there and to horizontalAngle otherwise; the other axis stays at 0.
    const bool vertical = std::string(kind.orientation) == "v";
    std::string project =
        "<chart version=\"1\" frameSrc=\"" + std::string(kind.frame) +
        "\" pluginSrc=\"none.cml\" frame=\"base,background,grid,axis,\" legend=\"" + legend +
        "\" valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\",\" bounds=\"" + size +
        "\" horizontalAngle=\"" + (vertical ? "0" : turned) + "\" verticalAngle=\"" +
        (vertical ? turned : "0") +
        "\" fontSize=\"20\" fontStyle=\"0\" indepColumn=\"_labels\" width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" orientation=\"" +
        kind.orientation + "\" metatype=\"" + kind.metatype +
        "\">\n<dataset>\n<_labels,s0,s1,s2,s3>\n";
    const double values[] = {1234.56, 842.1, 612.75, 1500.2};
    for (int row = 0; row < rows; ++row) {
        project += RegionName(row, rows);
        for (int j = 0; j < 4; ++j) {
            // The factor takes five steps from 1 to 2.48. Row 1 of the first series has (7 + 0) %
            // 5 = 2, so 1234.56 x 1.74, written as 2148.134400: decimals enough to need
            // formatting.
            project += "," + std::to_string(values[j] * (1.0 + 0.37 * ((row * 7 + j * 3) % 5)));
        }
        project += "\n";
    }
    project += "</dataset>\n<series>\n";
    for (int j = 0; j < 4; ++j) {
        project += "<singleseries valueTitle=\"" + std::string(kSeriesNames[j]) +
                   "\" elementSrc=\"" + kind.element + "\" element=\"element,\" valueColumn=\"s" +
                   std::to_string(j) + "\" detach=\"0\" />\n";
    }
    return project + "</series>\n</chart>\n";
}

// The lines of a placed text as drawn, without their blanks.
std::vector<std::u16string> BareLines(const Placed& p) {
    std::vector<std::u16string> lines;
    for (const DrawnLine& line : DrawnLines(p)) {
        std::u16string bare = line.text;
        std::erase(bare, u' ');
        // A line of blanks only is dropped, so it neither counts as a line nor gets in the way of
        // the word check.
        if (!bare.empty()) lines.push_back(std::move(bare));
    }
    return lines;
}

// Whether the drawn lines are the source's words in order, each line ending where a word
// ends or after a hyphen; a label shortened to its room shows its first words and an ellipsis.
bool WholeWords(std::vector<std::u16string> lines, std::u16string_view source) {
    // Only the last line can carry the ellipsis. It is removed so that the rest compares with the
    // source like any other line.
    const bool shortened = !lines.empty() && lines.back().ends_with(u'\u2026');
    if (shortened) lines.back().pop_back();
    std::u16string bare;
    // The offsets in the blankless source where a line may end. "North-East Region 2025" gives 6,
    // 10, 16 and 20: after the hyphen and after each word.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == u' ') continue;
        bare += source[i];
        if (i + 1 == source.size() || source[i + 1] == u' ' || source[i] == u'-') {
            ends.push_back(bare.size());
        }
    }
    std::size_t at = 0;
    for (const std::u16string& line : lines) {
        // `at` grows only by text that has matched, so it never passes the end of `bare` and
        // compare can't throw. A line longer than what remains simply differs.
        if (bare.compare(at, line.size(), line) != 0) return false;
        at += line.size();
        // For the source above, lines of "North-East" and "Region2025" end at 10 and 20 and pass,
        // while "North-EastReg" ends at 13, inside a word. An ellipsis standing alone leaves `at`
        // at 0, which is no end either.
        if (std::ranges::find(ends, at) == ends.end()) return false;
    }
    // A full label must use up the whole source; a shortened one needs at least one whole piece of
    // it.
    return shortened ? at > 0 : at == bare.size();
}

// Allows one pixel of excess on each side: with an outer right edge of 800, a box may reach 801.
bool Inside(const std::array<double, 4>& inner, const std::array<double, 4>& outer) {
    return inner[0] >= outer[0] - 1.0 && inner[1] >= outer[1] - 1.0 && inner[2] <= outer[2] + 1.0 &&
           inner[3] <= outer[3] + 1.0;
}

// Holds the check that is the same for every kind of chart; the test loads a project and then
// calls it with that project's own rows and size.
class LongTexts : public ChartPlacement {
protected:
    // Compiles the loaded long-texts project of `rows` rows and checks what it draws. The
    // legend names the series, or for pie the regions.
    void ExpectReadable(const std::string& what, int rows, double width, double height, bool pie) {
        const std::vector<Placed> placed = Compile();
        // The chart's base, as large as the chart, places the chart in the movie.
        const auto base = std::ranges::find_if(placed, [&](const Placed& p) {
            // Found by its exact bounds, which are in twips: an 800 x 600 chart has a base from 0,
            // 0 to 16000, 12000.
            return p.character->Kind() == quenvar::BinKind::kShape && p.bounds.xmin == 0 &&
                   p.bounds.ymin == 0 && p.bounds.xmax == width * 20 &&
                   p.bounds.ymax == height * 20;
        });
        // A fatal failure here leaves only this method, so the test goes on with its next case.
        ASSERT_NE(base, placed.end()) << what;
        const std::array<double, 4> chart = base->Box();
        // The layout's numbers are pixels inside the chart. They become twips and go through the
        // base's own placement, which puts them in the same coordinates as Box(). Two corners are
        // enough for a base that is not turned.
        const auto inMovie = [&](const char16_t* left, const char16_t* top, const char16_t* right,
                                 const char16_t* bottom) {
            const auto [x0, y0] = base->At(Number(left) * 20, Number(top) * 20);
            const auto [x1, y1] = base->At(Number(right) * 20, Number(bottom) * 20);
            return std::array<double, 4>{x0, y0, x1, y1};
        };
        const std::array<double, 4> frame =
            inMovie(u"__chart.frame.left", u"__chart.frame.top", u"__chart.frame.right",
                    u"__chart.frame.bottom");
        const std::array<double, 4> legend =
            inMovie(u"__chart.legend.left", u"__chart.legend.top", u"__chart.legend.right",
                    u"__chart.legend.bottom");
        EXPECT_TRUE(Inside(legend, chart)) << what;
        EXPECT_FALSE(Overlap(legend, frame)) << what;
        // The sources by their text without blanks, as Placed::Text() gives it.
        std::map<std::u16string, std::u16string> sources;
        // The keys must differ from one another, or one region would hide another; RegionName sees
        // to that with its row numbers.
        for (int row = 0; row < rows; ++row)
            sources[Bare(RegionName(row, rows))] = Wide(RegionName(row, rows));
        for (const char* name : kSeriesNames) sources[Bare(name)] = Wide(name);

        std::vector<std::array<double, 4>> swatches, legendTexts;
        // Texts are kept as quads because labels at 45 degrees can have overlapping upright boxes
        // without touching each other.
        std::vector<Quad> texts;
        int outside = 0;
        std::string firstOutside;
        std::string broken;
        bool firstRegion = false;
        for (const Placed& p : placed) {
            const std::array<double, 4> box = p.Box();
            // Applies to everything placed, before the kinds are told apart. All strays are
            // counted, but only the first is described, to keep the message short.
            if (!Inside(box, chart) && outside++ == 0) {
                firstOutside = std::to_string(box[0]) + "," + std::to_string(box[1]) + " to " +
                               std::to_string(box[2]) + "," + std::to_string(box[3]);
            }
            if (p.character->Kind() == quenvar::BinKind::kShape) {
                const double w = box[2] - box[0], h = box[3] - box[1];
                // A swatch is known by its form: a shape inside the legend, narrower than 40
                // pixels and square to within one.
                if (Inside(box, legend) && w < 40.0 && std::fabs(w - h) < 1.0) {
                    swatches.push_back(box);
                }
                continue;
            }
            if (p.character->Kind() != quenvar::BinKind::kText) continue;
            texts.push_back(BoundsQuad(p));
            auto source = sources.find(p.Text());
            // A shortened label isn't a key itself, so the sources are searched for one that
            // starts with it. Where several do, the first in the map's order is taken.
            if (const std::u16string text = p.Text();
                source == sources.end() && text.ends_with(u'\u2026')) {
                // A label shortened to its room: the source it starts.
                source = std::ranges::find_if(sources, [&](const auto& entry) {
                    return entry.first.starts_with(text.substr(0, text.size() - 1));
                });
            }
            const std::vector<std::u16string> lines = BareLines(p);
            // What matches neither a region nor a series name is taken for a number, and a number
            // must not be wrapped.
            if (source == sources.end()) {  // a value label
                EXPECT_EQ(lines.size(), 1u) << what << " " << Utf8(p.Text());
                continue;
            }
            if (source->second == Wide(RegionName(0, rows))) firstRegion = true;
            // In a pie every recognised text must stand in the legend, as the regions are named
            // nowhere else; in the other kinds only the series names must.
            if (pie ||
                std::ranges::find(kSeriesNames, Utf8(source->second)) != std::end(kSeriesNames)) {
                EXPECT_TRUE(Inside(box, legend)) << what << " " << Utf8(source->second);
                legendTexts.push_back(box);
            }
            // Only the first text with a cut word is kept, as an example for the message.
            if (broken.empty() && !WholeWords(lines, source->second)) {
                broken = Utf8(source->second) + " in " + std::to_string(lines.size()) + " lines";
            }
        }
        EXPECT_EQ(outside, 0) << what << ", first " << firstOutside;
        EXPECT_EQ(broken, "") << what;
        // A small chart keeps half its width and height for the plot: its labels may be
        // shortened to their room or left out, the first too, and its legend leaves out the
        // entries it has no room for, all of them at the last. A small pie keeps six.
        EXPECT_TRUE(firstRegion || pie || width < 800) << what;
        if (pie && width < 800) {
            EXPECT_GE(legendTexts.size(), 6u) << what;
        } else if (width >= 800) {
            EXPECT_EQ(legendTexts.size(), pie ? 12u : std::size(kSeriesNames)) << what;
        }
        for (const std::array<double, 4>& text : legendTexts) {
            // Its swatch stands before it, level with its first line.
            EXPECT_TRUE(std::ranges::any_of(swatches, [&](const std::array<double, 4>& swatch) {
                // The swatch must end left of the text and span its top edge or start less than 12
                // pixels below it. For a text at 100, a swatch from 102 to 114 counts, one from
                // 115 to 127 does not.
                return swatch[2] <= text[0] + 1.0 && swatch[1] < text[1] + 12.0 &&
                       swatch[3] > text[1];
            })) << what;
        }
        int overlaps = 0;
        // Each pair is compared once, with half a pixel of tolerance.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                if (QuadsOverlap(texts[i], texts[j], 0.5)) ++overlaps;
            }
        }
        EXPECT_EQ(overlaps, 0) << what;
    }

    // Must strip the same blanks as Placed::Text(), or the lookup in `sources` would find nothing.
    static std::u16string Bare(const std::string& text) {
        std::u16string bare = Wide(text);
        std::erase(bare, u' ');
        return bare;
    }
};

// Long category and series names on every chart kind and both frames, with the legend at the
// right and at the bottom, the category labels at the three angles, twelve rows at three sizes
// and 1,000 rows at two: the chart keeps every text readable. No two texts lie on each other,
// everything drawn lies inside the chart (its base covers it all), the legend keeps off the
// plot with a swatch at every entry, the first category is labelled, and every drawn line
// holds whole words of its source (a word is never cut).
TEST_F(LongTexts, StayInsideTheChartWholeAndApart) {
    UseInstallation();
    const ChartKind kinds[] = {{"column", "bar.cml", "h", "cluster", "standard.cml", false},
                               {"hbar", "hbar.cml", "v", "stacked", "standard.cml", false},
                               {"line", "line.cml", "h", "cluster", "light.cml", false},
                               {"area", "area.cml", "h", "stacked", "light.cml", false},
                               {"3D column", "bar3d.cml", "h", "cluster", "standard.cml", false},
                               {"pie", "pie.cml", "h", "pie", "standard.cml", true},
                               {"doughnut", "doughnut.cml", "h", "pie", "light.cml", true}};
    const std::pair<int, int> sizes[] = {{800, 600}, {400, 300}, {1600, 1200}};
    // The five kinds with axes take 2 legends x 3 angles x 5 pairs of rows and size, 150 cases;
    // the two pies take 2 legends x 3 sizes, 12 cases.
    for (const ChartKind& kind : kinds) {
        for (const char* legend : {"right", "bottom"}) {
            for (const int angle : {0, 45, 90}) {
                for (const int rows : {12, 1000}) {
                    for (const auto& [width, height] : sizes) {
                        // A pie has no axes, and its legend names every row.
                        if (kind.pie && (angle != 0 || rows != 12)) continue;
                        if (rows > 12 && width > 800) continue;
                        // A sanitized build keeps only twelve rows at 800 x 600, which leaves 34
                        // of the 162 cases.
                        if (quenvar_tests::kSanitizedBuild && (width != 800 || rows > 12)) continue;
                        const std::string what = std::string(kind.name) + " " + legend + " " +
                                                 std::to_string(angle) + " " +
                                                 std::to_string(rows) + " " + std::to_string(width);
                        ASSERT_TRUE(document_->LoadProjectText(
                            LongTextsProject(kind, legend, angle, rows, width, height).c_str()))
                            << what;
                        ExpectReadable(what, rows, width, height, kind.pie);
                    }
                }
            }
        }
    }
}

// A 4:3 chart keeps the layout's own margins: the same below as beside it, in the middle of
// the movie, at the templates' size, smaller, larger and at an odd height.
TEST_F(ChartPlacement, ShippedLayoutsKeepTheSameMarginBelowAsBesideA4To3Chart) {
    UseInstallation();
    for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
        // All four are exactly 4:3, the last one too: 516 x 3 / 4 = 387.
        for (const auto& [width, height] :
             {std::pair{200, 150}, {640, 480}, {1600, 1200}, {516, 387}}) {
            const std::string what =
                Utf8(layout) + " " + std::to_string(width) + "x" + std::to_string(height);
            UseLayout(layout, width, height, u"My chart");
            const std::vector<Placed> placed = Compile();
            const std::array<double, 4> chart = ChartBox(placed);
            // An odd movie side centres the layout half a pixel left of (or above) the middle.
            const double left = chart[0], right = movieWidth_ - chart[2];
            EXPECT_GE(left, 6.0) << what;
            // Half a pixel to one side makes the two margins differ by a whole pixel, for example
            // 10 and 11, hence a tolerance just above 1.
            EXPECT_NEAR(left, right, 1.2) << what;
            // Compared with the mean of the side margins, where that half pixel cancels out.
            EXPECT_NEAR(movieHeight_ - chart[3], (left + right) / 2.0, 1.0) << what;
            EXPECT_GE(chart[1], 0.0) << what;
            for (const Placed& p : placed) {
                if (p.character->Kind() != quenvar::BinKind::kText) continue;
                const std::array<double, 4> box = p.Box();
                // Texts keep six pixels from every edge of the movie, the same least distance as
                // the chart's left side.
                EXPECT_GE(box[0], 6.0) << what << " " << Utf8(p.Text());
                EXPECT_GE(box[1], 6.0) << what << " " << Utf8(p.Text());
                EXPECT_LE(box[2], movieWidth_ - 6.0) << what << " " << Utf8(p.Text());
                EXPECT_LE(box[3], movieHeight_ - 6.0) << what << " " << Utf8(p.Text());
            }
        }
    }
}

// --- Long titles in the shipped layouts ------------------------------------------------------

// More than three lines at the layouts' sizes and widths.
const char16_t kVeryLongTitle[] =
    u"Annual report of freight volumes, passenger numbers and berth occupancy for every "
    u"harbour of the North-East Region 2025 and the Central Highlands District, with the "
    u"figures of the previous five years, the forecasts of the harbour authorities and the "
    u"notes of the regional planning office on the works that are to begin next spring";

// Adds the fade check, which takes the way of drawing a frame as a function, so that the same
// comparison runs on swfrender's pictures and on the player's.
class LayoutTitle : public ChartPlacement {
protected:
    void ExpectFadesLeaveTheTitleAlone(
        const char16_t* layout, int features,
        const std::function<void(const std::string&, const std::string&, int)>& play);
};

// A title wraps between words onto up to three lines, shrinks only past three, and every line
// stands above the chart and inside the movie, in both layouts at the templates' size and
// smaller and larger.
TEST_F(LayoutTitle, LongTitlesWrapAboveTheChart) {
    UseInstallation();
    for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
        for (const auto& [width, height] : {std::pair{800, 600}, {400, 300}, {1600, 1200}}) {
            std::uint32_t shortSize = 0;
            // The order matters: the short title comes first and sets the size the longer ones are
            // compared with.
            for (const char16_t* title : {kShortTitle, kTitle110, kVeryLongTitle}) {
                const std::string what = CaseName(layout, width, height, title);
                // Leaves the chart's box in chart_ and the placed title in title_, which is null
                // if no such text was drawn.
                CompileLayout(layout, width, height, title);
                const std::array<double, 4>& chart = chart_;
                const Placed* text = title_;
                ASSERT_NE(text, nullptr) << what;
                const std::vector<std::vector<std::u16string>> lines = DrawnWords(*text);
                EXPECT_GE(lines.size(), 1u) << what;
                EXPECT_LE(lines.size(), 3u) << what;
                std::vector<std::u16string> words;
                for (const auto& line : lines) words.insert(words.end(), line.begin(), line.end());
                // Compares whole words in order, so a word split over two lines shows up as two
                // and a dropped one as missing.
                EXPECT_EQ(words, Words(title)) << what << ": a word is broken";
                const std::array<double, 4> box = text->Box();
                EXPECT_LE(box[3], chart[1] + 0.5) << what << ": the chart covers the title";
                EXPECT_GE(box[0], 0.0) << what;
                EXPECT_GE(box[1], 0.0) << what;
                EXPECT_LE(box[2], movieWidth_) << what;
                EXPECT_LE(box[3], movieHeight_) << what;
                // The chart keeps its margin below.
                EXPECT_LT(chart[3], movieHeight_ - 5.0) << what;
                const std::uint32_t size = SizeOf(*text);
                // The titles are told apart by address, not by content; that works because the
                // loop runs over the same constants.
                if (title == kShortTitle) {
                    shortSize = size;
                    EXPECT_EQ(lines.size(), 1u) << what;
                } else if (title == kTitle110) {
                    // The middle title must wrap at the full size; only the longest may be set
                    // smaller.
                    EXPECT_EQ(size, shortSize) << what;
                    EXPECT_GE(lines.size(), 2u) << what;
                } else {
                    EXPECT_LT(size, shortSize) << what;
                    EXPECT_GE(lines.size(), 2u) << what;
                }
            }
        }
    }
}

// An empty title is no layout variable: nothing stands in its place, no reference text.
TEST_F(LayoutTitle, EmptyTitleDrawsNothing) {
    UseInstallation();
    for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
        UseLayout(layout, 800, 600, u"");
        for (const Placed& p : Compile()) {
            if (p.character->Kind() != quenvar::BinKind::kText) continue;
            // An unresolved reference would be drawn as its own name, so that name must not appear
            // in any text.
            EXPECT_EQ(p.Text().find(u"layout.title"), std::u16string::npos) << Utf8(layout);
        }
    }
}

// A picture's pixels inside a box (movie pixels), grey: convert's 8-bit PGM without its header.
std::vector<unsigned char> Crop(const std::string& picture, const std::array<int, 4>& box) {
    int status = -1;
    // The geometry is width x height + left + top, so a box of 10, 20, 110, 60 becomes
    // 100x40+10+20. With +repage the crop's offset is dropped, and a depth of 8 gives one byte for
    // each pixel.
    const std::string pgm =
        swf::RunCommand("convert " + picture + " -crop " + std::to_string(box[2] - box[0]) + "x" +
                            std::to_string(box[3] - box[1]) + "+" + std::to_string(box[0]) + "+" +
                            std::to_string(box[1]) + " +repage -colorspace gray -depth 8 pgm:-",
                        &status);
    EXPECT_EQ(status, 0) << picture;
    // "P5\nW H\n255\n" and the pixels.
    std::size_t at = 0;
    // Skips the magic, width, height and maximum, each ended by one blank or newline: in "P5\n100
    // 40\n255\n" the steps stop at 3, 7, 10 and 14. It must stop after four, as pixel bytes may
    // have the value of a blank too.
    for (int field = 0; field < 4 && at != std::string::npos; ++field) {
        at = pgm.find_first_of(" \n", at);
        if (at != std::string::npos) ++at;
    }
    // Output without a full header gives no pixels, which the caller treats as a failure.
    if (at == std::string::npos) return {};
    // Copying into unsigned bytes keeps the light greys between 128 and 255 instead of turning
    // them negative.
    return {pgm.begin() + static_cast<std::ptrdiff_t>(at), pgm.end()};
}

// The fade plug-in, and the page's own fade in the presentation layout, never let the chart
// cover the title: in every frame played to, the title's box shows the title as it ends, only
// more or less faded towards the white of the page. `play` draws the movie as it stands after
// so many milliseconds (-1: where it settles) into the picture.
void LayoutTitle::ExpectFadesLeaveTheTitleAlone(
    const char16_t* layout, int features,
    const std::function<void(const std::string&, const std::string&, int)>& play) {
    const std::string what = Utf8(layout) + " features " + std::to_string(features);
    UseLayout(layout, 800, 600, kTitle110, u"fade.cml");
    const std::vector<Placed> placed = Compile();
    const Placed* title = Title(placed, kTitle110);
    ASSERT_NE(title, nullptr) << what;
    const std::array<double, 4> edges = title->Box();
    // Casting cuts off the fraction, so the box is widened to hold the title's soft edges: 10.4 to
    // 99.6 becomes 9 to 101.
    const std::array<int, 4> box{static_cast<int>(edges[0]) - 1, static_cast<int>(edges[1]) - 1,
                                 static_cast<int>(edges[2]) + 2, static_cast<int>(edges[3]) + 2};
    const std::string project = (dir_ / "fade.pvp").string();
    const std::string movie = (dir_ / "fade.swf").string();
    const std::string picture = (dir_ / "fade.png").string();
    // The title's box comes from the compile in this process, the pictures from pvpc, so the same
    // document is handed over as a file.
    ASSERT_NE(document_->WriteProject(Wide(project).c_str()), nullptr);
    ASSERT_EQ(Pvpc("--features " + std::to_string(features) + " -o " + movie + " " + project), 0);
    // The settled picture comes first, as every later frame is measured against it.
    play(movie, picture, -1);
    const std::vector<unsigned char> settled = Crop(picture, box);
    ASSERT_FALSE(settled.empty()) << what;
    const auto darkest = std::ranges::min_element(settled);
    // Makes sure that the box shows dark lettering. It also keeps the divisor of alpha above 155,
    // so it can't be zero.
    ASSERT_LT(*darkest, 100) << what << ": no title";
    const std::size_t at = static_cast<std::size_t>(darkest - settled.begin());
    for (const int ms : {50, 300, 800, 1800}) {
        play(movie, picture, ms);
        const std::vector<unsigned char> frame = Crop(picture, box);
        // The frame is indexed with positions from the settled picture, so both must have the same
        // number of pixels.
        ASSERT_EQ(frame.size(), settled.size()) << what;
        // The page's alpha, from the title's darkest point.
        const double alpha = (255.0 - frame[at]) / (255.0 - settled[at]);
        int off = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // One alpha must explain every pixel. If the darkest point settles at 15 and now reads
            // 135, alpha is 0.5, and a pixel that settles at 55 must read 255 - 0.5 x 200 = 155,
            // give or take 8. A chart drawn over the title would not fit that.
            if (std::abs(frame[i] - (255.0 - alpha * (255.0 - settled[i]))) > 8.0) ++off;
        }
        EXPECT_EQ(off, 0) << what << " at " << ms << " ms, alpha " << alpha;
    }
}

TEST_F(LayoutTitle, FadesNeverShowTheChartOverTheTitle) {
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick";
    UseInstallation();
    // swfrender has an option for the settled state, so the -1 of the check maps to --last instead
    // of a time.
    const auto render = [&](const std::string& movie, const std::string& picture, int ms) {
        const std::string when = ms < 0 ? "--last" : "--ms " + std::to_string(ms);
        EXPECT_EQ(
            std::system((Bin("swfrender") + " " + movie + " " + picture + " " + when).c_str()), 0);
    };
    ExpectFadesLeaveTheTitleAlone(u"plain.settings", 1, render);
    ExpectFadesLeaveTheTitleAlone(u"presentation.settings", 1, render);
}

// The real player also plays the presentation page's own fade-in.
TEST_F(LayoutTitle, FadesPlayedNeverShowTheChartOverTheTitle) {
    if (!swf::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick";
    UseInstallation();
    ExpectFadesLeaveTheTitleAlone(
        u"presentation.settings", 3,
        [](const std::string& movie, const std::string& picture, int ms) {
            int status = -1;
            // The player is only given times, so the settled state is taken at 3,000 ms, well past
            // the last frame compared, at 1,800.
            swf::RunPlayer(movie + " " + picture + " --ms " + std::to_string(ms < 0 ? 3000 : ms),
                           &status);
            EXPECT_EQ(status, 0);
        });
}

// The vector PDF shows the title's lines as the movie sets them: its words above the chart, as
// pdftotext finds them, are the movie's lines.
TEST_F(LayoutTitle, VectorPdfShowsTheMoviesTitleLines) {
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "no pdftotext";
    UseInstallation();
    // The raw strings need their own delimiter because the patterns contain a closing parenthesis
    // followed by a quote, which would end a plain one.
    const std::regex page(R"re(<page width="([0-9.]+)")re");
    const std::regex word(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
        for (const char16_t* title : {kTitle110, kVeryLongTitle}) {
            const std::string what = Utf8(layout) + " " + Utf8(title).substr(0, 20);
            UseLayout(layout, 800, 600, title);
            const std::vector<Placed> placed = Compile();
            const std::array<double, 4> chart = ChartBox(placed);
            const Placed* text = Title(placed, title);
            ASSERT_NE(text, nullptr) << what;
            // The movie's lines as lists of UTF-8 words, the same form in which the PDF's words
            // are gathered below.
            std::vector<std::vector<std::string>> shown;
            for (const auto& line : DrawnWords(*text)) {
                shown.emplace_back();
                for (const std::u16string& w : line) shown.back().push_back(Utf8(w));
            }
            const std::string project = (dir_ / "title.pvp").string();
            const std::string pdf = (dir_ / "title.pdf").string();
            ASSERT_NE(document_->WriteProject(Wide(project).c_str()), nullptr);
            ASSERT_EQ(Pvpc("-o " + pdf + " " + project), 0) << what;
            int status = -1;
            const std::string boxes = swf::RunCommand("pdftotext -bbox " + pdf + " -", &status);
            ASSERT_EQ(status, 0) << what;
            std::smatch size;
            ASSERT_TRUE(std::regex_search(boxes, size, page)) << what;
            // Page units to movie pixels, from the two widths: a page 600 wide for a movie of 800
            // would give 1.333.
            const double scale = movieWidth_ / std::stod(size[1]);
            std::vector<std::vector<std::string>> written;
            double lineTop = -1.0;
            for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch& m = *it;
                // Keeps only words that end above the chart's top; the others are the chart's own
                // labels.
                if (std::stod(m[2]) * scale > chart[1] + 0.5) continue;
                const double top = std::stod(m[1]);
                // Words of one line share their top edge, so a change of more than half a page
                // unit starts a new line. The first word starts one in any case, as the list is
                // still empty.
                if (written.empty() || std::abs(top - lineTop) > 0.5) written.emplace_back();
                lineTop = top;
                written.back().push_back(m[3]);
            }
            // Compares words and line breaks together, so a title with the same words broken
            // elsewhere fails too.
            EXPECT_EQ(written, shown) << what;
        }
    }
}

}  // namespace
}  // namespace plotvane
