// The shipped templates in every layout, with the legend on every side, drawn by the renderer at
// the sizes a user asks for (Options > Chart Size, and the publish dialogs' width and height):
// the whole chart shows in the movie, no text comes within 6 px of an edge, and each legend
// square stands next to its own label with a wider gap before the next entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/document/chart_document.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/bin.h"
#include "engine/core/color_transform.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

constexpr int kMargin = 6;
// A channel this far below white counts as ink (the faint rim of anti-aliasing does not).
constexpr int kInk = 40;

enum class SizeBy { kChartSize, kPublish };

struct Case {
    const char16_t* project;
    const char16_t* layout;  // a settings file, or empty for none
    const char16_t* legend;
    int width, height;
    SizeBy by;

    bool SmallPie() const { return std::u16string_view(project) == u"pie.pvp" && width < 400; }
    bool Horizontal() const {
        const std::u16string_view side = legend;
        return side == u"top" || side == u"bottom";
    }
    // The legend's marks are measured in the middle sizes: a chart of 200 x 150 gives up its
    // legend so that its plot keeps half of it with texts of at least 8 pixels; published at a
    // quarter of its size a template's marks are a few pixels wide, and at 1600 x 1200 the
    // legend repeats what 800 x 600 shows (drawing it twice more would make the test slow). A
    // presentation page keeps the same margin below the chart as beside it, so the chart fills
    // about 70 % of the page's width: published at half its size, its marks are a few pixels
    // wide as well.
    bool LegendMeasurable() const {
        const bool page = std::u16string_view(layout) == u"presentation.settings";
        return width >= 400 && width <= 800 &&
               (by == SizeBy::kChartSize || width >= (page ? 800 : 400));
    }
};

std::string Name(const Case& c) {
    std::string name;
    for (const char16_t* text : {c.project, c.layout, c.legend}) {
        for (const char16_t* unit = text; *unit != 0; ++unit) name += static_cast<char>(*unit);
        name += *text != 0 ? " " : "(no layout) ";
    }
    return name + std::to_string(c.width) + "x" + std::to_string(c.height) +
           (c.by == SizeBy::kChartSize ? " chart size" : " published");
}

// A drawing's pixels, 0xRRGGBB.
class Picture {
public:
    Picture() = default;
    explicit Picture(SurfacePtr surface) : surface_(std::move(surface)) {
        cairo_surface_flush(surface_.get());
        data_ =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_.get()));
        stride_ = cairo_image_surface_get_stride(surface_.get()) / 4;
        width_ = cairo_image_surface_get_width(surface_.get());
        height_ = cairo_image_surface_get_height(surface_.get());
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t At(int x, int y) const {
        return data_[static_cast<std::ptrdiff_t>(y) * stride_ + x] & 0xffffff;
    }
    bool Inked(int x, int y) const {
        const std::uint32_t pixel = At(x, y);
        const std::uint32_t darkest = std::min({pixel >> 16, (pixel >> 8) & 0xff, pixel & 0xff});
        return 255 - static_cast<int>(darkest) > kInk;
    }
    void Save(const fs::path& path) const {
        cairo_surface_write_to_png(surface_.get(), path.c_str());
    }

private:
    SurfacePtr surface_;
    const std::uint32_t* data_ = nullptr;
    int stride_ = 0, width_ = 0, height_ = 0;
};

// The movie's settled frame: its texts alone on white, and, when asked, the whole of it.
struct Drawing {
    Picture texts;
    std::optional<Picture> whole;
    std::vector<std::uint32_t> legendColors;  // one a legend entry
};

