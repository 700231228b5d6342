// The verbatim import for players.
#include "engine/import/swf/swf_verbatim_import.h"

#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/import/swf/swf_text_codes.h"
#include "engine/movie/action_records.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

// Reads a player's movie into a dictionary and afterwards publishes its header values as
// variables. The header is read before the tags, because its version picks the code page that both
// the action-string hook and the import options use. ImportSwfVerbatim fills `movie` and
// SetVerbatimSettings reads it, so the import has to come first. The dictionary is reset before
// the bytes are checked, so a failed import loses its earlier contents too.
bool ImportSwfVerbatim(std::span<const std::uint8_t> bytes, MovieDictionary& dictionary,
                       CompileState& state, VerbatimMovie& movie, std::u16string_view name) {
    dictionary.Reset();
    if (!CreateRootClip(dictionary)) return false;
    SwfImportHooks hooks;
    // The hook holds this by reference, since it is handed to the importer before the version is
    // known; the final value must be set before ReadAll.
    int mode = kSwfTextUtf8;
    // Only the code page changes: no variable is filled in.
    hooks.reencodeActions = [&mode](std::span<const std::uint8_t> code,
                                    std::vector<std::uint8_t>& out) {
        if (mode == kSwfTextUtf8) return false;
        const auto convert = [&mode](std::string_view text, std::vector<std::uint8_t>& to) {
            // In a version 5 movie the byte E9 decodes to U+00E9 and is appended as C3 A9, so a
            // string can grow.
            const std::string utf8 = EncodeUtf8(DecodeSwfText(text, mode));
            to.insert(to.end(), utf8.begin(), utf8.end());
            return true;
        };
        return RewriteActionStrings(code, kRewriteTargetStrings, convert, out) == 1;
    };
    SwfImporter importer(dictionary, state, std::move(hooks));
    importer.SetSourceName(name);
    // Players are handed any file: one without the signature is no movie (a movie cut short
    // is read as far as it goes, so the tag loop cannot tell).
    const bool hasSignature = bytes.size() >= 3 && (bytes[0] == 'F' || bytes[0] == 'C') &&
                              bytes[1] == 'W' && bytes[2] == 'S';
    if (!hasSignature || !importer.Reader().OpenMemory(bytes)) {
        state.ReportError(kMessageError, -1, 13, u"Unable to open Flash source");
        return false;
    }
    if (!importer.Begin(movie.header)) {
        state.ReportError(kMessageError, -1, 15, u"Unable to read Flash file header");
        return false;
    }
    mode = movie.header.version >= 6 ? kSwfTextUtf8 : kSwfTextWindows1252;
    SwfImportOptions options;
    options.expandTexts = false;
    options.keepMovieIds = true;
    options.movieFonts = true;
    options.codePageMode = mode;
    importer.SetOptions(options);
    const bool read = importer.ReadAll();
    importer.Close();
    movie.background = importer.BackgroundColor();
    return read;
}

void SetVerbatimSettings(const VerbatimMovie& movie, VariableStore& variables) {
    char16_t text[64];
    // All values pass through the one `text` buffer, so each must be formatted just before its
    // `set`, or the variable would get the previous value.
    const auto set = [&variables, &text](const char16_t* name) { variables.SetText(name, text); };
    SPrintfW(text, u"%u", static_cast<unsigned>(movie.header.version));
    set(u"media.flash.version");
    SPrintfW(text, u"%d", movie.header.frame.xmax - movie.header.frame.xmin);
    set(u"media.width");
    SPrintfW(text, u"%d", movie.header.frame.ymax - movie.header.frame.ymin);
    set(u"media.height");
    SPrintfW(text, u"%.16g", static_cast<double>(movie.header.frameRate));
    set(u"media.framerate");
    SPrintfW(text, u"%u", movie.header.compressed ? 9u : 0u);
    set(u"media.compress");
    // Zero is black, a real background; a negative value leaves media.color as it was.
    if (movie.background >= 0) {
        SPrintfW(text, u"#%0.6x", static_cast<unsigned>(movie.background));
        set(u"media.color");
    }
}

}  // namespace quenvar
