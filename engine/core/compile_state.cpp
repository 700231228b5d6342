/*
 * Holds what one compile accumulates: the stack of open includes, the messages, the temporary
 * files, and the budgets for includes, expanded text and download time. ResolvePath turns a
 * reference into a local path; an http address goes on to ResolveDownload, which fetches it into a
 * temporary file or reuses an earlier one. Budgets are read from the variables when they are
 * needed, and refusals are reported through ReportError, which names files from the include stack
 * and folds repeats. Directories must be set and includes pushed before references that depend on
 * them are resolved. Reset deletes the temporary files and clears the counters.
 */
#include "engine/core/compile_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/formatter.h"
#include "engine/core/memory.h"
#include "engine/core/path_text.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

constexpr std::u16string_view kPseudoNamePrefix = u"*/";
constexpr std::u16string_view kHttpScheme = u"http://";
constexpr std::int32_t kIncludeBudgetCode = 1006;
constexpr std::int32_t kExpansionBudgetCode = 1007;
constexpr std::int32_t kDownloadBudgetCode = 1010;
constexpr std::int32_t kRefusedSchemeCode = 1013;
// Addresses of these schemes are never fetched (no TLS, no FTP): never read as local names.
constexpr std::u16string_view kRefusedSchemes[] = {u"https://", u"ftp://"};
// Longer download budgets count as this long, so that deadlines stay within the clock's range.
constexpr std::uint64_t kLongestDownloadBudgetSeconds = std::uint64_t{1} << 32;

using Clock = std::chrono::steady_clock;

void CutTo(std::u16string& text, std::size_t units) {
    if (text.size() > units) text.resize(units);
}

// A directory as the state keeps it: cut, '/' separators, '/' at the end.
std::u16string DirectoryText(const char16_t* text, bool slashWhenEmpty) {
    std::u16string folder = text != nullptr ? text : u"";
    // The cut comes before the separator is added, so an overlong directory does not lose its
    // closing '/'.
    CutTo(folder, kMaxPathUnits);
    PathToForwardSlashes(folder);
    PathAppendSeparator(folder, u'/', slashWhenEmpty);
    return folder;
}

bool IsPseudoName(std::u16string_view name) {
    return name.starts_with(kPseudoNamePrefix);
}

