// Life cycle, location and variables of the engine session.
#include "engine/core/session/engine_session.h"

#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/data_set.h"
#include "engine/core/file_printf.h"
#include "engine/core/log_file.h"
#include "engine/core/math_util.h"
#include "engine/core/path_text.h"
#include "engine/core/session/engine_globals.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kLogBufferBytes = 8192;

// "[YYYY/MM/DD:hh:mm:ss]" in local time; empty when the time is unavailable.
std::string LogTimeStamp() {
    char digits[16] = {};
    if (!FormatTimeStampA(digits)) return {};
    // The digits are cut at offsets 0, 4, 6, 8, 10 and 12 into year, month, day, hour, minute and
    // second; the 14 digits and their terminator fit the 16 bytes.
    const std::string_view d(digits);
    std::string stamp = "[";
    stamp.append(d.substr(0, 4)).append("/").append(d.substr(4, 2)).append("/");
    stamp.append(d.substr(6, 2)).append(":").append(d.substr(8, 2)).append(":");
    stamp.append(d.substr(10, 2)).append(":").append(d.substr(12, 2)).append("]");
    return stamp;
}

// True when the query holds the "&_media" marker: its first occurrence (any case) ends the
// text or is followed by '&'.
bool HasMediaMarker(const char16_t* query) {
    const char16_t* marker = StrFindNoCaseW(query, u"&_media");
    // The marker is 7 units long, so marker[7] is the unit behind it, at worst the terminating
    // zero. "a=1&_media&b=2" has the marker, "a=1&_media2" does not.
    return marker != nullptr && (marker[7] == 0 || marker[7] == u'&');
}

std::u16string IntText(std::int32_t value) {
    char16_t digits[kIntTextSize] = {};
    IntToStrW(value, digits, 10);
    return digits;
}

}  // namespace

// A constructor has no result to return, so a failure is left in errorCode_ and BeginMovie is
// skipped or gives up. The session then has no root clip, which HasMovie reports to the other
// methods.
EngineSession::EngineSession(const char16_t* baseDirectory, int hostId)
    : logBuffer_(kLogBufferBytes, kLogBufferBytes, 1.0f),
      writerFactory_(RegisteredWriterFactory()) {
    std::unique_ptr<EngineGlobals>& process = EngineGlobals::Process();
    if (!EngineGlobals::Init(process, baseDirectory, hostId)) {
        errorCode_ = kSessionEngineFailed;
        return;
    }
    // Borrowed, not owned: the process state has to outlive the session.
    globals_ = process.get();
    if (logBuffer_.Allocate() == nullptr) {
        errorCode_ = kSessionOutOfMemory;
        return;
    }
    BeginMovie(1);
}

// Runs while the members still exist, because EndMovie needs the compile state and the log buffer
// to write out the log.
EngineSession::~EngineSession() {
    EndMovie();
}

int AppendToLog(const std::u16string& baseDirectory, const char16_t* text) {
    // An installed program's folder is not writable: the log goes to the user's state.
    const std::u16string folder = LogFolderFor(baseDirectory);
    if (folder.empty()) return 0;
    const std::u16string path = folder + kLogFileName;
    // The stamp is narrow and the text is wide, hence %hs beside %ls. The temporary stamp lives
    // until the call has returned.
    return AppendTextFileFormatW(path.c_str(), u"%hs:\n%ls", LogTimeStamp().c_str(), text);
}

// The guard that most methods call first. It overwrites errorCode_ on failure: without the process
// state the engine never started, otherwise the root clip is what is lacking, which is also the
// case after EndMovie.
int EngineSession::HasMovie() {
    if (rootClip_ != nullptr) return 1;
    errorCode_ = globals_ != nullptr ? kSessionOutOfMemory : kSessionEngineFailed;
    return 0;
}

const char16_t* EngineSession::BaseDirectory() const {
    return globals_ != nullptr ? globals_->BaseDirectory().c_str() : nullptr;
}

