// A cache of installed-font matches kept on disk between runs.
//
// Matching one family through fontconfig first loads its whole configuration (dozens of XML
// files) and costs far more than the compilation of a small movie with text. The answers only
// change when that configuration, the installed fonts or the environment fontconfig reads
// change, so they are kept in a small file of the user's cache folder together with what they
// depend on: the environment values, and the state (type, device, inode, size, modification
// time) of every file and folder that fontconfig's answers depend on. A later process trusts
// the file only while every value and state is still the same, and a found font only while its
// own file is unchanged; on any doubt the answer comes from fontconfig again and the file is
// written anew.
//
// One file per environment (its name carries a checksum of the values), replaced whole through
// a temporary file and a rename, so concurrent processes never see a partial file; the last
// writer wins. A damaged, foreign or oversized file is ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quenvar {

// Limits of the cache file: larger files, longer texts and longer lists are not read.
inline constexpr std::size_t kMaxFontMatchCacheBytes = 1u << 20;
inline constexpr std::size_t kMaxFontMatchTextBytes = 4096;
inline constexpr std::size_t kMaxFontMatchEnvironment = 64;
inline constexpr std::size_t kMaxFontMatchWatched = 4096;
inline constexpr std::size_t kMaxFontMatchRecords = 256;

// A request for an installed font; the family in UTF-8.
struct FontMatchRequest {
    std::string family;
    std::uint32_t style = 0;
    std::int32_t charset = 0;

    bool operator==(const FontMatchRequest&) const = default;
};

// The answer to a request.
struct FontMatchResult {
    // False when no installed font can serve at all.
    bool found = false;
    std::string file;
    std::int32_t faceIndex = 0;
    // The family the font is installed under (UTF-8).
    std::string family;
    // Whether the font serves the requested name (itself or a configured alias).
    bool served = false;

    bool operator==(const FontMatchResult&) const = default;
};

// What stat tells of a path; a missing path has only its name.
struct PathState {
    std::string path;
    bool exists = false;
    std::uint32_t type = 0;  // the file type bits of st_mode
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const PathState&) const = default;
};

// The path's state now (following symbolic links).
PathState ReadPathState(const std::string& path);

struct FontMatchRecord {
    FontMatchRequest request;
    FontMatchResult result;
    // The found font's file as it was when matched (unused when nothing was found).
    PathState fontFile;
};

struct FontMatchCacheContent {
    std::vector<std::string> environment;
    std::vector<PathState> watched;
    std::vector<FontMatchRecord> records;
};

std::vector<std::uint8_t> EncodeFontMatchCache(const FontMatchCacheContent& content);
// False, with `content` unspecified, for anything that is not a whole, intact cache file within
// the limits.
bool DecodeFontMatchCache(std::span<const std::uint8_t> bytes, FontMatchCacheContent& content);

// The folder of the engine's cache files: "$XDG_CACHE_HOME/quenvar", else
// "$HOME/.cache/quenvar" (each only when absolute); empty when there is neither. Not created.
std::string EngineCacheFolder();

// Where matches come from when the cache cannot answer: fontconfig, or a stand-in in tests.
class FontMatchSource {
public:
    enum class Outcome { kAnswered, kFailed };

    virtual ~FontMatchSource() = default;
    // kFailed when no answer can be given now (the configuration cannot be loaded); such a
    // request is not remembered.
    virtual Outcome Match(const FontMatchRequest& request, FontMatchResult& result) = 0;
    // The files and folders whose change may change an answer; asked after a Match.
    virtual std::vector<std::string> WatchedPaths() = 0;
};

// The matches of one environment: remembered in memory, read from and written to the cache
// folder. Not thread-safe.
class FontMatchCache {
public:
    // `folder` holds the cache files (created when first written; empty: nothing is read or
    // written). `environment` lists the values the answers depend on. The answers are written
    // out only when every watched path was last changed before `changedBeforeNs` (nanoseconds
    // since the epoch): a change after the source loaded its configuration would otherwise be
    // taken for the state the answers were made under.
    FontMatchCache(std::string folder, std::vector<std::string> environment,
                   std::int64_t changedBeforeNs);

    // The answer from memory, the cache file or the source; false when the source failed.
    bool Find(const FontMatchRequest& request, FontMatchSource& source, FontMatchResult& result);

    // The cache file of this environment (empty without a folder).
    const std::string& FilePath() const { return filePath_; }

private:
    enum class Origin {
        kFile,      // read from the cache file, its font file not checked yet
        kFileFont,  // read from the cache file, its font file unchanged
        kSource,    // answered by the source in this process
    };
    struct Entry {
        FontMatchRecord record;
        Origin origin;
    };

    // Reads the cache file once and keeps its records when everything they depend on holds.
    void Load();
    void Save(FontMatchSource& source);

    std::string filePath_;
    std::vector<std::string> environment_;
    std::int64_t changedBeforeNs_;
    bool loaded_ = false;
    // Whether the cache file was read and held, with the watched states it held under.
    bool fileHolds_ = false;
    std::vector<PathState> fileWatched_;
    std::vector<Entry> entries_;
};

}  // namespace quenvar
