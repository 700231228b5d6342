/*
 * Answers font match requests from a list in memory, backed by one cache file for each environment
 * checksum. The first Find reads that file, whose records enter the list only if its checksum, its
 * environment and the current state of each watched path all agree. A request not in the list goes
 * to the source, and its answer is appended and the file rewritten by Save. Each entry's origin
 * decides whether its font file must still be checked and whether Save may write it again. Trouble
 * with the file costs only repeated matching, since the list works without it.
 */
#include "engine/movie/font_match_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/core/checksum.h"
#include "engine/core/file_replace.h"
#include "engine/core/files.h"

namespace quenvar {

namespace {

// "QVFM" and the format version, then the body's size and CRC-32, then the body.
constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'F', 'M'};
constexpr std::uint32_t kFormatVersion = 1;
// Four fields of four bytes: magic, version, body size and body CRC-32.
constexpr std::size_t kHeaderBytes = 16;

class Writer {
public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U32(std::uint32_t value) {
        // Lowest byte first, so 0x12345678 is stored as 78 56 34 12 whatever the machine's byte
        // order.
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(value >> shift & 0xFF);
    }
    void U64(std::uint64_t value) {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void Text(const std::string& text) {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Every read fails once the bytes run out, and keeps failing.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& value) {
        if (!Take(1)) return false;
        value = bytes_[at_ - 1];
        return true;
    }
    bool U32(std::uint32_t& value) {
        if (!Take(4)) return false;
        value = 0;
        // Take has already moved at_ past the four bytes, so they lie at at_ - 4 to at_ - 1; going
        // from the last to the first undoes the writer's order.
        for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[at_ - 4 + i];
        return true;
    }
    bool U64(std::uint64_t& value) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!U32(low) || !U32(high)) return false;
        value = std::uint64_t{high} << 32 | low;
        return true;
    }
    bool Bool(bool& value) {
        std::uint8_t byte = 0;
        // Bytes other than 0 and 1 are refused, not read as true.
        if (!U8(byte) || byte > 1) return false;
        value = byte != 0;
        return true;
    }
    bool Text(std::string& text) {
        std::uint32_t size = 0;
        // The length is checked against the limit before any byte is taken, so a damaged length
        // can't cause a large allocation.
        if (!U32(size) || size > kMaxFontMatchTextBytes || !Take(size)) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_ - size), size);
        return true;
    }
    // A count of items that each take at least `minItemBytes`, within `limit`.
    bool Count(std::size_t limit, std::size_t minItemBytes, std::size_t& count) {
        std::uint32_t value = 0;
        // The division bounds the later resize by what the remaining bytes could hold: with 100
        // bytes left and items of at least 41, a count of 3 is refused.
        if (!U32(value) || value > limit || value > (bytes_.size() - at_) / minItemBytes) {
            return false;
        }
        count = value;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    bool Take(std::size_t n) {
        // Compared by subtraction because at_ + n could overflow; at_ never passes the size, so
        // the difference can't wrap.
        if (n > bytes_.size() - at_) return false;
        at_ += n;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// An empty path's length, the exists byte, the type and four 64-bit fields: 41 bytes. It must
// follow PutPathState, as too large a value would make Count refuse valid files.
constexpr std::size_t kPathStateMinBytes = 4 + 1 + 4 + 8 * 4;

void PutPathState(Writer& out, const PathState& state) {
    out.Text(state.path);
    out.U8(state.exists ? 1 : 0);
    out.U32(state.type);
    out.U64(state.device);
    out.U64(state.inode);
    out.U64(state.size);
    out.U64(static_cast<std::uint64_t>(state.modifiedNs));
}

// Reads the fields in the order PutPathState writes them; on false, state may be partly filled.
bool GetPathState(Reader& in, PathState& state) {
    std::uint64_t modified = 0;
    if (!in.Text(state.path) || !in.Bool(state.exists) || !in.U32(state.type) ||
        !in.U64(state.device) || !in.U64(state.inode) || !in.U64(state.size) || !in.U64(modified)) {
        return false;
    }
    // The time travels as its unsigned bit pattern, so times before 1970, which are negative, come
    // back unchanged.
    state.modifiedNs = static_cast<std::int64_t>(modified);
    return true;
}

// The fixed fields of a record with its two texts empty, then the font file's state: 26 + 41 = 67
// bytes.
constexpr std::size_t kRecordMinBytes = 4 + 4 + 4 + 1 + 1 + 4 + 4 + 4 + kPathStateMinBytes;

// Gives an empty vector on any failure, which DecodeFontMatchCache then refuses as shorter than a
// header.
std::vector<std::uint8_t> ReadCacheFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return bytes;
    struct stat info {};
    // Checked on the open descriptor, so the answer concerns the very file that is read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxFontMatchCacheBytes) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // One read may deliver less than asked for, so reading goes on until the size is reached,
        // the file ends or an error comes.
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        // A file that changed size while being read is not trusted.
        if (done != bytes.size()) bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// The name of the environment's cache file: its values' checksum in hexadecimal.
std::string CacheFileName(const std::vector<std::string>& environment) {
    std::uint32_t crc = kCRC32Start;
    for (const std::string& value : environment) {
        // Complementing the result turns it back into a running value for the next string. The
        // terminator keeps the borders between values: without it {"ab", "c"} and {"a", "bc"}
        // would give the same name.
        crc = ~CRC32Update(crc, std::span(reinterpret_cast<const std::uint8_t*>(value.data()),
                                          value.size() + 1));  // with the terminator
    }
    char name[32];
    std::snprintf(name, sizeof name, "font-matches-%08x", ~crc);
    return name;
}

// Whether the record's texts stay within what DecodeFontMatchCache reads.
bool FitsCacheFile(const FontMatchRecord& record) {
    for (const std::string* text : {&record.request.family, &record.result.file,
                                    &record.result.family, &record.fontFile.path}) {
        if (text->size() > kMaxFontMatchTextBytes) return false;
    }
    return true;
}

// An equal time counts as changed: for a limit of 100, a file modified at 99 passes and one at 100
// does not. A path that doesn't exist never counts.
bool ChangedSince(const PathState& state, std::int64_t timeNs) {
    return state.exists && state.modifiedNs >= timeNs;
}

}  // namespace

PathState ReadPathState(const std::string& path) {
    PathState state;
    state.path = path;
    struct stat info {};
    // Whatever the reason stat fails, only the path is set, so two failed readings of one path
    // compare equal and a missing path can be watched too.
    if (::stat(path.c_str(), &info) != 0) return state;
    state.exists = true;
    // Only the file type bits are kept; a change of permissions alone doesn't alter the state.
    state.type = info.st_mode & S_IFMT;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return state;
}

// The order of fields here is the file format: DecodeFontMatchCache must read the same order, and
// a change to it needs a new kFormatVersion.
std::vector<std::uint8_t> EncodeFontMatchCache(const FontMatchCacheContent& content) {
    Writer body;
    body.U32(static_cast<std::uint32_t>(content.environment.size()));
    for (const std::string& value : content.environment) body.Text(value);
    body.U32(static_cast<std::uint32_t>(content.watched.size()));
    for (const PathState& state : content.watched) PutPathState(body, state);
    body.U32(static_cast<std::uint32_t>(content.records.size()));
    for (const FontMatchRecord& record : content.records) {
        body.Text(record.request.family);
        body.U32(record.request.style);
        body.U32(static_cast<std::uint32_t>(record.request.charset));
        body.U8(record.result.found ? 1 : 0);
        body.U8(record.result.served ? 1 : 0);
        body.U32(static_cast<std::uint32_t>(record.result.faceIndex));
        body.Text(record.result.file);
        body.Text(record.result.family);
        PutPathState(body, record.fontFile);
    }

    // The header comes second because it needs the finished body's size and checksum.
    Writer file;
    for (const std::uint8_t byte : kMagic) file.U8(byte);
    file.U32(kFormatVersion);
    file.U32(static_cast<std::uint32_t>(body.Bytes().size()));
    file.U32(CRC32Update(kCRC32Start, body.Bytes()));
    file.Bytes().insert(file.Bytes().end(), body.Bytes().begin(), body.Bytes().end());
    return std::move(file.Bytes());
}

// False may leave content half filled, so a caller must then discard it.
bool DecodeFontMatchCache(std::span<const std::uint8_t> bytes, FontMatchCacheContent& content) {
    if (bytes.size() < kHeaderBytes || bytes.size() > kMaxFontMatchCacheBytes ||
        !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
        return false;
    }
    Reader header(bytes.subspan(4, kHeaderBytes - 4));
    std::uint32_t version = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    // These results need no check: the size test above guarantees the twelve bytes.
    header.U32(version);
    header.U32(size);
    header.U32(crc);
    const std::span<const std::uint8_t> body = bytes.subspan(kHeaderBytes);
    if (version != kFormatVersion || size != body.size() || crc != CRC32Update(kCRC32Start, body)) {
        return false;
    }

    Reader in(body);
    content = FontMatchCacheContent{};
    std::size_t count = 0;
    // An environment value takes at least the four bytes of its length.
    if (!in.Count(kMaxFontMatchEnvironment, 4, count)) return false;
    content.environment.resize(count);
    for (std::string& value : content.environment) {
        if (!in.Text(value)) return false;
    }
    if (!in.Count(kMaxFontMatchWatched, kPathStateMinBytes, count)) return false;
    content.watched.resize(count);
    for (PathState& state : content.watched) {
        if (!GetPathState(in, state)) return false;
    }
    if (!in.Count(kMaxFontMatchRecords, kRecordMinBytes, count)) return false;
    content.records.resize(count);
    for (FontMatchRecord& record : content.records) {
        std::uint32_t charset = 0;
        std::uint32_t faceIndex = 0;
        if (!in.Text(record.request.family) || !in.U32(record.request.style) || !in.U32(charset) ||
            !in.Bool(record.result.found) || !in.Bool(record.result.served) || !in.U32(faceIndex) ||
            !in.Text(record.result.file) || !in.Text(record.result.family) ||
            !GetPathState(in, record.fontFile)) {
            return false;
        }
        record.request.charset = static_cast<std::int32_t>(charset);
        record.result.faceIndex = static_cast<std::int32_t>(faceIndex);
    }
    // Bytes left over after the last record make the whole file invalid.
    return in.AtEnd();
}

std::string EngineCacheFolder() {
    const std::string base = UserBaseFolder("XDG_CACHE_HOME", ".cache");
    // An empty base stays empty instead of becoming "/quenvar"; FontMatchCache takes an empty
    // folder as having no file.
    return base.empty() ? base : base + "/quenvar";
}

FontMatchCache::FontMatchCache(std::string folder, std::vector<std::string> environment,
                               std::int64_t changedBeforeNs)
    : environment_(std::move(environment)), changedBeforeNs_(changedBeforeNs) {
    // Uses the member because the parameter has been moved from. Without a folder filePath_ stays
    // empty, which turns off both Load and Save.
    if (!folder.empty()) filePath_ = folder + "/" + CacheFileName(environment_);
}

void FontMatchCache::Load() {
    // Set before anything can fail, so a missing or refused file isn't tried again at every Find.
    loaded_ = true;
    if (filePath_.empty()) return;
    FontMatchCacheContent content;
    if (!DecodeFontMatchCache(ReadCacheFile(filePath_), content) ||
        content.environment != environment_) {
        return;
    }
    for (const PathState& state : content.watched) {
        // A single changed path drops all records of the file, since any of the answers may depend
        // on it.
        if (ReadPathState(state.path) != state) return;
    }
    fileWatched_ = std::move(content.watched);
    fileHolds_ = true;
    for (FontMatchRecord& record : content.records) {
        entries_.push_back({std::move(record), Origin::kFile});
    }
}

bool FontMatchCache::Find(const FontMatchRequest& request, FontMatchSource& source,
                          FontMatchResult& result) {
    if (!loaded_) Load();
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&request](const Entry& e) {
        return e.record.request == request;
    });
    if (entry != entries_.end()) {
        // A found font counts only while its file is the one that was matched.
        if (entry->origin != Origin::kFile || !entry->record.result.found ||
            ReadPathState(entry->record.result.file) == entry->record.fontFile) {
            // The new origin spares later calls the check of the font file, yet still marks the
            // record as the file's, so Save keeps treating it as such.
            if (entry->origin == Origin::kFile) entry->origin = Origin::kFileFont;
            result = entry->record.result;
            return true;
        }
        entries_.erase(entry);
    }

    FontMatchRecord record;
    record.request = request;
    // Without an answer nothing is stored, so the next Find for this request asks the source
    // again. An answer that no font was found is stored like any other.
    if (source.Match(request, record.result) != FontMatchSource::Outcome::kAnswered) return false;
    if (record.result.found) record.fontFile = ReadPathState(record.result.file);
    result = record.result;
    entries_.push_back({std::move(record), Origin::kSource});
    Save(source);
    return true;
}

