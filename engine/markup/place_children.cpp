// The children of a placing tag: <Param> runs compiled into an init clip action, and
// <Script type> runs compiled into clip-event actions.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/markup/component_registry.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/place_param_literal.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/script_tags.h"
#include "engine/script/script_compiler.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

// Most <Param> children of one placement mapped to component parameters; later ones keep the
// name they give, and the parameter they name still gets its default.
constexpr std::size_t kMaxMappedParams = 64;

bool NameIs(std::u16string_view name, std::u16string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

// Moves to the next tag; false at the end of the document (the cursor stays).
bool NextTag(MarkupReader& reader, std::u16string& name) {
    return reader.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr;
}

// The tag after a run: </Place> is consumed, anything else is left for the dispatcher.
void EndRun(MarkupReader& reader, const std::u16string& name) {
    if (!NameIs(name, u"/place"sv)) reader.ReenterCursor();
}

std::unique_ptr<ScriptBin> CompileChildScript(MmlMediaInput& input, const std::u16string& text,
                                              std::int32_t line) {
    auto script = std::make_unique<ScriptBin>();
    script->SetCompileContext(input.State(), line, nullptr);
    if (CompileScript(*script, text.c_str(), -1) != kScriptCompiled) return nullptr;
    return script;
}

// The current <Param> and those directly after it (fromParam), then the defaults of every
// parameter of the component that no <Param> named, compiled into one init action.
std::unique_ptr<ClipActions> ParsePlaceParams(MmlMediaInput& input, const ComponentEntry* component,
                                              bool fromParam) {
    MarkupReader& reader = input.Reader();
    const std::int32_t firstLine = reader.CurrentLine();
    std::u16string script;
    std::vector<bool> given(component != nullptr ? component->parameters.size() : 0, false);
    std::size_t mapped = 0;
    std::u16string name;
    bool more = fromParam;
    while (more) {
        const auto paramName = reader.GetAttributeTrimmed(u"name");
        if (!paramName || paramName->empty()) {
            input.ReportMessage(kMsgParamNeedsName);
        } else {
            std::u16string variable = *paramName;
            std::int32_t index = -1;
            if (const ComponentParameter* parameter =
                    mapped < kMaxMappedParams
                        ? FindComponentParameter(component, *paramName, &index)
                        : nullptr) {
                variable = parameter->variable;
                input.ReportMessage(kMsgMappedParameter, paramName->c_str(), variable.c_str());
                given[static_cast<std::size_t>(index)] = true;
                ++mapped;
            }
            AppendParamStatement(script, variable, reader.GetAttribute(u"value").value_or(u""));
        }
        more = NextTag(reader, name);
        if (!more) break;
        if (!NameIs(name, u"param"sv)) {
            EndRun(reader, name);
            more = false;
        }
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        const ComponentParameter& parameter = component->parameters[i];
        // A parameter without a variable has nowhere to go.
        if (given[i] || parameter.variable.empty()) continue;
        AppendParamStatement(script, parameter.variable, parameter.defaultValue);
        input.ReportMessage(kMsgAutoInsertedParameter, parameter.name.c_str(),
                            parameter.defaultValue.c_str());
    }
    auto compiled = CompileChildScript(input, script, firstLine);
    if (!compiled) {
        input.ReportMessage(kMsgPlaceParamsCompile);
        return nullptr;
    }
    auto actions = std::make_unique<ClipActions>();
    actions->entries.push_back({kClipEventInitialize, 0, std::move(compiled)});
    return actions;
}

std::unique_ptr<ClipActions> ParsePlaceScripts(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    auto actions = std::make_unique<ClipActions>();
    std::u16string name;
    for (;;) {
        const auto type = reader.GetAttributeTrimmed(u"type");
        const std::uint32_t events = type ? ParseClipEventNames(type->c_str()) : 0;
        if (events == 0) {
            reader.ReenterCursor();
            break;
        }
        std::uint32_t key = 0;
        if ((events & kClipEventKeyPress) != 0) {
            if (const auto keyText = reader.GetAttribute8Trimmed(u"key");
                keyText && !keyText->empty()) {
                key = static_cast<unsigned char>((*keyText)[0]);
            }
        }
        // Read and compiled as the <Script> tag does; the cursor ends on its end tag.
        auto script = std::make_unique<ScriptBin>();
        ParseScript(input, script.get());
        if (script->state_ == ScriptBin::kCompiled) {
            actions->entries.push_back({events, key, std::move(script)});
        }
        if (!NextTag(reader, name)) break;
        if (!NameIs(name, u"script"sv) || !reader.GetAttribute(u"type")) {
            EndRun(reader, name);
            break;
        }
    }
    if (actions->entries.empty()) {
        input.ReportMessage(kMsgPlaceScriptCompile);
        return nullptr;
    }
    return actions;
}

}  // namespace

std::unique_ptr<ClipActions> ParsePlaceChildren(MmlMediaInput& input,
                                                const ComponentEntry* component) {
    MarkupReader& reader = input.Reader();
    std::u16string name;
    if (reader.CurrentHasContent() && NextTag(reader, name)) {
        if (NameIs(name, u"script"sv) && reader.GetAttribute(u"type")) {
            return ParsePlaceScripts(input);
        }
        if (NameIs(name, u"param"sv)) return ParsePlaceParams(input, component, true);
        EndRun(reader, name);
    }
    if (component == nullptr) return nullptr;
    return ParsePlaceParams(input, component, false);
}

}  // namespace quenvar