// The log goes first, because its lines and the settings that direct it live in the compile state,
// which is reset at the end. The root pointers are cleared along with the dictionary they came
// from. A second call finds no root clip and writes no log again.
void EngineSession::EndMovie() {
    if (rootClip_ != nullptr) FlushLog();
    FreeOutputs();
    dictionary_.Reset();
    rootClip_ = nullptr;
    rootEntry_ = nullptr;
    compileState_.Reset();
}

// Does only the work whose effects outlast the process, the log and the temporary files. The
// dictionary, the outputs and the compile state stay as they are.
void EngineSession::EndMovieBeforeExit() {
    if (rootClip_ != nullptr) FlushLog();
    compileState_.DeleteTempFiles();
}

void EngineSession::FlushLog() {
    const char16_t* logTo = compileState_.Variables().GetText(u"system.logto");
    // The setting is searched for "file" in any case and at any place, so the default "file,media"
    // passes and "media" alone writes nothing.
    if (logTo == nullptr || StrFindNoCaseW(logTo, u"file") == nullptr) return;
    logBuffer_.Clear();
    compileState_.WriteLogLines(logBuffer_);
    // The size is tested before the zero unit is added, so that an empty log leaves no stamped
    // entry in the file. The zero is needed because AppendToLog takes a terminated text; if it
    // cannot be written, nothing is appended.
    if (logBuffer_.UsedSize() > 0 && logBuffer_.WriteU16(0) != 0) {
        AppendToLog(compileState_.BaseDirectory(),
                    reinterpret_cast<const char16_t*>(logBuffer_.Data()));
    }
    logBuffer_.Clear();
}

// Releases only the bytes. debugClipId keeps its value until BeginMovie sets it back to -1.
void EngineSession::FreeOutputs() {
    for (OutputSlot& slot : slots_) {
        slot.bytes.reset();
        slot.length = 0;
    }
}

