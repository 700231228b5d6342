// Listings of gallery movies: compiled by mmlc to text, compared with the expected listings,
// and held against what an independent parser and a real player make of the same markup as SWF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One item of a listed frame.
struct ListedItem {
    int id = 0;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    double multiply[4] = {1, 1, 1, 1};
    double add[4] = {0, 0, 0, 0};
    bool mask = false;
};

// The items of the listing's last frame.
std::vector<ListedItem> LastFrameItems(const std::string& listing) {
    std::vector<ListedItem> items;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("= Frame ", 0) == 0) {
            items.clear();
        } else if (line.rfind("[", 0) == 0) {
            ListedItem item;
            std::sscanf(line.c_str(), "[%*u] id=%d", &item.id);
            items.push_back(item);
        } else if (!items.empty() && line.rfind("    Matrix=", 0) == 0) {
            double* m = items.back().matrix;
            std::sscanf(line.c_str(), "    Matrix=[%lf %lf %lf %lf %lf %lf]", &m[0], &m[1], &m[2],
                        &m[3], &m[4], &m[5]);
        } else if (!items.empty() && line.rfind("    CXForm=", 0) == 0) {
            ListedItem& item = items.back();
            const std::size_t at = line.find("A(rgba)=");
            std::sscanf(line.c_str() + at, "A(rgba)=(%lf %lf %lf %lf) B(rgba)=(%lf %lf %lf %lf)",
                        &item.multiply[0], &item.multiply[1], &item.multiply[2], &item.multiply[3],
                        &item.add[0], &item.add[1], &item.add[2], &item.add[3]);
        } else if (!items.empty() && line.find("clipDepthIndex=") != std::string::npos) {
            items.back().mask = true;
        }
    }
    return items;
}

// Probes at each listed square (3 pixels into its corner) of the colour its fill takes through
// the listed colour transform, over the white stage. Masks are not drawn.
std::vector<Probe> ProbesFromListing(const std::string& listing,
                                     const std::map<int, std::array<int, 3>>& fills) {
    std::vector<Probe> probes;
    for (const ListedItem& item : LastFrameItems(listing)) {
        if (item.mask) continue;
        const auto fill = fills.find(item.id);
        EXPECT_NE(fill, fills.end()) << "id " << item.id;
        if (fill == fills.end()) continue;
        const double alpha = std::clamp(255 * item.multiply[3] + item.add[3], 0.0, 255.0) / 255;
        Probe probe{static_cast<int>(item.matrix[4] / 20) + 3,
                    static_cast<int>(item.matrix[5] / 20) + 3,
                    {}};
        for (int i = 0; i < 3; ++i) {
            const double colour =
                std::clamp(fill->second[i] * item.multiply[i] + item.add[i], 0.0, 255.0);
            probe.rgb[i] = static_cast<int>(colour * alpha + 255 * (1 - alpha) + 0.5);
        }
        probes.push_back(probe);
    }
    return probes;
}

int CountFrames(const std::string& listing) {
    return static_cast<int>(Count(listing, "= Frame "));
}

TEST(ListingGallery, ListingsMatchTheExpectedOnes) {
    const std::string expected = kGallery + "listings/";
    for (const std::string name :
         {"listing_nested", "listing_mask", "listing_button", "listing_loop", "listing_swap"}) {
        const std::string listing = ReadText(CompileGalleryAs(name, ".txt"));
        EXPECT_EQ(listing, ReadText(expected + name + ".txt")) << name;
        EXPECT_EQ(listing.find('\0'), std::string::npos) << name;
        if (!swf_tools::DumpAvailable()) continue;
        // One listed frame per frame of the SWF movie.
        const std::string dump = Dump(CompileGallery(name));
        EXPECT_NE(dump.find("\"frameCount\":" + std::to_string(CountFrames(listing)) + "}}"),
                  std::string::npos)
            << name << "\n"
            << dump.substr(0, 300);
    }
}

constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kBlack{0, 0, 0};

struct PlayedListing {
    std::string name;
    std::map<int, std::array<int, 3>> fills;  // shape id to fill colour
    std::vector<Probe> extra;
};

// Test lists show the movie's name rather than the case's bytes.
void PrintTo(const PlayedListing& c, std::ostream* os) {
    *os << c.name;
}

// Each movie is a test of its own, so the player plays several at once.
class ListedColoursAndPositionsAgreeWithThePlayer : public ::testing::TestWithParam<PlayedListing> {
};

TEST_P(ListedColoursAndPositionsAgreeWithThePlayer, Movie) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const PlayedListing& test = GetParam();
    const std::string listing = ReadText(CompileGalleryAs(test.name, ".txt"));
    std::vector<Probe> probes = ProbesFromListing(listing, test.fills);
    EXPECT_FALSE(probes.empty());
    probes.insert(probes.end(), test.extra.begin(), test.extra.end());
    PlayAndProbe(CompileGallery(test.name), probes);
}

INSTANTIATE_TEST_SUITE_P(
    ListingGallery, ListedColoursAndPositionsAgreeWithThePlayer,
    ::testing::Values(PlayedListing{"listing_nested", {{1, kRed}}, {}},
                      // Below the window the squares are masked away.
                      PlayedListing{
                          "listing_mask", {{1, kRed}}, {{13, 43, kWhite}, {53, 43, kWhite}}},
                      PlayedListing{"listing_button", {{1, kRed}, {2, kGreen}}, {}},
                      // Stops on its second frame, after the move that swapped the character.
                      PlayedListing{"listing_swap", {{1, kBlack}, {2, kGreen}}, {}}),
    [](const ::testing::TestParamInfo<PlayedListing>& info) { return info.param.name; });

TEST(ListingGallery, NestedClipIsPlayedOnAcrossItsParentsLoop) {
    const std::string listing = ReadText(CompileGalleryAs("listing_loop", ".txt"));
    // The child's third frame (shape 3) shows in the root's third frame, after its parent
    // looped.
    const std::size_t third = listing.find("= Frame 2 ");
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(listing.find("[0] id=3 (shape), inner: 2/1", third), listing.find("[0] id=", third));
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::vector<std::string> traces = Play(CompileGallery("listing_loop"));
    EXPECT_NE(std::find(traces.begin(), traces.end(), "child 3"), traces.end());
}

TEST(ListingGallery, DebugWindowJoinsTheListing) {
    const std::string listing =
        ReadText(CompileGalleryAs("listing_nested", ".txt", "", "--var media.debug=1"));
    EXPECT_NE(listing.find("(textfield), inner: 1/"), std::string::npos) << listing;
    // The SWF debug window is not the listing's.
    EXPECT_EQ(ReadText(CompileGalleryAs("listing_nested", ".txt")).find("textfield"),
              std::string::npos);
}

}  // namespace
}  // namespace quenvar
