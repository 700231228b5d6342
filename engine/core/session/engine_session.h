// The object through which a host uses the engine. A session holds one movie at a time: a root
// movie clip, the dictionary of every character defined for it, the variables, the messages of
// the compile and the output produced from it. The host sets variables and data sets, compiles
// markup into the root clip, asks for the movie as bytes of one output kind, and restarts the
// session before building the next movie.
//
// All text crossing this interface is UTF-16. Every operation records a failure in the error
// code and reports it through its result; success leaves the error code as it was. Without a
// movie (after a failed start-up or restart) every operation fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/core/byte_buffer.h"
#include "engine/core/compile_state.h"
#include "engine/core/debug_window_names.h"
#include "engine/core/engine_parts.h"
#include "engine/core/movie_dictionary.h"

namespace quenvar {

class EngineGlobals;
class MovieClipBin;

// SessionErrorCode values.
inline constexpr int kSessionOk = 0;
inline constexpr int kSessionCannotResolve = 1;
inline constexpr int kSessionCompileFailed = 2;
inline constexpr int kSessionEngineFailed = 3;
inline constexpr int kSessionOutOfMemory = 20;

// ProduceOutput result for a kind other than 0, 1 and 2.
inline constexpr int kUnknownOutputKind = 2;
// Variable names of this many units or more are refused.
inline constexpr std::size_t kSessionNameLimit = 52;
// The log file in the base directory.
inline constexpr char16_t kLogFileName[] = u"quenvar.log";

// Appends one entry, the local time and then `text` (null-terminated), to "quenvar.log" in the
// log folder of `baseDirectory` (LogFolderFor); 1, or 0 when it could not be written.
int AppendToLog(const std::u16string& baseDirectory, const char16_t* text);

class EngineSession {
public:
    // Starts the process-wide state once (failure: error 3 and no movie), then the first movie
    // with the settings copied. The markup compiler and the writers are the ones the program
    // registered (engine_parts.h); without a markup compiler, compiling fails with error 3.
    EngineSession(const char16_t* baseDirectory, int hostId);
    // Ends the movie (flushing the log). The process-wide state stays.
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    int ErrorCode() const { return errorCode_; }

    // Life cycle.
    // Appends the log to "quenvar.log", frees the outputs, resets the dictionary and the
    // compile state.
    void EndMovie();
    // What EndMovie does outside the process (the log appended, temporary downloads deleted),
    // the movie's memory left as it is: for a program about to exit, which gives the memory
    // back whole, where freeing a large movie piece by piece costs as much as parts of
    // compiling it. Only destroying the session may follow.
    void EndMovieBeforeExit();
    // An empty movie; with `copySettings` the variables become the process settings. 1, or 0.
    int BeginMovie(int copySettings);
    // EndMovie and BeginMovie, keeping the document folder, "media.script" and "media.query".
    int RestartMovie(int copySettings);
    int Restart(int copySettings) { return RestartMovie(copySettings); }
    int ResetAll() { return RestartMovie(1); }

    // Location of the movie.
    // The folder of a document path: an absolute path's folder, a relative path below the base
    // directory with "." and ".." resolved; empty for an empty path. Messages about the main
    // input name the path ("untitled" when it names a folder or nothing).
    void SetDocumentPath(const char16_t* path);
    // The document folder (null folder: the base directory), the outermost include, and the
    // variables "media.script", "media.query", "media.location" and "media.self". 1, or 0.
    int SetMediaLocation(const char16_t* folder, const char16_t* script, const char16_t* query);
    const char16_t* DocumentFolder() const { return documentFolder_.c_str(); }
    // The process base directory, null when the engine did not start.
    const char16_t* BaseDirectory() const;
    // The local path of a reference, relative references against the document folder; 1, or 0.
    int ResolvePath(const char16_t* reference, std::u16string& out);

    // Variables; names of kSessionNameLimit units or more give error 2. Names are trimmed and
    // stripped of braces ("{name}" is "name") except when a null value removes a variable.
    int SetVariable(const char16_t* name, const char16_t* value);
    int SetVariableInt(const char16_t* name, std::int32_t value);
    int DeleteVariable(const char16_t* name);
    // The text value (valid until the variable changes), or null.
    const char16_t* GetVariable(const char16_t* name);
    // The integer value, or `defaultValue` when missing or not a number.
    std::int32_t GetVariableInt(const char16_t* name, std::int32_t defaultValue);
    // '0', 'f', 'n' give 0 and '1', 't', 'y' give 1 (any case, after blanks); else the default.
    int GetVariableBool(const char16_t* name, int defaultValue);

