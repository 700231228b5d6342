// The context every part of a compile shares: the directories references resolve against, the
// stack of files being included, the local copies of downloaded files, the messages of the
// movie, the movie's variables and the process-wide font server and component registry.
//
// One lives inside each engine session for the session's whole life; Reset at the end of every
// movie discards what belongs to that movie.
#pragma once

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/data_set.h"
#include "engine/core/variable_store.h"

namespace quenvar {

class ByteBuffer;
class FontServer;
class ComponentRegistry;

// Longest directory or local path, in units (buffers of 260 with the terminator).
inline constexpr std::size_t kMaxPathUnits = 259;
// Longest media URL directory, in units.
inline constexpr std::size_t kMaxUrlUnits = 2083;
// Longest message text, in units.
inline constexpr std::size_t kMaxMessageUnits = 4094;
// Messages alike (the same kind, code, file and text but for the line they name) kept one by
// one in a compile; from the next one on they share one record that counts them.
inline constexpr std::size_t kRepeatsShown = 5;
// Compatibility level when nothing asks for older behaviour.
inline constexpr std::int32_t kCompatibilityCurrent = INT_MAX;

// Budgets of one compile, unless the settings say otherwise.
inline constexpr std::uint64_t kDefaultIncludeBudget = 10000;
inline constexpr std::uint64_t kDefaultExpansionBudget = 256u << 20;
inline constexpr std::uint64_t kDefaultDownloadBudgetSeconds = 120;

// MessageKind bits.
inline constexpr std::uint8_t kMessageError = 1;
inline constexpr std::uint8_t kMessageWarning = 2;
inline constexpr std::uint8_t kMessageInfo = 4;
inline constexpr int kAllMessageKinds = 7;

struct MessageRecord {
    std::optional<std::u16string> includeChain;  // none when nothing was being included
    std::int32_t frame = -1;                     // -1: no frame
    std::u16string text;
    std::int32_t code = 0;
    std::uint8_t kind = kMessageError;
};

// One download asked of the download function.
struct UrlDownload {
    const char16_t* url = nullptr;
    const char16_t* localPath = nullptr;  // an existing file that receives the resource
    // The download ends by then at the latest: what is left of the compile's download budget.
    std::chrono::steady_clock::time_point deadline;
    // Servers that failed earlier in the compile, named as the function named them: a request
    // to one of them fails at once.
    std::span<const std::string> failedServers;
    // Set by the function when a server of this download could not be reached, refused or
    // timed out: the name that marks it in `failedServers` from then on.
    std::string failedServer;
};

// Fetches `download.url` into `download.localPath`: 1 when the whole resource was written, else
// 0 (the file may then be left behind; the caller deletes it).
using UrlDownloadFunction = std::function<int(UrlDownload& download)>;
// Told now and then how far a long compile has come, in thousandths (-1: not known); false
// stops the compile.
using CompileProgressFunction = std::function<bool(int thousandths)>;

class CompileState {
public:
    CompileState();
    ~CompileState();
    CompileState(const CompileState&) = delete;
    CompileState& operator=(const CompileState&) = delete;

    // End of a movie: deletes the temporary files, drops messages and include names and
    // empties the base and library directories. The media URL directory, the variables, the
    // font server, the registry, the downloader and the compatibility level stay.
    void Reset();
    // Deletes the temporary files (downloads) of the movie.
    void DeleteTempFiles();

    // Base: copied (kMaxPathUnits at most), '\' turned into '/', '/' appended unless present
    // (empty stays empty). Library: the same with '/' appended even to an empty text; null
    // means the base followed by "lib/".
    void SetDirectories(const char16_t* baseDirectory, const char16_t* libraryDirectory);
    const std::u16string& BaseDirectory() const { return baseDirectory_; }
    const std::u16string& LibraryDirectory() const { return libraryDirectory_; }
    // Copied, kMaxUrlUnits at most.
    void SetMediaUrlDirectory(std::u16string_view folder);
    const std::u16string& MediaUrlDirectory() const { return mediaUrlDirectory_; }