// Prepares the compile state and creates the root clip. It does not end a movie that is already
// there, so RestartMovie calls EndMovie first. On failure errorCode_ tells the reason and the root
// pointers are not set.
int EngineSession::BeginMovie(int copySettings) {
    if (globals_ == nullptr) {
        errorCode_ = kSessionEngineFailed;
        return 0;
    }
    for (OutputSlot& slot : slots_) {
        slot.bytes.reset();
        slot.length = 0;
        slot.debugClipId = -1;
    }
    compileState_.SetDirectories(globals_->BaseDirectory().c_str(), nullptr);
    compileState_.SetFontServer(globals_->GetFontServer());
    compileState_.SetComponentRegistry(globals_->GetComponentRegistry());
    if (const MarkupCompiler* compiler = RegisteredMarkupCompiler();
        compiler != nullptr && compiler->download != nullptr) {
        // The function holds this session's address and is kept by the compile state, so the
        // session must stay where it is in memory. The download function itself is copied, not the
        // compiler that supplied it.
        compileState_.SetUrlDownloader([this, download = compiler->download](UrlDownload& request) {
            return download(compileState_.Variables(), request);
        });
    }
    // The movie works on its own copy of the process settings, so that its changes do not reach
    // other sessions. The copy must come before ApplyDefaultSettings, which fills in only what is
    // still missing.
    if (copySettings && !compileState_.Variables().CopyFrom(globals_->Settings())) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    ApplyDefaultSettings();
    if (!CreateRootClip(dictionary_)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    rootEntry_ = dictionary_.RootEntry();
    rootClip_ = RootClip(dictionary_);
    dirty_ = 1;
    return 1;
}

// Starts over at the same location. Folder, script and query are copied out first, because
// EndMovie resets the store that holds the two texts. The folder needs a copy as well:
// SetDocumentFolder clears documentFolder_ before it reads its argument.
int EngineSession::RestartMovie(int copySettings) {
    VariableStore& variables = compileState_.Variables();
    const auto keptText = [&variables](const char16_t* name) -> std::optional<std::u16string> {
        const char16_t* text = variables.GetText(name);
        // Missing and empty count alike, so SetMediaLocation gets null for both.
        if (text == nullptr || *text == 0) return std::nullopt;
        return std::u16string(text);
    };
    const std::u16string folder = documentFolder_;
    const std::optional<std::u16string> script = keptText(u"media.script");
    const std::optional<std::u16string> query = keptText(u"media.query");
    EndMovie();
    if (!BeginMovie(copySettings)) return 0;
    return SetMediaLocation(folder.c_str(), script ? script->c_str() : nullptr,
                            query ? query->c_str() : nullptr);
}

void EngineSession::ApplyDefaultSettings() {
    VariableStore& variables = compileState_.Variables();
    const auto setIfMissing = [&variables](const char16_t* name, std::u16string_view value) {
        if (variables.Find(name) == nullptr) variables.SetText(name, value);
    };
    setIfMissing(u"system.imageencodeflags", u"7");
    setIfMissing(u"system.imageencodequality", u"80");
    setIfMissing(u"system.imagepixelresample", u"0");
    setIfMissing(u"system.imagesmooth", u"0");
    setIfMissing(u"system.imageresamplemethod", u"2");
    // Finding the default family starts the system font backend: only a read of the setting
    // (a text without a font of its own) asks for it.
    if (!variables.IsLateText(u"system.fontname") &&
        variables.Find(u"system.fontname") == nullptr) {
        const FontServer* fonts = globals_->GetFontServer();
        // The function runs when the setting is read, long after this call may have returned, so
        // it captures the font server's address by value. That server belongs to the process state
        // and has to be alive at that time. Without a server or a family the answer is Arial.
        variables.SetLateText(u"system.fontname", [fonts] {
            const char16_t* family =
                fonts != nullptr ? fonts->DefaultFamily(kFontSlotSans) : nullptr;
            return std::u16string(family != nullptr ? family : u"Arial");
        });
    }
    setIfMissing(u"system.fontsize", u"320");
    setIfMissing(u"system.fontstyle", u"");
    setIfMissing(u"system.fontcolor", u"#ff000000");
    setIfMissing(u"system.fontcharset", u"-1");
    setIfMissing(u"system.zlibcompression", u"6");
    setIfMissing(u"system.mmltagrequired", u"0");
    setIfMissing(u"system.mmlwarnunknowntags", u"1");
    setIfMissing(u"system.log", u"errors,warnings");
    setIfMissing(u"system.logto", u"file,media");

    double compatibility = 0.0;
    if (variables.GetNumber(u"system.compatibility", compatibility)) {
        // Floor comes before the truncation so that negative values round down too: 7.9 gives 7,
        // and -1.5 gives -2 where truncation alone would give -1. Without a numeric setting the
        // level is left alone.
        compileState_.SetCompatibilityLevel(TruncateToInt32(Floor(compatibility)));
    }
}

void EngineSession::SetDocumentPath(const char16_t* path) {
    SetDocumentFolder(path);
    std::u16string_view name = path != nullptr ? path : u"";
    // An empty path or one ending in '/' names no file, so the source is called "untitled".
    // Otherwise the name is the whole path as given, not the resolved one.
    compileState_.SetSourceName(name.empty() || name.back() == u'/' ? u"untitled" : name);
}

void EngineSession::SetDocumentFolder(const char16_t* path) {
    // Cleared first, so a null or empty path leaves no document folder, and ResolvePath then
    // passes null for it. For the same reason `path` must not point into documentFolder_.
    documentFolder_.clear();
    if (path == nullptr || *path == 0) return;
    std::u16string full;
    if (PathIsAbsolute(path)) {
        full = path;
        if (full.size() > kMaxPathUnits) full.resize(kMaxPathUnits);
    } else {
        // With the base "/app/", "sub/page" becomes "/app/sub/page" and the folder ends up as
        // "/app/sub/". Doubled slashes and dots are resolved only here; an absolute path is taken
        // as written.
        full = (BaseDirectory() != nullptr ? BaseDirectory() : u"") + std::u16string(path);
        if (full.size() > kMaxPathUnits) full.resize(kMaxPathUnits);
        PathCollapseSlashes(full);
        PathResolveDots(full);
    }
    PathGetDirectory(full, documentFolder_);
    PathToForwardSlashes(documentFolder_);
    PathAppendSeparator(documentFolder_, u'/', false);
}

// Sets the document folder and the four media variables from the script and its query. Null and
// empty texts count as absent.
int EngineSession::SetMediaLocation(const char16_t* folder, const char16_t* script,
                                    const char16_t* query) {
    if (!HasMovie()) return 0;
    // HasMovie has passed, so the process state exists and the base directory is not null here.
    if (folder == nullptr) folder = BaseDirectory();
    SetDocumentFolder(folder);
    // The outermost include: host references made before any file is included resolve here.
    compileState_.PushInclude(folder);

    const bool hasScript = script != nullptr && *script != 0;
    const bool hasQuery = query != nullptr && *query != 0;
    std::u16string scriptText;
    if (hasScript) {
        scriptText = script;
        if (scriptText.size() > kMaxUrlUnits) scriptText.resize(kMaxUrlUnits);
        std::u16string urlFolder;
        PathGetDirectory(scriptText, urlFolder);
        PathAppendSeparator(urlFolder, u'/', false);
        // Taken before the scheme and host are cut off below, so the directory for media addresses
        // still has them.
        compileState_.SetMediaUrlDirectory(urlFolder);
        // An address keeps only its path.
        if (const std::size_t scheme = scriptText.find(u"://"); scheme != std::u16string::npos) {
            const std::size_t slash = scriptText.find(u'/', scheme + 3);
            if (slash != std::u16string::npos) scriptText.erase(0, slash);
        }
    }
    std::u16string location;
    std::u16string self;
    if (hasScript || hasQuery) {
        location = scriptText;
        if (hasQuery) location.append(u"?").append(query);
        self = location;
        // The script "/p" with the query "a=1" gives the location "/p?a=1" and self
        // "/p?a=1&_media". Without a query self is "/p?&_media". A query that already has the
        // marker leaves self equal to the location, so the marker is not added twice.
        if (!hasQuery || !HasMediaMarker(query)) {
            if (!hasQuery) self += u"?";
            self += u"&_media";
        }
    }
    VariableStore& variables = compileState_.Variables();
    // All four are written on every call, with empty text for what is absent, so that nothing
    // remains of an earlier location. The first failure stops the chain, and the variables set
    // before it keep their new values.
    if (!variables.SetText(u"media.script", scriptText) ||
        !variables.SetText(u"media.query", hasQuery ? query : u"") ||
        !variables.SetText(u"media.location", location) ||
        !variables.SetText(u"media.self", self)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    return 1;
}

int EngineSession::ResolvePath(const char16_t* reference, std::u16string& out) {
    out.clear();
    if (!HasMovie()) return 0;
    return compileState_.ResolvePath(reference, out,
                                     documentFolder_.empty() ? nullptr : documentFolder_.c_str());
}

// Turns a caller's name into the form used as a key, so that " {score} " and "score" reach the
// same variable. A null, overlong or empty name sets errorCode_ and gives 0.
int EngineSession::NormaliseName(const char16_t* name, std::u16string& out) {
    if (name == nullptr || StrLenW(name) >= kSessionNameLimit) {
        errorCode_ = kSessionCompileFailed;
        return 0;
    }
    out = name;
    StrTrimW(out.data());
    StrStripCharsW(out.data(), u'{', u'}');
    // The two calls above shorten the text in place by moving its terminator, which the string's
    // own size does not follow, so the size is measured again.
    out.resize(StrLenW(out.c_str()));
    if (out.empty()) {
        errorCode_ = kSessionCompileFailed;
        return 0;
    }
    return 1;
}

int EngineSession::SetVariable(const char16_t* name, const char16_t* value) {
    if (!HasMovie()) return 0;
    if (value == nullptr) {
        // Removal takes the name as given and never fails.
        if (name != nullptr) compileState_.Variables().Remove(name);
        dirty_ = 1;
        return 1;
    }
    std::u16string normalised;
    if (!NormaliseName(name, normalised)) return 0;
    if (!compileState_.Variables().SetText(normalised, value)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    // Reached only after the store has taken the value; a refused name or a failed write leaves
    // the flag as it was.
    dirty_ = 1;
    return 1;
}

int EngineSession::SetVariableInt(const char16_t* name, std::int32_t value) {
    return SetVariable(name, IntText(value).c_str());
}

// Differs from SetVariable with a null value: the name is normalised, and a bad name or a failed
// removal is reported.
int EngineSession::DeleteVariable(const char16_t* name) {
    if (!HasMovie()) return 0;
    std::u16string normalised;
    if (!NormaliseName(name, normalised)) return 0;
    if (!compileState_.Variables().Remove(normalised)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    dirty_ = 1;
    return 1;
}

const char16_t* EngineSession::GetVariable(const char16_t* name) {
    if (!HasMovie()) return nullptr;
    std::u16string normalised;
    if (!NormaliseName(name, normalised)) return nullptr;
    // The text belongs to the variable store and not to the caller; RestartMovie copies such texts
    // before it ends the movie.
    return compileState_.Variables().GetText(normalised);
}

std::int32_t EngineSession::GetVariableInt(const char16_t* name, std::int32_t defaultValue) {
    const char16_t* text = GetVariable(name);
    std::int32_t value = 0;
    // The default covers every way to fail: no movie, a bad name, a missing variable and text that
    // is not a number. The first two also set errorCode_.
    return text != nullptr && ParseIntW(text, &value) ? value : defaultValue;
}

int EngineSession::GetVariableBool(const char16_t* name, int defaultValue) {
    // No movie and a bad name give 0 here, not the default as in GetVariableInt. The default
    // serves a missing variable and is handed to ParseBoolW for the text it reads.
    if (!HasMovie()) return 0;
    std::u16string normalised;
    if (!NormaliseName(name, normalised)) return 0;
    const char16_t* text = compileState_.Variables().GetText(normalised);
    return text != nullptr ? ParseBoolW(text, defaultValue) : defaultValue;
}

int EngineSession::SetDataSetColumn(const char16_t* dataSet, const char16_t* column,
                                    std::int32_t firstRow, const char16_t* values) {
    if (!HasMovie()) return 0;
    // The null tests come first, so the free function is not called with a null. It needs its
    // namespace spelled out, because the method of the same name hides it.
    if (dataSet == nullptr || column == nullptr || values == nullptr ||
        !quenvar::SetDataSetColumn(compileState_.Variables(), dataSet, column, firstRow, values)) {
        errorCode_ = kSessionCompileFailed;
        return 0;
    }
    return 1;
}

int EngineSession::LoadDataSetText(const char16_t* dataSet, const char16_t* text) {
    if (!HasMovie()) return 0;
    if (text == nullptr || !compileState_.DataSets().LoadDataSetText(dataSet, text)) {
        errorCode_ = kSessionCompileFailed;
        return 0;
    }
    return 1;
}

const char16_t* EngineSession::DataSetHeaderText(const char16_t* dataSet) {
    if (!HasMovie() || dataSet == nullptr) return nullptr;
    // The session keeps the text so that the returned pointer outlives this call; the next call
    // replaces it. DataSetRowsText has a buffer of its own, so a header and rows can be held side
    // by side.
    headerScratch_ = quenvar::DataSetHeaderText(compileState_.Variables(), dataSet);
    return headerScratch_.c_str();
}

const char* EngineSession::DataSetRowsText(const char16_t* dataSet) {
    if (!HasMovie() || dataSet == nullptr) return nullptr;
    rowsScratch_ = quenvar::DataSetRowsText(compileState_.Variables(), dataSet);
    return rowsScratch_.c_str();
}

std::int32_t EngineSession::DataSetRowCount(const char16_t* dataSet) {
    // -1 rather than 0, which would read as a data set without rows.
    if (!HasMovie() || dataSet == nullptr) return -1;
    return GetDataSetRowCount(compileState_.Variables(), dataSet);
}

const char16_t* EngineSession::GetDataSetItem(const char16_t* dataSet, const char16_t* column,
                                              std::int32_t row) {
    if (!HasMovie() || dataSet == nullptr || column == nullptr) return nullptr;
    // The pointer is passed on as the free function gives it, with no copy kept in the session.
    return quenvar::GetDataSetItem(compileState_.Variables(), dataSet, column, row);
}

}  // namespace quenvar
