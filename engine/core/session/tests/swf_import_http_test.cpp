// A movie fetched over HTTP from 127.0.0.1 and imported by markup: the path's spaces travel as
// "%20", a redirect by path stays on the server's own port, and a relative Location resolves
// against the path of the request it answers.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/session/tests/gallery_support.h"
#include "tests/support/fake_http_server.h"

namespace quenvar {
namespace {

using namespace gallery;

TEST(SwfImportHttp, MovieFetchedThroughRedirectsImports) {
    const fs::path source = CompileGallery("shape_commands");
    std::ifstream in(source, std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(movie.empty());

    test_support::FakeServer server({"HTTP/1.1 302 Found\r\nLocation: /other place/a.swf\r\n\r\n",
                                     "HTTP/1.1 301 Moved\r\nLocation: b.swf\r\n\r\n",
                                     "HTTP/1.0 200 OK\r\nContent-Length: " +
                                         std::to_string(movie.size()) + "\r\n\r\n" + movie});
    const std::string folder = "http-import-" + std::to_string(getpid());
    const fs::path markup = swf_tools::ScratchFile(folder, "fetch.mml");
    std::ofstream(markup) << "<MovieClip src=\"" << server.Url("/my dir/movie one.swf")
                          << "\" flags=\"merge\"/>\n";
    const fs::path out = swf_tools::ScratchFile(folder, "fetch.swf");
    const std::string command =
        std::string(QV_BIN_DIR) + "/mmlc " + markup.string() + " -o " + out.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<std::string>& requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].starts_with("GET /my%20dir/movie%20one.swf ")) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("GET /other%20place/a.swf ")) << requests[1];
    EXPECT_TRUE(requests[2].starts_with("GET /other%20place/b.swf ")) << requests[2];
    const std::string port = ":" + std::to_string(server.Port());
    for (const std::string& request : requests) {
        EXPECT_NE(request.find("Host: 127.0.0.1" + port), std::string::npos) << request;
    }
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    // Every shape of the movie arrived.
    const std::size_t shapes = Count(Dump(source), "\"initialStyles\"");
    EXPECT_GT(shapes, 0u);
    EXPECT_EQ(Count(Dump(out), "\"initialStyles\""), shapes);
}

}  // namespace
}  // namespace quenvar
