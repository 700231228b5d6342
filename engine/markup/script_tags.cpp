#include "engine/markup/script_tags.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/text_file.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/script/script_compiler.h"

namespace quenvar {
namespace {

constexpr std::int32_t kScriptMinimumVersion = 6;

bool EqualsNoCaseAscii(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool IsBlank(char16_t c) {
    return c >= 1 && c <= 32;
}

// Moves the reader onto the next "</script>"; the cursor stays when there is none.
void SkipToScriptEnd(MarkupReader& reader) {
    reader.SeekTag(nullptr, u"/script", nullptr, nullptr, 0);
}

// Hexadecimal byte values separated by blanks, ended by an End action unless the last value is
// one. The 0-based index of the first value that is not a byte, or nothing when all are.
std::optional<std::uint32_t> ReadByteCode(const char16_t* text, std::vector<std::uint8_t>& code) {
    std::uint32_t index = 0;
    for (const char16_t* cursor = text;; ++index) {
        while (IsBlank(*cursor)) ++cursor;
        if (*cursor == 0) break;
        std::uint32_t value = 0;
        if (CursorReadHexW(cursor, &value) == 0 || value > 0xFF) return index;
        code.push_back(static_cast<std::uint8_t>(value));
    }
    if (code.empty() || code.back() != 0) code.push_back(0);
    return std::nullopt;
}

// The script text of the tag: the file of `src` or the inline content. Sets the compile
// context; nothing after a reported failure.
std::optional<std::u16string> ReadScriptText(MmlMediaInput& input, ScriptBin& script,
                                             const std::optional<std::u16string>& src) {
    MarkupReader& reader = input.Reader();
    CompileState& state = *input.State();
    if (!src) {
        script.SetCompileContext(&state, reader.CurrentLine(), nullptr);
        auto content = reader.CurrentHasContent() ? reader.GetContentToCloseTag(1) : std::nullopt;
        if (!content) input.ReportMessage(kMsgScriptCompile);
        return content;
    }
    std::u16string path;
    if (!state.ResolvePath(src->c_str(), path, nullptr)) {
        // A path that cannot be resolved is not a place in the document: no line.
        state.ReportError(kMsgCouldNotAccessScript.kind, -1, kMsgCouldNotAccessScript.code,
                          kMsgCouldNotAccessScript.text, src->c_str());
        return std::nullopt;
    }
    std::size_t length = 0;
    const std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileW(path.c_str(), &length));
    if (!text) {
        input.ReportMessage(kMsgCouldNotOpenScript, src->c_str());
        return std::nullopt;
    }
    script.SetCompileContext(&state, 0, src->c_str());
    return std::u16string(text.get(), length);
}

// Fills the script from its text in byte-code or source mode; false after a reported failure.
bool FillScript(MmlMediaInput& input, ScriptBin& script, const std::u16string& text,
                bool byteCode) {
    const std::int32_t version =
        ScriptTargetVersion(input.State()->Variables(), kScriptMinimumVersion);
    if (byteCode) {
        std::vector<std::uint8_t> code;
        if (const auto bad = ReadByteCode(text.c_str(), code)) {
            input.ReportMessage(kMsgScriptBytecode, *bad);
            return false;
        }
        if (!script.SetByteCode(code.data(), static_cast<std::uint32_t>(code.size()))) {
            return false;
        }
        script.targetVersion_ = version;
        return true;
    }
    return CompileScript(script, text.c_str(), version) >= 0;
}

// The event action of the button being defined. 0 when the record cannot be added.
int AttachToButton(MmlMediaInput& input, ButtonBin& button, std::unique_ptr<ScriptBin> script) {
    std::uint32_t conditions = kButtonEventPress;
    std::uint32_t key = 0;
    if (const auto event = input.Reader().GetAttributeTrimmed(u"event")) {
        conditions = ParseButtonEvents(event->c_str());
        key = ParseKeyPressCode(event->c_str());
        if (conditions == 0 && key == 0) {
            input.ReportMessage(kMsgUnknownButtonEvent, event->c_str());
            return 1;
        }
    }
    return button.AddEventRecord(conditions, key, std::move(script));
}

int HandleScript(MmlMediaInput& input) {
    return ParseScript(input, nullptr);
}

// The dispatcher goes on whatever these tags give.
int HandlePublishVar(MmlMediaInput& input) {
    PublishVar(input);
    return 1;
}

int HandlePublishDataSet(MmlMediaInput& input) {
    PublishDataSet(input);
    return 1;
}

int HandleInjectData(MmlMediaInput& input) {
    ParseInjectData(input);
    return 1;
}

}  // namespace

std::int32_t ScriptTargetVersion(VariableStore& variables, std::int32_t minimum) {
    variables.UpdateDynamicVariable(u"media.flash.version");
    if (const char16_t* text = variables.GetText(u"media.flash.version")) {
        double value = 0.0;
        if (ParseDoubleW(text, &value) && std::floor(value) >= minimum) {
            return value >= static_cast<double>(INT32_MAX) ? INT32_MAX
                                                           : static_cast<std::int32_t>(value);
        }
    }
    std::array<char16_t, 16> text{};
    const int length = std::max(SPrintfW(text, u"%i", minimum), 0);
    variables.SetText(u"media.flash.version",
                      std::u16string_view(text.data(), static_cast<std::size_t>(length)));
    return minimum;
}

int ParseScript(MmlMediaInput& input, ScriptBin* callerScript) {
    MarkupReader& reader = input.Reader();
    const std::optional<std::u16string> src = reader.GetAttributeTrimmed(u"src");
    // Only a tag with content has an end tag of its own to skip to.
    const bool skipContent = !src && reader.CurrentHasContent();
    const auto finish = [&](int result) {
        if (skipContent) SkipToScriptEnd(reader);
        return result;
    };
    if (input.DefinitionsOnly() && callerScript == nullptr) return finish(1);

    std::unique_ptr<ScriptBin> owned;
    if (callerScript == nullptr) owned = std::make_unique<ScriptBin>();
    ScriptBin& script = callerScript != nullptr ? *callerScript : *owned;
    script.standaloneMark_ = 0;

    const auto type = reader.GetAttributeTrimmed(u"type");
    const bool byteCode = type && EqualsNoCaseAscii(*type, u"bytecode");
    const std::optional<std::u16string> text = ReadScriptText(input, script, src);
    if (!text || !FillScript(input, script, *text, byteCode)) return finish(1);
    if (callerScript != nullptr) return finish(1);

    if (input.InButton()) {
        Bin* button = input.Button();
        if (button->Kind() != BinKind::kButton) return finish(0);
        return finish(AttachToButton(input, static_cast<ButtonBin&>(*button), std::move(owned)));
    }
    std::int32_t id = kDrawInternalId;
    if (input.Dictionary()->AddBin(owned, 0, &id) != kAddBinAdded) return finish(0);
    return finish(input.TargetClip()->AddRefAtEnd(static_cast<std::uint32_t>(id)));
}

void RegisterScriptTags() {
    RegisterMmlTag(u"script", HandleScript);
    RegisterMmlTag(u"publishvar", HandlePublishVar);
    RegisterMmlTag(u"publishdataset", HandlePublishDataSet);
    RegisterMmlTag(u"injectdata", HandleInjectData);
}

}  // namespace quenvar
