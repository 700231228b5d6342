// The shipped layouts fit a chart of any shape under their title, and tell the chart the scale
// at which the published movie draws its texts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/tests/layout_fixture.h"

namespace plotvane {
namespace {

const char16_t* const kLayouts[] = {u"plain.settings", u"presentation.settings"};

// The chart's em scale in the movie: the placed matrix's, rotation left out.
double Scale(const Placed& placed) {
    return std::sqrt(std::abs(placed.a * placed.d - placed.b * placed.c));
}

class LayoutFit : public LayoutTest {
protected:
    // The document's markup with `probe` standing first inside the chart's clip, compiled.
    std::vector<Placed> CompileWithProbe(const std::u16string& probe) {
        document_->PrepareMovie();
        const char16_t* built = document_->BuildMovieMarkup(0);
        EXPECT_NE(built, nullptr);
        if (built == nullptr) return {};
        std::u16string markup = built;
        const std::u16string frame = u"<Frame>\n";
        const std::size_t at = markup.find(frame);
        EXPECT_NE(at, std::u16string::npos);
        if (at == std::u16string::npos) return {};
        markup.insert(at + frame.size(), probe);
        EXPECT_EQ(session_->CompileMarkup(markup.c_str(), nullptr), 1);
        return PlacedItems(session_->Dictionary());
    }
};

// A chart of any shape is as large as the room under the title lets it be, keeping the margins
// a 4:3 chart has (the band above it twice over) at its sides or below it, whichever limits
// it; it stands right under the title, in the middle of the page's width and inside it.
TEST_F(LayoutFit, ChartFillsTheRoomUnderTheTitle) {
    UseInstallation();
    for (const char16_t* layout : kLayouts) {
        for (const auto& [width, height] :
             {std::pair{300, 600}, {1024, 300}, {800, 600}, {200, 150}, {1000, 300}}) {
            for (const char16_t* title : {kShortTitle, kTitle110}) {
                const std::string what = CaseName(layout, width, height, title);
                CompileLayout(layout, width, height, title);
                const std::array<double, 4>& chart = chart_;
                const Placed* text = title_;
                ASSERT_NE(text, nullptr) << what;
                const std::array<double, 4> heading = text->Box();
                const double w = chart[2] - chart[0], h = chart[3] - chart[1];
                EXPECT_NEAR(w / h, static_cast<double>(width) / height, 0.01) << what;
                for (const std::array<double, 4>& box : {chart, heading}) {
                    EXPECT_GE(box[0], -0.5) << what;
                    EXPECT_GE(box[1], -0.5) << what;
                    EXPECT_LE(box[2], movieWidth_ + 0.5) << what;
                    EXPECT_LE(box[3], movieHeight_ + 0.5) << what;
                }
                const double left = chart[0], right = movieWidth_ - chart[2];
                const double below = movieHeight_ - chart[3];
                EXPECT_NEAR(left, right, 1.2) << what;
                EXPECT_LE(heading[3], chart[1] + 0.5) << what << ": the chart covers the title";
                EXPECT_LE(chart[1] - heading[3], 0.5 * SizeOf(*text) / 20.0 * Scale(*text) + 6.0)
                    << what << ": a gap under the title";
                EXPECT_LE(std::min(left, below), 2.0 * chart[1] + 1.0)
                    << what << ": the chart leaves room unused (" << left << " beside, " << below
                    << " below)";
            }
        }
    }
}

// In the presentation page a tall chart takes the page's height below the title down to its
// 24 px margin, a wide one the page's width between its margins.
TEST_F(LayoutFit, PresentationPageTakesTallAndWideCharts) {
    UseInstallation();
    UseLayout(u"presentation.settings", 300, 600, kShortTitle);
    std::array<double, 4> chart = ChartBox(Compile());
    EXPECT_NEAR(chart[3], 576.0, 0.5);
    UseLayout(u"presentation.settings", 1024, 300, kShortTitle);
    chart = ChartBox(Compile());
    EXPECT_NEAR(chart[0], 24.0, 0.5);
    EXPECT_NEAR(chart[2], 776.0, 0.5);
}

// The chart is expanded knowing how large the movie draws one of its units: the movie's scale
// of the layout times the layout's of the chart, or the movie's of the chart without a layout.
TEST_F(LayoutFit, ChartKnowsTheScaleOfItsTexts) {
    UseInstallation();
    struct Case {
        const char16_t* layout;  // none: ""
        int width, height;       // the chart's
        std::uint32_t mediaWidth, mediaHeight;
    };
    for (const Case& c :
         {Case{u"presentation.settings", 800, 600, 800, 600},
          Case{u"presentation.settings", 300, 600, 400, 300},
          Case{u"plain.settings", 800, 600, 800, 600}, Case{u"plain.settings", 1024, 300, 512, 150},
          Case{u"", 800, 600, 400, 400}}) {
        const std::string what = Utf8(c.layout) + " " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " in " + std::to_string(c.mediaWidth) +
                                 "x" + std::to_string(c.mediaHeight);
        if (*c.layout != 0) {
            UseLayout(c.layout, c.width, c.height, kShortTitle);
        } else {
            UseLayout(u"plain.settings", c.width, c.height, kShortTitle);
            document_->SetLayout(u"", 0, 0, 0);
        }
        document_->SetMediaWidth(c.mediaWidth);
        document_->SetMediaHeight(c.mediaHeight);
        const std::vector<Placed> placed = CompileWithProbe(u"<text>={chart.textscale}</text>");
        const std::array<double, 4> chart = ChartBox(placed);
        const double drawn = (chart[2] - chart[0]) / c.width;
        bool found = false;
        for (const Placed& p : placed) {
            if (p.character->Kind() != quenvar::BinKind::kText || !p.Text().starts_with(u"="))
                continue;
            found = true;
            const std::string shown = Utf8(p.Text().substr(1));
            char* end = nullptr;
            const double scale = std::strtod(shown.c_str(), &end);
            EXPECT_TRUE(!shown.empty() && *end == 0) << what << ": " << shown;
            EXPECT_NEAR(scale, drawn, 0.002) << what;
        }
        EXPECT_TRUE(found) << what;
    }
}

// Twelve long region names under Sans 12 columns on an 800 x 600 page: every category name
// the chart draws is at least 8 px tall in the published movie, after the layout's scale.
TEST_F(LayoutFit, CategoryNamesStayReadableAfterTheLayoutsScale) {
    UseInstallation();
    const char* const regions[] = {
        "North-East Region 2025",      "Central Highlands District", "South-West Coastal Belt",
        "Northern Lakes Province",     "Eastern Valley Territory",   "Western Plains Sector 7",
        "Greater Metropolitan Area",   "Upper River Basin Region",   "Southern Islands Cluster",
        "Mid-Atlantic Trade Corridor", "Far North Mountain Range",   "Inner City Commerce Hub"};
    std::vector<std::u16string> names;
    std::string rows;
    for (std::size_t i = 0; i < std::size(regions); ++i) {
        std::u16string name = Wide(regions[i]);
        std::erase(name, u' ');
        names.push_back(name);
        rows += std::string(regions[i]) + "," + std::to_string(120 + 37 * i) + "," +
                std::to_string(80 + 53 * (i % 5)) + "\n";
    }
    for (const char16_t* layout : kLayouts) {
        const std::string project =
            "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
            "frame=\"base,background,grid,axis,\" legend=\"right\" font=\"Sans\" "
            "bounds=\"800,600\" horizontalAngle=\"0\" verticalAngle=\"0\" fontSize=\"12\" "
            "fontStyle=\"0\" indepColumn=\"_labels\" width=\"800\" height=\"600\" "
            "orientation=\"h\" metatype=\"cluster\">\n<dataset>\n<_labels,s0,s1>\n" +
            rows +
            "</dataset>\n<series>\n"
            "<singleseries valueTitle=\"Exports\" elementSrc=\"bar.cml\" element=\"element,\" "
            "valueColumn=\"s0\" detach=\"0\" />\n"
            "<singleseries valueTitle=\"Imports\" elementSrc=\"bar.cml\" element=\"element,\" "
            "valueColumn=\"s1\" detach=\"0\" />\n</series>\n</chart>\n";
        ASSERT_TRUE(document_->LoadProjectText(project.c_str()));
        ASSERT_TRUE(document_->ReadLayoutSettings(layout));
        std::uint32_t movieWidth = 0, movieHeight = 0;
        document_->GetMovieSize(movieWidth, movieHeight);
        document_->SetMediaWidth(movieWidth);
        document_->SetMediaHeight(movieHeight);
        int categories = 0;
        for (const Placed& p : Compile()) {
            if (p.character->Kind() != quenvar::BinKind::kText) continue;
            std::u16string text = p.Text();
            if (text.ends_with(u"\u2026")) text.pop_back();
            const bool category = !text.empty() && std::ranges::any_of(names, [&](const auto& n) {
                return n.find(text) != std::u16string::npos;
            });
            if (!category) continue;
            ++categories;
            const quenvar::Matrix& inner = TextOf(p).TextMatrix();
            const double one = quenvar::kFixedOne;
            const double innerScale =
                std::sqrt(std::abs(inner.a / one * inner.d / one - inner.b / one * inner.c / one));
            EXPECT_GE(SizeOf(p) / 20.0 * Scale(p) * innerScale, 7.95)
                << Utf8(layout) << " " << Utf8(p.Text());
        }
        EXPECT_GT(categories, 0) << Utf8(layout);
    }
}

}  // namespace
}  // namespace plotvane