    // Data sets (these do not change the cached outputs; a host restarts before compiling).
    int SetDataSetColumn(const char16_t* dataSet, const char16_t* column, std::int32_t firstRow,
                         const char16_t* values);
    int LoadDataSetText(const char16_t* dataSet, const char16_t* text);
    // The header "<column,...>" and the rows as 8-bit lines; both valid until the next call.
    const char16_t* DataSetHeaderText(const char16_t* dataSet);
    const char* DataSetRowsText(const char16_t* dataSet);
    std::int32_t DataSetRowCount(const char16_t* dataSet);
    const char16_t* GetDataSetItem(const char16_t* dataSet, const char16_t* column,
                                   std::int32_t row);

    // Compiling and output.
    // Compiles markup into the root clip at its current frame, or (with a clip name) into a new
    // clip placed on the root under that name. 1, or 0.
    int CompileMarkup(const char16_t* markup, const char16_t* clipName);
    // Compiles a media file / media bytes into a new clip placed on the root: its id, or -1.
    std::int32_t AddClipFromFile(const char16_t* path, const char16_t* instanceName,
                                 IncludeFlags flags, std::uint32_t outputMask);
    std::int32_t AddClipFromMemory(std::span<const std::uint8_t> data, const char16_t* instanceName,
                                   IncludeFlags flags, std::uint32_t outputMask);
    // Adds the debug window for one kind when the settings ask for it; 0.
    int AddDebugWindow(int kind);
    // 1 with the movie's bytes in that kind (the session's, valid until the next production
    // after a change, the next restart or the session's end); 0 on failure; 2 for a kind other
    // than 0, 1 and 2. The outputs are untouched unless the result is 1.
    int ProduceOutput(int kind, const std::uint8_t** bytes, std::uint32_t* length);

    CompileState& GetCompileState() { return compileState_; }
    const MovieDictionary& Dictionary() const { return dictionary_; }
    double GetUnitsPerPixel() const { return inputScale_; }
    // Replaces the registered writers (tests drive the output cache with their own).
    void SetWriterFactory(WriterFactory factory) { writerFactory_ = std::move(factory); }

private:
    // SetDocumentPath without naming the main input.
    void SetDocumentFolder(const char16_t* path);
    struct OutputSlot {
        OutputBytes bytes;
        std::uint32_t length = 0;
        std::int32_t debugClipId = -1;
    };

    // 1 when there is a movie; else the error code tells why there is none.
    int HasMovie();
    // A name checked (error 2) and normalised into `out`; 0 when too long.
    int NormaliseName(const char16_t* name, std::u16string& out);
    void ApplyDefaultSettings();
    void ApplyMediaDefaults();
    void FlushLog();
    void FreeOutputs();
    // A new clip registered under the next public id; null (error 20) when it cannot be.
    DictionaryEntry* RegisterClip(std::int32_t& id);
    // Places a registered clip on the root's current frame; 1, or 0 (error 20).
    int PlaceClip(std::int32_t id, DictionaryEntry* entry, const char16_t* instanceName);
    // Registers, compiles through `compile` and places a clip: its id, or -1.
    std::int32_t AddClip(const std::function<int(DictionaryEntry*)>& compile,
                         const char16_t* instanceName, std::uint32_t outputMask);

    std::u16string documentFolder_;
    CompileState compileState_;
    MovieDictionary dictionary_;
    MovieClipBin* rootClip_ = nullptr;
    DictionaryEntry* rootEntry_ = nullptr;
    EngineGlobals* globals_ = nullptr;
    ByteBuffer logBuffer_;
    std::array<OutputSlot, kOutputKindCount> slots_;
    int errorCode_ = kSessionOk;
    double inputScale_ = 20.0;
    int dirty_ = 0;
    WriterFactory writerFactory_;
    std::u16string headerScratch_;
    std::string rowsScratch_;
};

}  // namespace quenvar