std::u16string NumberText(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

// The device and inode of a file, {0, 0} when there is none.
FileIdentity IdentityOf(std::u16string_view name) {
    // A pseudo name stands for no file, so it must not be looked up on the disk.
    if (name.empty() || IsPseudoName(name)) return {0, 0};
    const std::string path = PathToBytes(name);
    struct stat info {};
    // stat follows symbolic links, so a file reached through a link has the same identity as the
    // file itself.
    if (::stat(path.c_str(), &info) != 0) return {0, 0};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The folder of an include name with '/' at its end; empty for a bare file name.
std::u16string IncludeFolder(std::u16string_view name) {
    std::u16string folder;
    PathGetDirectory(name, folder);
    PathAppendSeparator(folder, u'/', false);
    return folder;
}

// The file name part that a message's include chain shows for a name on the stack.
std::u16string_view ChainPart(std::u16string_view name) {
    if (IsPseudoName(name)) name.remove_prefix(kPseudoNamePrefix.size());
    return PathGetFileName(name);
}

// Appends `text` with each run of digits as one '#'.
void AppendDigitsFolded(std::u16string& key, std::u16string_view text) {
    // Text such as "a12b7" becomes "a#b#", so names that differ just in their numbers give the
    // same key.
    bool inDigits = false;
    for (const char16_t unit : text) {
        const bool digit = unit >= u'0' && unit <= u'9';
        if (!digit)
            key += unit;
        else if (!inDigits)
            key += u'#';
        inDigits = digit;
    }
}

// What makes messages alike: kind, code, file and text, whatever the line they name (at the
// end of the text, and of the inner names that the chain shows).
std::u16string RepeatKey(const MessageRecord& record) {
    // The code is split into its low and high 16 bits, so that two different codes cannot share a
    // key. The frame is left out.
    std::u16string key{static_cast<char16_t>(record.kind), static_cast<char16_t>(record.code),
                       static_cast<char16_t>(static_cast<std::uint32_t>(record.code) >> 16)};
    AppendDigitsFolded(key, record.includeChain.value_or(u""));
    // Separates the chain from the text, so that the end of one cannot be taken for the start of
    // the other.
    key += u'\0';
    std::u16string_view text = record.text;
    const std::size_t line = text.rfind(u" at line ");
    if (line != std::u16string_view::npos &&
        text.find_first_not_of(u"0123456789", line + 9) == std::u16string_view::npos) {
        key += text.substr(0, line);
        AppendDigitsFolded(key, text.substr(line));
    } else {
        key += text;
    }
    return key;
}

}  // namespace

CompileState::CompileState() = default;

CompileState::~CompileState() {
    Reset();
}

bool CompileState::KeepGoing(int thousandths) {
    // Once the callback has asked to stop it is not called again, and this and KeepReading go on
    // returning false.
    if (!stopped_ && progress_ && !progress_(thousandths)) stopped_ = true;
    return !stopped_;
}

bool CompileState::KeepReading(std::u16string_view text, std::size_t offset) {
    constexpr std::uint32_t kTagsBetweenChecks = 256;
    // The count moves on just when there is a callback to ask, and the callback runs at each 256th
    // such call; the other calls cost no more than a counter.
    if (stopped_ || !progress_ || ++tagsRead_ % kTagsBetweenChecks != 0) return !stopped_;
    int thousandths = -1;
    // Compares the address and size of the text, not its content, so other text read meanwhile
    // reports -1. The test for empty text also avoids a division by 0. Half way through a text
    // that spans 100 to 900 the value is 500.
    if (!progressText_.empty() && text.data() == progressText_.data() &&
        text.size() == progressText_.size()) {
        const double share =
            static_cast<double>(std::min(offset, text.size())) / static_cast<double>(text.size());
        thousandths = progressFrom_ + static_cast<int>(share * (progressTo_ - progressFrom_));
    }
    return KeepGoing(thousandths);
}

// Clears the "reported" flags along with the counts, so that the next compile can report each
// budget again. The media URL folder and the variables are not touched.
void CompileState::Reset() {
    DeleteTempFiles();
    messages_.clear();
    // The entries hold indexes into `messages_`, so the two must be cleared together.
    repeats_.clear();
    reportCount_ = 0;
    includes_.clear();
    includeFiles_.clear();
    includesCounted_ = 0;
    expandedBytes_ = 0;
    downloadTime_ = {};
    failedServers_.clear();
    includeBudgetReported_ = false;
    expansionBudgetReported_ = false;
    downloadBudgetReported_ = false;
    libraryDirectory_.clear();
    baseDirectory_.clear();
}

void CompileState::DeleteTempFiles() {
    // The files go before the list, which holds the names needed to delete them. Whether a removal
    // succeeds is not checked.
    for (const TempFile& file : tempFiles_) RemoveFileW(file.localPath.c_str());
    tempFiles_.clear();
}

void CompileState::SetDirectories(const char16_t* baseDirectory, const char16_t* libraryDirectory) {
    baseDirectory_ = DirectoryText(baseDirectory, false);
    if (libraryDirectory != nullptr) {
        libraryDirectory_ = DirectoryText(libraryDirectory, true);
    } else {
        // The default library folder is derived from the base directory, which must therefore be
        // set first: "/work/" gives "/work/lib/".
        libraryDirectory_ = baseDirectory_ + u"lib/";
        CutTo(libraryDirectory_, kMaxPathUnits);
    }
}

void CompileState::SetMediaUrlDirectory(std::u16string_view folder) {
    // ResolveDownload appends names to this folder directly, so it needs its own '/' at the end.
    mediaUrlDirectory_ = folder.substr(0, kMaxUrlUnits);
}

int CompileState::PushInclude(std::u16string_view name) {
    // Both stacks grow together, and a name without a file adds {0, 0}, so one index means the
    // same include in each. The identity is taken at the push, while later checks compare against
    // it.
    includeFiles_.push_back(IdentityOf(name));
    includes_.emplace_back(name);
    return 1;
}

void CompileState::PopInclude() {
    if (!includes_.empty()) includes_.pop_back();
    if (!includeFiles_.empty()) includeFiles_.pop_back();
}

int CompileState::IsIncluded(const char16_t* name) const {
    if (name == nullptr) return 0;
    // Names are compared first, without regard to case, which also covers pseudo names. The
    // identity check below then finds a file that is open under another spelling or through a
    // link.
    for (const std::u16string& included : includes_) {
        if (StrEqualNoCaseW(included.c_str(), name)) return 1;
    }
    const FileIdentity identity = IdentityOf(name);
    // {0, 0} means that there is no file; without this return two names that both lack one would
    // count as the same include.
    if (identity == FileIdentity{0, 0}) return 0;
    for (const FileIdentity& included : includeFiles_) {
        if (included == identity) return 1;
    }
    return 0;
}

std::uint64_t CompileState::BudgetSetting(const char16_t* name, std::uint64_t fallback) {
    double value = 0;
    // Written as !(value >= 0) so that NaN gives the fallback as well as negative numbers.
    if (!variables_.GetNumber(name, value) || !(value >= 0)) return fallback;
    // Converting a double beyond the 64-bit range is undefined, so values from 1.8e19, a little
    // below 2^64, become the maximum. Fractions are dropped: 2.7 counts as 2.
    return value >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(std::floor(value));
}

int CompileState::CountInclude(const char16_t* name) {
    const std::uint64_t budget = BudgetSetting(u"system.includebudget", kDefaultIncludeBudget);
    // The count covers the whole compile and does not fall in PopInclude, so it limits the total
    // and not the depth. With a budget of 3 the fourth include is refused.
    if (includesCounted_ >= budget) {
        // One message per compile: every later include is refused the same way.
        if (std::exchange(includeBudgetReported_, true)) return 0;
        ReportError(kMessageError, -1, kIncludeBudgetCode,
                    u"Too many includes: '%ls' would pass the budget of %ls includes of one "
                    u"compile",
                    name != nullptr ? name : u"", NumberText(budget).c_str());
        return 0;
    }
    ++includesCounted_;
    return 1;
}

int CompileState::CurrentIncludeDirectory(std::u16string& folder) const {
    folder.clear();
    // Goes from the innermost include outwards. Pseudo names have no folder, so text under such a
    // name resolves against the nearest real file around it.
    for (auto it = includes_.rbegin(); it != includes_.rend(); ++it) {
        if (IsPseudoName(*it)) continue;
        folder = IncludeFolder(*it);
        return 1;
    }
    return 0;
}

int CompileState::RootIncludeDirectory(std::u16string& folder) const {
    folder.clear();
    for (const std::u16string& name : includes_) {
        if (IsPseudoName(name)) continue;
        folder = IncludeFolder(name);
        return 1;
    }
    return 0;
}

// Returns the position of the new entry in `tempFiles_`. A null address is stored as no address,
// so ResolveDownload does not match the entry.
int CompileState::AddTempFile(const char16_t* url, const char16_t* localPath) {
    // Built in one expression: GCC 12 warns falsely about a std::optional assigned later.
    tempFiles_.push_back(
        TempFile{url != nullptr ? std::optional<std::u16string>(url) : std::nullopt,
                 localPath != nullptr ? std::u16string(localPath) : std::u16string()});
    return static_cast<int>(tempFiles_.size() - 1);
}

const char16_t* CompileState::NewTempFile() {
    // The file is created private to the user at once, so nobody can place one under the name
    // between naming and writing. System paths are UTF-8.
    std::unique_ptr<char, MemDeleter> name(TempFileNameA());
    if (!name) return nullptr;
    const std::u16string wide = PathFromBytes(name.get());
    // A cut path would name a different file, so an overlong one is refused. The file exists by
    // now and has to be removed.
    if (wide.size() > kMaxPathUnits) {
        RemoveFileA(name.get());
        return nullptr;
    }
    std::u16string path = wide;
    PathToForwardSlashes(path);
    AddTempFile(nullptr, path.c_str());
    // The pointer belongs to the entry just added, so it is good for no longer than that entry
    // stays unchanged in the list.
    return tempFiles_.back().localPath.c_str();
}

int CompileState::ResolveDownload(std::u16string_view reference, std::u16string& out) {
    std::u16string url(reference);
    // The caller has checked that the reference starts with the scheme, whatever its case, so this
    // does not run past the end.
    const std::u16string_view rest = reference.substr(kHttpScheme.size());
    if (rest.starts_with(u"./")) {
        if (mediaUrlDirectory_.empty()) return 0;
        // "./" after the scheme means relative to the media folder: what follows it is appended to
        // that folder. Without a folder there is no address to fetch.
        url = mediaUrlDirectory_ + std::u16string(rest.substr(2));
        CutTo(url, kMaxUrlUnits);
    }
    // Every address is fetched at most once per movie.
    for (const TempFile& file : tempFiles_) {
        if (file.url && StrEqualNoCaseW(file.url->c_str(), url.c_str())) {
            out = file.localPath;
            return 1;
        }
    }
    const std::chrono::seconds budget(
        std::min(BudgetSetting(u"system.downloadbudget", kDefaultDownloadBudgetSeconds),
                 kLongestDownloadBudgetSeconds));
    // Asked after the search above, so an address that was already fetched still resolves once the
    // budget is spent.
    if (!DownloadBudgetLeft(budget, url)) return 0;
    if (NewTempFile() == nullptr) return 0;
    // This reference stays in use across the download, so the callback must not cause entries to
    // be added to or removed from the list.
    TempFile& file = tempFiles_.back();
    const Clock::time_point start = Clock::now();
    UrlDownload download;
    download.url = url.c_str();
    download.localPath = file.localPath.c_str();
    // The download gets what is left of the budget: with 60 seconds allowed and 45 spent, the
    // deadline is 15 seconds after the start.
    download.deadline = start + (budget - downloadTime_);
    download.failedServers = failedServers_;
    const int downloaded = download_ ? download_(download) : 0;
    // Failed attempts are charged too, so servers that answer slowly or not at all also use up the
    // budget.
    downloadTime_ += Clock::now() - start;
    // A server that could not be reached is not asked again in this compile.
    if (!download.failedServer.empty()) failedServers_.push_back(std::move(download.failedServer));
    if (downloaded != 1) {
        RemoveFileW(file.localPath.c_str());
        tempFiles_.pop_back();
        // Called for its message alone: if this attempt used up the budget, the user learns it now
        // and not at the next address.
        DownloadBudgetLeft(budget, url);
        return 0;
    }
    // The address is set after success, so an entry whose download is still running or has failed
    // cannot be found by the search.
    file.url = url;
    out = file.localPath;
    CutTo(out, kMaxPathUnits);
    PathCollapseSlashes(out);
    return 1;
}

int CompileState::DownloadBudgetLeft(std::chrono::seconds budget, const std::u16string& url) {
    // The comparison is strict, so a budget of 0 refuses all downloads.
    if (downloadTime_ < budget) return 1;
    // One message per compile: every later download is refused the same way.
    if (!std::exchange(downloadBudgetReported_, true)) {
        ReportError(kMessageError, -1, kDownloadBudgetCode,
                    u"Downloads passed the budget of %ls seconds of one compile at '%ls'; later "
                    u"addresses are not fetched",
                    NumberText(static_cast<std::uint64_t>(budget.count())).c_str(), url.c_str());
    }
    return 0;
}

int CompileState::ResolvePath(const char16_t* reference, std::u16string& out,
                              const char16_t* baseFolder) {
    // `out` is emptied before the reference is read, so neither `reference` nor `baseFolder` may
    // point into it.
    out.clear();
    if (reference == nullptr) return 0;
    const std::u16string_view ref(reference);
    if (StrStartsWithNoCaseW(reference, kHttpScheme.data())) return ResolveDownload(ref, out);
    for (const std::u16string_view scheme : kRefusedSchemes) {
        if (!StrStartsWithNoCaseW(reference, scheme.data())) continue;
        std::u16string shown(ref);
        CutTo(shown, kMaxUrlUnits);
        ReportError(kMessageError, -1, kRefusedSchemeCode,
                    u"The address '%ls' is not read: only http:// addresses are fetched, not %ls",
                    shown.c_str(), std::u16string(scheme.substr(0, scheme.size() - 3)).c_str());
        return 0;
    }

    std::u16string path;
    // A marker counts just when a slash follows it, so a file name that merely begins with '~' is
    // an ordinary relative name.
    const bool marked = ref.size() >= 2 && (ref[1] == u'/' || ref[1] == u'\\');
    if (marked && ref[0] == u'~') {
        path = libraryDirectory_;
        // Both the marker and its slash are dropped, as the stored directory ends in '/': with the
        // library at "/work/lib/", "~/a.txt" becomes "/work/lib/a.txt".
        path += ref.substr(2);
    } else if (marked && ref[0] == u'\'') {
        path = baseDirectory_;
        path += ref.substr(2);
    } else if (marked && ref[0] == u'^') {
        // The result is not needed: without a real file on the stack `path` is empty, and the rest
        // stays a relative name.
        RootIncludeDirectory(path);
        path += ref.substr(2);
    } else if (PathIsAbsolute(ref)) {
        path = ref;
    } else {
        if (baseFolder != nullptr) {
            // A folder that is passed in takes the place of the current include's folder. The
            // reference is appended directly, so it must end in '/'.
            path = baseFolder;
        } else {
            CurrentIncludeDirectory(path);
        }
        path += ref;
    }
    CutTo(path, kMaxPathUnits);
    PathCollapseSlashes(path);
    PathResolveDots(path);
    out = std::move(path);
    return 1;
}

int CompileState::ExpandText(std::u16string_view text, ByteBuffer& out, int keepTerminator) {
    const std::uint64_t budget = BudgetSetting(u"system.expansionbudget", kDefaultExpansionBudget);
    const std::uint64_t left = expandedBytes_ < budget ? budget - expandedBytes_ : 0;
    const std::size_t before = out.Position();
    // The limit is half of the bytes left: with a budget of 1000 and 400 used it is 300. A budget
    // lowered below what is already used leaves 0 and not a huge wrapped number.
    variables_.SetExpansionLimit(
        static_cast<std::size_t>(std::min<std::uint64_t>(left / 2, SIZE_MAX)));
    const int expanded = variables_.ExpandText(text, out, dropUnknown_, keepTerminator);
    // Lifted at once, so that expansions made directly through the variables are not bound by this
    // call's limit. Whether the limit was reached is asked afterwards, so lifting it must not
    // clear that answer.
    variables_.SetExpansionLimit(SIZE_MAX);
    if (variables_.ExpansionLimitReached()) {
        // One message per compile: every later expansion fails the same way.
        if (!std::exchange(expansionBudgetReported_, true)) {
            ReportError(kMessageError, -1, kExpansionBudgetCode,
                        u"Expanded text passes the budget of %ls bytes of one compile",
                        NumberText(budget).c_str());
        }
        return 0;
    }
    // The buffer may hold earlier output, so just the growth is charged. The test keeps the
    // unsigned difference from wrapping if the position has moved back.
    if (out.Position() > before) expandedBytes_ += out.Position() - before;
    return expanded;
}

std::optional<std::u16string> CompileState::IncludeChain() const {
    // The outermost name is the document's folder when the host compiles text it holds: the
    // main input is then the host's source.
    const auto part = [this](std::size_t i) {
        const std::u16string_view name = ChainPart(includes_[i]);
        return i == 0 && name.empty() ? std::u16string_view(sourceName_) : name;
    };
    if (includes_.empty()) {
        if (sourceName_.empty()) return std::nullopt;
        return sourceName_;
    }
    // Without the full chain just the innermost name is shown; with it a message reads like
    // "main.txt - part.txt", outermost first.
    if (!includeChain_) return std::u16string(part(includes_.size() - 1));
    std::u16string chain;
    for (std::size_t i = 0; i < includes_.size(); ++i) {
        if (i > 0) chain += u" - ";
        chain += part(i);
    }
    return chain;
}

int CompileState::ReportError(std::uint8_t kind, std::int32_t frame, std::int32_t code,
                              const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int index = VReportError(kind, frame, code, format, args);
    va_end(args);
    return index;
}

int CompileState::VReportError(std::uint8_t kind, std::int32_t frame, std::int32_t code,
                               const char16_t* format, std::va_list args) {
    // Filled with zeros, so a null format gives an empty message.
    std::array<char16_t, kMaxMessageUnits + 2> text{};
    if (format != nullptr) VSNPrintfW(text.data(), text.size(), format, args);
    MessageRecord record;
    // Taken now, because the include stack will have changed by the time the log is written.
    record.includeChain = IncludeChain();
    record.frame = frame;
    record.text = text.data();
    record.code = code;
    record.kind = kind;
    // Counts folded repeats too, so it can exceed the number of records.
    ++reportCount_;
    Repeat& repeat = repeats_[RepeatKey(record)];
    // If kRepeatsShown were 3, reports 1 to 4 would each get a record. The fifth would rewrite the
    // fourth record to end in "(and 1 more like it)", the sixth to "(and 2 more like them)". The
    // text is rebuilt from the saved wording, so the notes do not pile up.
    if (++repeat.count > kRepeatsShown + 1) {
        MessageRecord& counting = messages_[repeat.record];
        counting.text =
            repeat.text + u" (and " + NumberText(repeat.count - kRepeatsShown - 1) +
            (repeat.count == kRepeatsShown + 2 ? u" more like it)" : u" more like them)");
        return static_cast<int>(repeat.record);
    }
    if (repeat.count == kRepeatsShown + 1) {
        // This is the index the record gets from the push_back below. Its text is copied here
        // because the record is moved from afterwards.
        repeat.record = messages_.size();
        repeat.text = record.text;
    }
    messages_.push_back(std::move(record));
    return static_cast<int>(messages_.size() - 1);
}

int CompileState::LogMask() {
    const char16_t* log = variables_.GetText(u"system.log");
    // An unset variable lets all kinds through, while a text with none of the fragments below
    // gives 0, and then no message is written.
    if (log == nullptr) return kAllMessageKinds;
    int mask = 0;
    // The fragments may stand anywhere and in any case, so "Errors, info" selects errors and
    // information.
    if (StrFindNoCaseW(log, u"er") != nullptr) mask |= kMessageError;
    if (StrFindNoCaseW(log, u"wa") != nullptr) mask |= kMessageWarning;
    if (StrFindNoCaseW(log, u"nf") != nullptr) mask |= kMessageInfo;
    return mask;
}

void CompileState::WriteLogLines(ByteBuffer& out, int kinds) const {
    for (const MessageRecord& message : messages_) {
        // Kinds are bits, so a message is written when it shares at least one with `kinds`. An
        // error in main.txt on frame 3 starts with "[e] In main.txt on frame 3: ".
        if ((message.kind & kinds) == 0) continue;
        out.PrintfW(u"[%hs%hs%hs] In %ls", (message.kind & kMessageError) ? "e" : "",
                    (message.kind & kMessageWarning) ? "w" : "",
                    (message.kind & kMessageInfo) ? "i" : "",
                    message.includeChain ? message.includeChain->c_str() : u"");
        // A negative frame, such as the -1 of the budget messages, means that no frame applies;
        // frame 0 is shown.
        if (message.frame >= 0) out.PrintfW(u" on frame %i", message.frame);
        out.PrintfW(u": %ls\n", message.text.c_str());
    }
}

}  // namespace quenvar