void FontMatchCache::Save(FontMatchSource& source) {
    if (filePath_.empty()) return;
    std::vector<std::string> paths = source.WatchedPaths();
    // Sorted and without duplicates, so that the comparison with fileWatched_, which depends on
    // order, isn't upset by the order in which the source lists its paths.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    FontMatchCacheContent content;
    content.environment = environment_;
    if (paths.size() > kMaxFontMatchWatched) return;
    for (const std::string& path : paths) {
        content.watched.push_back(ReadPathState(path));
        if (path.size() > kMaxFontMatchTextBytes ||
            ChangedSince(content.watched.back(), changedBeforeNs_)) {
            return;
        }
    }
    // Records of the file stay true only under the very states they were read with.
    const bool fileHolds = fileHolds_ && fileWatched_ == content.watched;
    for (const Entry& entry : entries_) {
        // A skipped record stays in entries_ and goes on answering in this process; only the file
        // lacks it.
        const FontMatchRecord& record = entry.record;
        if ((entry.origin != Origin::kSource && !fileHolds) ||
            (record.result.found && ChangedSince(record.fontFile, changedBeforeNs_)) ||
            !FitsCacheFile(record)) {
            continue;
        }
        content.records.push_back(record);
    }
    if (content.records.size() > kMaxFontMatchRecords) {
        // Drops from the front, where the oldest entries are: those loaded from the file come
        // before the answers appended since.
        content.records.erase(content.records.begin(),
                              content.records.end() - kMaxFontMatchRecords);
    }
    const std::vector<std::uint8_t> bytes = EncodeFontMatchCache(content);
    // DecodeFontMatchCache refuses anything larger, so writing it would only replace a usable file
    // with an unreadable one.
    if (bytes.size() > kMaxFontMatchCacheBytes) return;
    const std::string folder = filePath_.substr(0, filePath_.rfind('/'));
    if (!MakePrivateFolders(folder)) return;
    ReplaceFileContents(filePath_.c_str(), bytes);
}

}  // namespace quenvar
