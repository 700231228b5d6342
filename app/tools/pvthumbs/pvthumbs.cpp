// pvthumbs: draws the thumbnails of the window's picture lists from the installed chart types,
// layouts and templates with the chart builder's own renderer (a build-time tool).
//
//   pvthumbs [--base DIR]
//
// Under DIR (default: the program's folder) + "imgs/" it writes:
//   seriestypes/styles/  one picture per element entry: its icon, or
//                        "<metatype>.<category>.<name>.png" without one (the sample chart drawn
//                        with that element)
//   axistypes/styles/    one picture per frame entry: its icon, or "<name>.png"
//   layouts/             one picture per layout settings file: its icon, or "<file>.png"
//   templates/           one picture per template "<file>.pvp": "<file>.png"
// Each thumbnail is the settled last frame of the movie, scaled to show all of it. The
// "default.png" pictures of these folders are drawn from SVG sources, not here.
// Exit codes: 0 written, 1 a chart could not be made or a picture not written, 2 usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/installation/list_picture.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/markup_reader.h"
#include "engine/core/session/engine_globals.h"
#include "engine/core/session/engine_session.h"
#include "engine/tools/common/tool_support.h"

namespace {

namespace fs = std::filesystem;
using plotvane::ChartDocument;
using quenvar::tools::Narrow;
using quenvar::tools::Wide;

struct Size {
    int width;
    int height;
};
constexpr Size kStyleSize{80, 60};
constexpr Size kLayoutSize{80, 60};
constexpr Size kTemplateSize{178, 134};
// The chart of a style thumbnail is drawn small so that its shapes, not its texts, fill it.
constexpr std::uint32_t kStyleChartWidth = 400;
constexpr std::uint32_t kStyleChartHeight = 300;
// Thumbnails show the static chart: no plug-in, no start animation, no sound.
constexpr int kStaticChart = 0;

class Thumbnails {
public:
    explicit Thumbnails(const std::string& base)
        : base_(base), session_(Wide(base).c_str(), 0), document_(&session_) {}

    bool Ready() const { return session_.ErrorCode() == quenvar::kSessionOk; }
    const plotvane::ChartRegistry* Registry() const { return document_.Registry(); }
    ChartDocument& Document() { return document_; }
    const std::string& Base() const { return base_; }

    // A fresh copy of the sample project (the data every thumbnail shows).
    bool LoadSample() { return LoadProject(base_ + "Sample.np"); }

    bool LoadProject(const std::string& path) {
        document_.Reset();
        if (document_.LoadProjectFile(Wide(path).c_str())) return true;
        std::fprintf(stderr, "pvthumbs: cannot open '%s': %s\n", path.c_str(),
                     Narrow(document_.FailureReason()).c_str());
        return false;
    }