    // Include stack, outermost first.
    int PushInclude(std::u16string_view name);
    void PopInclude();
    // 1 when a name on the stack equals `name` without case, or names the same file (device and
    // inode), however it was reached (links, "./", other spellings).
    int IsIncluded(const char16_t* name) const;
    // Counts one include of a markup or script file against the budget of a compile (the setting
    // "system.includebudget", kDefaultIncludeBudget when unset); 1, or 0 after an error naming
    // `name` once the budget is spent.
    int CountInclude(const char16_t* name);
    std::span<const std::u16string> Includes() const { return includes_; }
    // The folder (with '/' at its end) of the innermost / outermost name that does not begin
    // with "*/": 1, or 0 (folder emptied) when there is none.
    int CurrentIncludeDirectory(std::u16string& folder) const;
    int RootIncludeDirectory(std::u16string& folder) const;

    // Appends a (source URL, local path) pair of copies; its index.
    int AddTempFile(const char16_t* url, const char16_t* localPath);
    // Creates a new private temporary file, registers it without URL and returns its path
    // ('/' separators, owned by the list); null when none can be made.
    const char16_t* NewTempFile();
    std::size_t TempFileCount() const { return tempFiles_.size(); }

    // The local path of a reference, kMaxPathUnits at most: "http://" addresses are downloaded
    // once per movie into temporary files ("http://./rest" is relative to the media URL
    // directory); "~/", "'/" and "^/" lie below the library, base and root include directory;
    // absolute paths stay; anything else is relative to `baseFolder` or, when it is null, to
    // the current include directory. 1, or 0 when a download fails or a movie-relative
    // address has no media URL directory.
    // All downloads of a compile together may take "system.downloadbudget" seconds
    // (kDefaultDownloadBudgetSeconds when unset); past that an error is reported and every
    // further download fails at once, as does every download from a server that failed
    // earlier in the compile.
    int ResolvePath(const char16_t* reference, std::u16string& out, const char16_t* baseFolder);
    // The store's text expansion with this state's drop flag. All expansions of a compile
    // together may write at most "system.expansionbudget" bytes (kDefaultExpansionBudget when
    // unset); past that an error is reported and the expansion fails (0).
    int ExpandText(std::u16string_view text, ByteBuffer& out, int keepTerminator);

    // Records a message (text formatted by the engine's UTF-16 formatter, kMaxMessageUnits at
    // most) with the include chain; the index of its record. Past kRepeatsShown messages alike,
    // the next one's record stands for it and all later ones: "TEXT (and N more like it)".
    int ReportError(std::uint8_t kind, std::int32_t frame, std::int32_t code,
                    const char16_t* format, ...);
    int VReportError(std::uint8_t kind, std::int32_t frame, std::int32_t code,
                     const char16_t* format, std::va_list args);
    std::span<const MessageRecord> Messages() const { return messages_; }
    // Messages reported in the movie, those counted in another's record too.
    std::size_t ReportCount() const { return reportCount_; }

    // The name messages give the main input when no file of its own is being read (the host's
    // markup file or project; "untitled" for a document without one). Kept across movies.
    void SetSourceName(std::u16string_view name) { sourceName_ = name; }
    const std::u16string& SourceName() const { return sourceName_; }

    // Message kinds to log: from "system.log" ("er", "wa", "nf" anywhere, without case); all
    // kinds when it is missing or not text.
    int LogMask();
    // One UTF-16 line "[ewi] In chain[ on frame N]: text\n" per enabled message, appended
    // without terminator.
    void WriteLogLines(ByteBuffer& out) { WriteLogLines(out, LogMask()); }
    // The same for the messages whose kind shares a bit with `kinds`.
    void WriteLogLines(ByteBuffer& out, int kinds) const;

    VariableStore& Variables() { return variables_; }
    DataSetLoader& DataSets() { return dataSets_; }

