// The help book beside the programs, as the help viewer reads it: the project file names its
// contents, index and pages; every page they link to is there, and every page is well-formed.
#include <gtest/gtest.h>
#include <wx/html/helpdata.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kHelp = fs::path(QV_BIN_DIR) / "help";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "[OPTIONS]" keys and the "[FILES]" list of a help project.
struct Project {
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
};

Project ReadProject(const fs::path& path) {
    Project project;
    std::istringstream lines(ReadText(path));
    std::string line, section;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
        } else if (section == "[OPTIONS]") {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos)
                project.options[line.substr(0, equals)] = line.substr(equals + 1);
        } else if (section == "[FILES]") {
            project.files.push_back(line);
        }
    }
    return project;
}

// Every match of the pattern's first group in the text.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The pages a contents or index file points at ("Local" parameters of its site map objects).
std::vector<std::string> SitemapPages(const fs::path& path) {
    static const std::regex local(R"re(<param\s+name="Local"\s+value="([^"#?]*))re",
                                  std::regex::icase);
    return Matches(ReadText(path), local);
}

TEST(HelpBook, ProjectContentsAndIndexNameExistingPages) {
    const Project project = ReadProject(kHelp / "plotvanebuilder.hhp");
    for (const char* key : {"Contents file", "Index file", "Default topic", "Title"})
        ASSERT_TRUE(project.options.count(key)) << key;
    EXPECT_TRUE(fs::is_regular_file(kHelp / project.options.at("Default topic")));
    ASSERT_GE(project.files.size(), 20u);
    for (const std::string& file : project.files)
        EXPECT_TRUE(fs::is_regular_file(kHelp / file)) << file;

    const std::set<std::string> listed(project.files.begin(), project.files.end());
    for (const char* key : {"Contents file", "Index file"}) {
        const std::vector<std::string> pages = SitemapPages(kHelp / project.options.at(key));
        EXPECT_GE(pages.size(), 20u) << key;
        for (const std::string& page : pages)
            EXPECT_TRUE(listed.count(page)) << key << " names " << page << ", not in [FILES]";
    }
}

// The help viewer's own reader takes the book with its contents and index, and every entry
// leads to a page.
TEST(HelpBook, TheHelpViewerReadsIt) {
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    wxHtmlHelpData book;
    ASSERT_TRUE(book.AddBook(wxString::FromUTF8((kHelp / "plotvanebuilder.hhp").string())));
    ASSERT_EQ(book.GetBookRecArray().size(), 1u);
    EXPECT_EQ(book.GetBookRecArray()[0].GetTitle(), "Plotvane Builder Help");
    EXPECT_GE(book.GetContentsArray().size(), 20u);
    EXPECT_GE(book.GetIndexArray().size(), 20u);
    for (const wxHtmlHelpDataItems* items : {&book.GetContentsArray(), &book.GetIndexArray()}) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const wxString page = (*items)[i].GetFullPath();
            EXPECT_TRUE(fs::is_regular_file(fs::path(page.utf8_string()))) << page;
        }
    }
}

// The pages behind the Help menu's web links, which the window opens by default.
TEST(HelpBook, LinkPagesExist) {
    for (const char* page :
         {"index.html", "home.html", "updates.html", "support.html", "maker.html"})
        EXPECT_TRUE(fs::is_regular_file(kHelp / page)) << page;
}

// A setting a page tells of ("<code>name = value</code>") is a line of the installation's
// settings, with the value it is installed with.
TEST(HelpBook, TheSettingsItTellsOfAreTheInstallations) {
    const std::string settings = "\n" + ReadText(fs::path(QV_BIN_DIR) / "system.settings");
    static const std::regex told(R"re(<code>([A-Za-z.]+ = [^<]*)</code>)re");
    int count = 0;
    for (const auto& item : fs::directory_iterator(kHelp)) {
        if (item.path().extension() != ".html") continue;
        for (const std::string& line : Matches(ReadText(item.path()), told)) {
            ++count;
            EXPECT_NE(settings.find("\n" + line + "\n"), std::string::npos)
                << item.path().filename() << ": " << line;
        }
    }
    EXPECT_GE(count, 1);
}

TEST(HelpBook, PagesAreWellFormedAndTheirLocalLinksResolve) {
    static const std::regex href(R"re(href="([^"#?:]*)[#?"])re");
    std::string pages;
    int count = 0;
    for (const auto& item : fs::directory_iterator(kHelp)) {
        if (item.path().extension() != ".html") continue;
        ++count;
        pages += " '" + item.path().string() + "'";
        const std::string name = item.path().filename().string();
        for (const std::string& target : Matches(ReadText(item.path()), href)) {
            if (target.empty()) continue;
            EXPECT_TRUE(fs::is_regular_file(kHelp / target)) << name << " -> " << target;
        }
    }
    EXPECT_GE(count, 20);
    // Well-formed as XML, so every HTML reader takes them as written.
    std::FILE* pipe = popen(("xmllint --noout" + pages + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        report.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << report;
    EXPECT_EQ(report, "");
}

}  // namespace
