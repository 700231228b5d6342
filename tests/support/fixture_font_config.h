// The fontconfig configuration of the font fixtures: only the few fonts in
// engine/movie/tests/fixtures/fonts/system, so results do not depend on the machine's fonts.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quenvar_tests {

// The folder of the font fixtures, with a closing slash.
inline std::string FontFixtureDir() {
    return std::string(QV_SOURCE_DIR) + "/engine/movie/tests/fixtures/fonts/";
}

// Writes the configuration to `file` with the fixture's folder filled in, and fontconfig's
// caches kept in `caches` when one is given; false when its template cannot be read.
inline bool WriteFixtureFontConfig(const std::filesystem::path& file,
                                   const std::filesystem::path& caches = {}) {
    const std::string folder = FontFixtureDir();
    std::ifstream in(folder + "fonts.conf.in");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = "@FIXTURE@";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    text.replace(at, marker.size(), folder);
    // The first folder named is the one fontconfig writes its caches to.
    if (!caches.empty()) {
        const std::string start = "<fontconfig>";
        const std::size_t after = text.find(start);
        if (after == std::string::npos) return false;
        text.insert(after + start.size(), "\n  <cachedir>" + caches.string() + "</cachedir>");
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return true;
}

// What a shell command starts with to run a program under a memory limit of `kilobytes` on the
// fixture's fonts, with caches of its own: a font scan that runs out of memory writes its
// folder's cache without the fonts it could not open, for every later program to miss (as root,
// in the system's cache folder).
// fontconfig also says which configuration file it reads, on the output, unbuffered.
inline std::string UnderMemoryLimit(int kilobytes, const std::filesystem::path& scratch) {
    WriteFixtureFontConfig(scratch / "fonts.conf", scratch / "fontconfig");
    // Each run starts without the caches an earlier one left, which may lack fonts.
    return "rm -rf '" + (scratch / "fontconfig").string() + "'; ulimit -v " +
           std::to_string(kilobytes) + "; FC_DEBUG=1024 FONTCONFIG_FILE='" +
           (scratch / "fonts.conf").string() + "' XDG_CACHE_HOME='" + (scratch / "cache").string() +
           "' stdbuf -o0 ";
}

// Whether such a run, whose output was `trace`, died of a signal (the shell reports it as 128 and
// its number) inside fontconfig's reading of a configuration file: it began one and did not
// finish it. fontconfig reads the system's template files whatever configuration it is given,
// and its parser can crash where memory runs out. Not the program's to prevent.
inline bool DiedInFontconfigsStart(int exit, const std::string& trace) {
    const std::size_t last = trace.rfind("\n\t");
    if (exit <= 128 || last == std::string::npos) return false;
    const std::size_t end = trace.find('\n', last + 1);
    const std::string_view line(trace.data() + last + 1,
                                (end == std::string::npos ? trace.size() : end) - last - 1);
    return (line.starts_with("\tLoading config file") || line.starts_with("\tScanning config")) &&
           !line.ends_with(" done");
}

}  // namespace quenvar_tests
