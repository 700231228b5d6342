// The installation's chart in a shipped layout, and what its movie shows of the layout: the
// chart's box and the title.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/tests/installation_fixture.h"
#include "engine/movie/text_bin.h"

namespace plotvane {

inline constexpr char16_t kShortTitle[] = u"Harbour Freight Volumes";
// 110 characters: two or three lines in both layouts.
inline constexpr char16_t kTitle110[] =
    u"Quarterly freight volumes at the North-East Region 2025 harbours compared with the "
    u"Central Highlands Districts";

class LayoutTest : public InstallationTest {
protected:
    // A case's name: the layout, the chart's size and the title's start.
    static std::string CaseName(std::u16string_view layout, int width, int height,
                                std::u16string_view title) {
        return Utf8(layout) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
               Utf8(title).substr(0, 20);
    }
    // The column template in the layout at a chart size, with a title and a plug-in.
    void UseLayout(const char16_t* settings, int width, int height, std::u16string_view title,
                   const char16_t* plugin = u"none.cml") {
        ASSERT_TRUE(document_->LoadProjectFile(Wide(Bin("chart/template/columns.pvp")).c_str()));
        document_->SetLayout(u"", 0, 0, 0);
        ASSERT_TRUE(document_->ReadLayoutSettings(settings));
        ASSERT_TRUE(document_->SetLayoutVariable(u"layout.title", std::u16string(title).c_str()));
        document_->SetPluginSrc(plugin);
        document_->SetChartWidth(static_cast<std::uint32_t>(width));
        document_->SetChartHeight(static_cast<std::uint32_t>(height));
        document_->GetMovieSize(movieWidth_, movieHeight_);
        document_->SetMediaWidth(movieWidth_);
        document_->SetMediaHeight(movieHeight_);
        document_->SetFeatureFlags(0);
    }
    // The column template in the layout compiled: what its last frame places, the chart's box
    // and the title (null when it is not drawn whole).
    void CompileLayout(const char16_t* settings, int width, int height, std::u16string_view title) {
        UseLayout(settings, width, height, title);
        placed_ = Compile();
        chart_ = ChartBox(placed_);
        title_ = Title(placed_, title);
    }
    // The chart's box in movie pixels: its base, the last shape as large as the chart.
    std::array<double, 4> ChartBox(const std::vector<Placed>& placed) const {
        const auto base =
            std::ranges::find_if(placed.rbegin(), placed.rend(), [&](const Placed& p) {
                return p.character->Kind() == quenvar::BinKind::kShape && p.bounds.xmin == 0 &&
                       p.bounds.ymin == 0 &&
                       p.bounds.xmax ==
                           static_cast<std::int32_t>(document_->GetChartWidth()) * 20 &&
                       p.bounds.ymax == static_cast<std::int32_t>(document_->GetChartHeight()) * 20;
            });
        EXPECT_NE(base, placed.rend());
        return base != placed.rend() ? base->Box() : std::array<double, 4>{};
    }
    // The placed title: the text of the title's characters.
    const Placed* Title(const std::vector<Placed>& placed, std::u16string_view title) const {
        std::u16string bare(title);
        std::erase(bare, u' ');
        const auto found = std::ranges::find_if(placed, [&](const Placed& p) {
            return p.character->Kind() == quenvar::BinKind::kText && p.Text() == bare;
        });
        EXPECT_NE(found, placed.end());
        return found != placed.end() ? &*found : nullptr;
    }
    static const quenvar::TextBin& TextOf(const Placed& placed) {
        return *static_cast<const quenvar::TextBin*>(placed.character);
    }
    // The em size the text is set at, in twips.
    static std::uint32_t SizeOf(const Placed& placed) {
        for (const quenvar::TextRecord& record : TextOf(placed).Records()) {
            if (record.type == quenvar::TextRecordType::kHeight) return record.height;
        }
        return 0;
    }

    std::uint32_t movieWidth_ = 0, movieHeight_ = 0;
    std::vector<Placed> placed_;
    std::array<double, 4> chart_{};
    const Placed* title_ = nullptr;
};

}  // namespace plotvane