std::optional<Drawing> Draw(const Case& c) {
    quenvar::EngineSession session(u"" QV_BIN_DIR "/", 0);
    ChartDocument document(&session);
    document.Reset();
    const std::u16string path = u"" QV_BIN_DIR "/chart/template/" + std::u16string(c.project);
    if (!document.LoadProjectFile(path.c_str())) return std::nullopt;
    document.SetLayout(u"", 0, 0, 0);
    if (*c.layout != 0 && !document.ReadLayoutSettings(c.layout)) return std::nullopt;
    document.SetLegend(c.legend);
    std::uint32_t width = static_cast<std::uint32_t>(c.width);
    std::uint32_t height = static_cast<std::uint32_t>(c.height);
    if (c.by == SizeBy::kChartSize) {
        document.SetChartWidth(width);
        document.SetChartHeight(height);
        document.GetMovieSize(width, height);
    }
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    // As an image is published: no animation.
    document.SetFeatureFlags(0);
    document.PrepareMovie();
    const char16_t* markup = document.BuildMovieMarkup(0);
    if (markup == nullptr || session.CompileMarkup(markup, nullptr) != 1) return std::nullopt;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    if (session.ProduceOutput(0, &bytes, &length) != 1) return std::nullopt;
    std::string error;
    const auto playable = LoadPlayableMovie({bytes, length}, error);
    if (!playable) return std::nullopt;
    SettleLastFrame(*playable);
    playable->player.BuildFrameItems();

    Drawing drawing;
    FrameRenderer renderer(playable->dictionary);
    const auto items = playable->player.Items();
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<quenvar::FrameItem> texts;
    for (const quenvar::FrameItem& item : items) {
        const quenvar::BinKind kind = item.character->Kind();
        if (kind != quenvar::BinKind::kText && kind != quenvar::BinKind::kTextField) continue;
        texts.push_back(item);
        texts.back().lastClippedItem = -1;
        // Drawn black, so that light labels on dark slices count as ink on the white page too.
        for (int channel : {quenvar::kRedChannel, quenvar::kGreenChannel, quenvar::kBlueChannel}) {
            texts.back().colorTransform.terms[channel] = {0, 0};
        }
        texts.back().colorTransform.flags |= quenvar::kColorTransformMultiply;
    }
    drawing.texts = Picture(RenderItems(renderer, texts, playable->Stage(), w, h, 0xffffff));
    if (c.LegendMeasurable()) {
        drawing.whole = Picture(RenderItems(renderer, items, playable->Stage(), w, h, 0xffffff));
    }
    // A pie's legend lists the rows, the others the series.
    const std::size_t entries = document.GetSeriesCount() == 1
                                    ? static_cast<std::size_t>(document.GetRowCount())
                                    : document.GetSeriesCount();
    for (std::size_t i = 0; i < entries; ++i) drawing.legendColors.push_back(document.GetColor(i));
    return drawing;
}

struct Box {
    int left, top, right, bottom;  // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Solid squares of each legend colour: the legend marks, and bars or line markers that look
// like them.
std::vector<std::vector<Box>> Squares(const Picture& picture,
                                      const std::vector<std::uint32_t>& colors) {
    const int width = picture.Width(), height = picture.Height();
    std::vector<std::vector<Box>> squares(colors.size());
    std::vector<char> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t color = picture.At(x, y);
            const auto which = std::ranges::find(colors, color);
            if (which == colors.end() || seen[static_cast<std::size_t>(y) * width + x]) continue;
            Box box{x, y, x, y};
            int count = 0;
            seen[static_cast<std::size_t>(y) * width + x] = 1;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px),
                       std::max(box.bottom, py)};
                for (const auto& [nx, ny] :
                     {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    char& mark = seen[static_cast<std::size_t>(ny) * width + nx];
                    if (mark || picture.At(nx, ny) != color) continue;
                    mark = 1;
                    stack.push_back({nx, ny});
                }
            }
            if (box.Width() >= 3 && std::abs(box.Width() - box.Height()) <= 1 &&
                count * 5 >= box.Width() * box.Height() * 4) {
                squares[static_cast<std::size_t>(which - colors.begin())].push_back(box);
            }
        }
    }
    return squares;
}

// Runs of squares alike in size, one a legend colour in order along a row or down a column.
std::vector<std::vector<Box>> SquareRuns(const std::vector<std::vector<Box>>& squares,
                                         bool horizontal) {
    std::vector<std::vector<Box>> runs;
    for (const Box& first : squares.front()) {
        std::vector<Box> run{first};
        for (std::size_t k = 1; k < squares.size(); ++k) {
            const Box& last = run.back();
            const auto next = std::ranges::find_if(squares[k], [&](const Box& b) {
                return std::abs(b.Width() - last.Width()) <= 1 &&
                       (horizontal ? std::abs(b.top - last.top) <= 1 && b.left > last.right
                                   : std::abs(b.left - last.left) <= 1 && b.top > last.bottom);
            });
            if (next == squares[k].end()) break;
            run.push_back(*next);
        }
        if (run.size() == squares.size()) runs.push_back(std::move(run));
    }
    return runs;
}

// The first text column right of the square, within its rows, before `limit`.
std::optional<int> LabelStart(const Picture& texts, const Box& square, int limit) {
    for (int x = square.right + 1; x < limit; ++x) {
        for (int y = square.top; y <= square.bottom; ++y) {
            if (texts.Inked(x, y)) return x;
        }
    }
    return std::nullopt;
}