    // Compiles the document's movie and draws its settled last frame into `path`.
    bool Draw(const std::string& path, Size size, int features) {
        document_.SetFeatureFlags(features);
        std::uint32_t width = 0, height = 0;
        document_.GetMovieSize(width, height);
        document_.SetMediaWidth(width);
        document_.SetMediaHeight(height);
        document_.PrepareMovie();
        const char16_t* markup = document_.BuildMovieMarkup(0);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        if (markup == nullptr || !session_.CompileMarkup(markup, nullptr) ||
            session_.ProduceOutput(0, &bytes, &length) != 1) {
            quenvar::tools::PrintMessages(session_.GetCompileState());
            std::fprintf(stderr, "pvthumbs: no movie for '%s'\n", path.c_str());
            return false;
        }
        std::string error;
        const std::unique_ptr<plotvane::PlayableMovie> playable =
            plotvane::LoadPlayableMovie({bytes, length}, error);
        if (!playable) {
            std::fprintf(stderr, "pvthumbs: '%s': %s\n", path.c_str(), error.c_str());
            return false;
        }
        plotvane::SettleLastFrame(*playable);
        playable->player.BuildFrameItems();
        plotvane::FrameRenderer renderer(playable->dictionary);
        const plotvane::SurfacePtr surface =
            plotvane::RenderItems(renderer, playable->player.Items(), playable->Stage(), size.width,
                                  size.height, playable->Background());
        if (!surface || !plotvane::WriteListPicture(surface.get(), path)) {
            std::fprintf(stderr, "pvthumbs: cannot write '%s'\n", path.c_str());
            return false;
        }
        return true;
    }

private:
    std::string base_;
    quenvar::EngineSession session_;
    ChartDocument document_;
};

std::string Folder(const std::string& base, const char* name) {
    const std::string folder = base + "imgs/" + name + "/";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

// The sample chart with every series drawn by the element; no legend and no value labels,
// which would only be noise at this size.
bool DrawElement(Thumbnails& thumbnails, const plotvane::ChartRegistryEntry& entry,
                 const std::string& path) {
    if (!thumbnails.LoadSample()) return false;
    ChartDocument& document = thumbnails.Document();
    document.SetLayout(u"", 0, 0, 0);
    document.SetLegend(u"none");
    document.SetChartWidth(kStyleChartWidth);
    document.SetChartHeight(kStyleChartHeight);
    for (std::size_t series = 0; series < document.GetSeriesCount(); ++series) {
        const auto index = static_cast<std::uint16_t>(series);
        document.SetSeriesElement(index, entry.id, false);
        document.SetSeriesShowFlags(index, document.GetSeriesShowFlags(index) & ~4u);
    }
    return thumbnails.Draw(path, kStyleSize, kStaticChart);
}

// The sample chart in the frame, with the frame's own base colour.
bool DrawFrame(Thumbnails& thumbnails, const plotvane::ChartRegistryEntry& entry,
               const std::string& path) {
    if (!thumbnails.LoadSample()) return false;
    ChartDocument& document = thumbnails.Document();
    document.SetLayout(u"", 0, 0, 0);
    document.SetChartWidth(kStyleChartWidth);
    document.SetChartHeight(kStyleChartHeight);
    document.SelectFrame(entry.id, true);
    return thumbnails.Draw(path, kStyleSize, kStaticChart);
}

// One picture per distinct name of the catalogue list.
bool DrawCatalogue(Thumbnails& thumbnails, int kind, const std::string& folder,
                   const std::function<std::u16string(const plotvane::ChartRegistryEntry&)>& name,
                   bool (*draw)(Thumbnails&, const plotvane::ChartRegistryEntry&,
                                const std::string&)) {
    std::set<std::u16string> done;
    for (const auto& entry : thumbnails.Registry()->List(kind)) {
        const std::u16string file = name(*entry);
        if (!done.insert(file).second) continue;
        if (!draw(thumbnails, *entry, folder + Narrow(file))) return false;
    }
    return true;
}

std::vector<fs::path> FilesEndingIn(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file() && item.path().extension() == extension &&
            !name.starts_with("__")) {
            files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool DrawLayouts(Thumbnails& thumbnails, const std::string& folder) {
    for (const fs::path& settings :
         FilesEndingIn(thumbnails.Base() + "chart/layout/", ".settings")) {
        quenvar::MarkupReader reader;
        std::u16string picture = Wide(settings.stem().string()) + u".png";
        if (reader.LoadFile(Wide(settings.string()).c_str()) &&
            reader.SeekTag(nullptr, u"Layout", nullptr, nullptr, 1) != nullptr) {
            if (const auto icon = reader.GetAttributeTrimmed(u"icon"); icon && !icon->empty())
                picture = *icon;
        }
        if (!thumbnails.LoadSample()) return false;
        ChartDocument& document = thumbnails.Document();
        document.SetLayout(u"", 0, 0, 0);
        if (!document.ReadLayoutSettings(Wide(settings.filename().string()).c_str())) {
            std::fprintf(stderr, "pvthumbs: cannot read '%s'\n", settings.c_str());
            return false;
        }
        if (!thumbnails.Draw(folder + Narrow(picture), kLayoutSize, kStaticChart)) return false;
    }
    return true;
}

bool DrawTemplates(Thumbnails& thumbnails, const std::string& folder) {
    for (const fs::path& project : FilesEndingIn(thumbnails.Base() + "chart/template/", ".pvp")) {
        if (!thumbnails.LoadProject(project.string()) ||
            !thumbnails.Draw(folder + project.stem().string() + ".png", kTemplateSize,
                             kStaticChart)) {
            return false;
        }
    }
    return true;
}

int Run(const std::string& base) {
    Thumbnails thumbnails(base);
    if (!thumbnails.Ready() || thumbnails.Registry() == nullptr) {
        std::fprintf(stderr, "pvthumbs: the engine cannot start in '%s'\n", base.c_str());
        return 1;
    }
    // Every thumbnail shows the sample project: without it there is nothing to draw.
    if (!thumbnails.LoadSample()) return 1;
    const auto elementName = [](const plotvane::ChartRegistryEntry& entry) {
        if (!entry.icon.empty()) return entry.icon;
        return entry.metatype.value_or(u"") + u"." + entry.category.value_or(u"") + u"." +
               entry.name.value_or(u"") + u".png";
    };
    const auto frameName = [](const plotvane::ChartRegistryEntry& entry) {
        return entry.icon.empty() ? entry.name.value_or(u"") + u".png" : entry.icon;
    };
    const bool done = DrawCatalogue(thumbnails, plotvane::kElementKind,
                                    Folder(base, "seriestypes/styles"), elementName, DrawElement) &&
                      DrawCatalogue(thumbnails, plotvane::kFrameKind,
                                    Folder(base, "axistypes/styles"), frameName, DrawFrame) &&
                      DrawLayouts(thumbnails, Folder(base, "layouts")) &&
                      DrawTemplates(thumbnails, Folder(base, "templates"));
    return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    if (argc == 3 && std::string(argv[1]) == "--base") {
        base = argv[2];
    } else if (argc == 1) {
        base = quenvar::tools::ProgramDirectory();
    } else {
        std::fputs("usage: pvthumbs [--base DIR]\n", stderr);
        return 2;
    }
    if (!base.ends_with('/')) base += '/';
    const int status = Run(base);
    quenvar::EngineGlobals::Shutdown();
    return status;
}
