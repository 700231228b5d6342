// Test helpers that read SWF tags back with an independent parser: the tags a test wrote are
// wrapped in a minimal one-frame movie, parsed by the check tools' swfdump, and printed as JSON
// lines with sorted keys (shape records as absolute paths, see fixtures/swf/swf_paths.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/output/swf_tag_stream.h"
#include "tests/support/swf_tools.h"

namespace quenvar::swf_check {

using Bytes = std::vector<std::uint8_t>;

inline Bytes StreamBytes(const SwfTagStream& stream) {
    return Bytes(stream.Data(), stream.Data() + stream.Position());
}

using swf_tools::WrapMovie;

// The header line, then one line per tag.
inline std::vector<std::string> DumpMovie(const Bytes& movie, const std::string& name) {
    std::filesystem::create_directories(QV_TEST_TMP);
    const std::string path = std::string(QV_TEST_TMP) + "/" + name + ".swf";
    swf_tools::WriteFile(path, movie);
    const std::string command = swf_tools::DumpCommand() + " " + path + " | /usr/bin/python3 " +
                                QV_SOURCE_DIR + "/engine/output/tests/fixtures/swf/swf_paths.py";
    std::vector<std::string> lines;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string line;
    int c;
    while ((c = std::fgetc(pipe)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << "swfdump could not read " << path;
    return lines;
}

// The tags of a stream as read back; the header line is dropped, the trailing ShowFrame kept.
inline std::vector<std::string> DumpTags(const SwfTagStream& stream, std::uint8_t version,
                                         const std::string& name) {
    std::vector<std::string> lines = DumpMovie(WrapMovie(StreamBytes(stream), version), name);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

}  // namespace quenvar::swf_check

#define QV_REQUIRE_SWFDUMP()                                                                 \
    do {                                                                                     \
        if (!::quenvar::swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump not installed"; \
    } while (0)