// The last text column of the label from `start` on: a blank as wide as the square ends it.
int LabelEnd(const Picture& texts, const Box& square, int start, int limit) {
    int end = start;
    for (int x = start; x < limit && x - end <= square.Width(); ++x) {
        for (int y = square.top; y <= square.bottom; ++y) {
            if (texts.Inked(x, y)) end = x;
        }
    }
    return end;
}

// The gap from each square to its label, when every square has one close beside it (the
// measured square leaves out its outline and blurred edge, hence the 2 px).
std::optional<std::vector<int>> OwnGaps(const Picture& texts, const std::vector<Box>& run,
                                        bool horizontal) {
    std::vector<int> gaps;
    for (std::size_t k = 0; k < run.size(); ++k) {
        const int limit = horizontal && k + 1 < run.size() ? run[k + 1].left : texts.Width();
        const std::optional<int> start = LabelStart(texts, run[k], limit);
        if (!start || *start - run[k].right - 1 > run[k].Width() + 2) return std::nullopt;
        gaps.push_back(*start - run[k].right - 1);
    }
    return gaps;
}

// A side legend that would leave the plot less than half the chart's width moves under it.
void ExpectLegendEntriesHoldTogether(const Drawing& d, bool horizontal, const std::string& what) {
    for (const bool across : {horizontal, true}) {
        const auto runs = SquareRuns(Squares(*d.whole, d.legendColors), across);
        // Bars and markers may line up like legend marks; the legend's have their labels beside.
        for (const std::vector<Box>& run : runs) {
            const auto gaps = OwnGaps(d.texts, run, across);
            if (!gaps) continue;
            for (std::size_t k = 0; across && k + 1 < run.size(); ++k) {
                const int start = run[k].right + 1 + (*gaps)[k];
                const int gapToNext =
                    run[k + 1].left - LabelEnd(d.texts, run[k], start, run[k + 1].left) - 1;
                EXPECT_GT(gapToNext * 2, (*gaps)[k] * 3)
                    << what << ": label " << k << " leans on the next square";
            }
            return;
        }
    }
    ADD_FAILURE() << what << ": no legend with every label beside its square";
}

void ExpectChartFits(const Case& c) {
    const std::string what = Name(c);
    const bool failedBefore = ::testing::Test::HasFailure();
    const std::optional<Drawing> drawn = Draw(c);
    ASSERT_TRUE(drawn) << what << ": not drawn";
    const Drawing& d = *drawn;
    const Picture& texts = d.texts;
    Box ink{texts.Width(), texts.Height(), -1, -1};
    for (int y = 0; y < texts.Height(); ++y) {
        for (int x = 0; x < texts.Width(); ++x) {
            if (!texts.Inked(x, y)) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
        }
    }
    ASSERT_GE(ink.right, 0) << what << ": no text drawn";
    EXPECT_GE(ink.left, kMargin) << what;
    EXPECT_GE(ink.top, kMargin) << what;
    EXPECT_LT(ink.right, texts.Width() - kMargin) << what;
    EXPECT_LT(ink.bottom, texts.Height() - kMargin) << what;
    // A chart has texts on its every side (axes, legend, labels), never all in one quarter; but
    // a pie too small for its value labels leaves them out, and only its legend is text.
    if (!c.SmallPie()) {
        EXPECT_GT(ink.right, texts.Width() / 2) << what;
        EXPECT_GT(ink.bottom, texts.Height() / 2) << what;
    }
    if (d.whole) ExpectLegendEntriesHoldTogether(d, c.Horizontal(), what);
    if (::testing::Test::HasFailure() && !failedBefore) {
        // The first failing drawing, for a look.
        const fs::path picture = fs::path(QV_TEST_TMP) / "shipped_charts" / (what + ".png");
        fs::create_directories(picture.parent_path());
        (d.whole ? *d.whole : texts).Save(picture);
    }
}

TEST(ShippedCharts, FitTheMovieAtEverySizeWithTextsInsideAndLegendsInOrder) {
    for (const char16_t* project : {u"columns.pvp", u"lines.pvp", u"pie.pvp"}) {
        for (const char16_t* layout : {u"", u"plain.settings", u"presentation.settings"}) {
            for (const char16_t* legend : {u"left", u"right", u"top", u"bottom"}) {
                for (const auto& [width, height] :
                     {std::pair{200, 150}, {400, 300}, {800, 600}, {1600, 1200}}) {
                    for (const SizeBy by : {SizeBy::kChartSize, SizeBy::kPublish}) {
                        ExpectChartFits({project, layout, legend, width, height, by});
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace plotvane