    FontServer* GetFontServer() const { return fontServer_; }
    void SetFontServer(FontServer* fontServer) { fontServer_ = fontServer; }
    ComponentRegistry* GetComponentRegistry() const { return componentRegistry_; }
    void SetComponentRegistry(ComponentRegistry* registry) { componentRegistry_ = registry; }
    void SetUrlDownloader(UrlDownloadFunction download) { download_ = std::move(download); }

    std::int32_t CompatibilityLevel() const { return compatibility_; }
    void SetCompatibilityLevel(std::int32_t level) { compatibility_ = level; }
    // Non-zero: references to missing variables are left out of expansions.
    int DropUnknown() const { return dropUnknown_; }
    void SetDropUnknown(int drop) { dropUnknown_ = drop; }
    // The progress check of the compiles to come (none: they run to their end).
    void SetProgressCheck(CompileProgressFunction check) {
        progress_ = std::move(check);
        stopped_ = false;
    }
    // Whether the compile may go on, asking the progress check with `thousandths` done; once
    // it said stop, false until the next check is set.
    bool KeepGoing(int thousandths);
    bool Stopped() const { return stopped_; }
    // While `text` is read, its reader's place in it stands for the compile's progress from
    // `from` to `to` thousandths; an empty text ends that.
    void SetProgressSpan(std::u16string_view text, int from, int to) {
        progressText_ = text;
        progressFrom_ = from;
        progressTo_ = to;
    }
    // KeepGoing for a reader at `offset` in `text`, asking the check once in many tags.
    bool KeepReading(std::u16string_view text, std::size_t offset);

    // Non-zero: messages carry the whole include chain, else the innermost name only.
    int IncludeChainFlag() const { return includeChain_; }
    void SetIncludeChainFlag(int whole) { includeChain_ = whole; }

private:
    struct TempFile {
        std::optional<std::u16string> url;
        std::u16string localPath;
    };

    int ResolveDownload(std::u16string_view reference, std::u16string& out);
    // 1 while the download budget lasts; else 0 after an error naming `url` (once a compile).
    int DownloadBudgetLeft(std::chrono::seconds budget, const std::u16string& url);
    std::optional<std::u16string> IncludeChain() const;
    // A whole number of the settings, `fallback` when unset or not a number >= 0.
    std::uint64_t BudgetSetting(const char16_t* name, std::uint64_t fallback);

    std::deque<TempFile> tempFiles_;  // a deque, so handed-out paths never move
    std::vector<std::u16string> includes_;
    // The device and inode of each name on the include stack ({0, 0}: no such file).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> includeFiles_;
    std::uint64_t includesCounted_ = 0;
    std::uint64_t expandedBytes_ = 0;
    std::chrono::steady_clock::duration downloadTime_{};
    std::vector<std::string> failedServers_;
    bool includeBudgetReported_ = false;
    bool expansionBudgetReported_ = false;
    bool downloadBudgetReported_ = false;
    std::vector<MessageRecord> messages_;
    // Messages alike: how many were reported, and the record that counts those past the shown.
    struct Repeat {
        std::size_t count = 0;
        std::size_t record = 0;
        std::u16string text;  // the counting record's own text
    };
    std::unordered_map<std::u16string, Repeat> repeats_;
    std::size_t reportCount_ = 0;
    std::u16string sourceName_;
    std::u16string mediaUrlDirectory_;
    VariableStore variables_;
    DataSetLoader dataSets_{variables_};
    int dropUnknown_ = 0;
    int includeChain_ = 1;
    std::u16string libraryDirectory_;
    std::u16string baseDirectory_;
    FontServer* fontServer_ = nullptr;
    ComponentRegistry* componentRegistry_ = nullptr;
    std::int32_t compatibility_ = kCompatibilityCurrent;
    UrlDownloadFunction download_;
    CompileProgressFunction progress_;
    bool stopped_ = false;
    std::u16string_view progressText_;
    int progressFrom_ = 0;
    int progressTo_ = 0;
    std::uint32_t tagsRead_ = 0;
};

}  // namespace quenvar
