// <InjectData>: a data set handed to a component placed earlier, through markup generated from
// the component's injection script (or a default) and compiled into the same clip and frame.
#include <memory>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/text_escape.h"
#include "engine/core/variable_store.h"
#include "engine/markup/component_registry.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/script_tags.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// The limit counts UTF-16 code units, and longer values are cut rather than refused: a name of 60
// units keeps its first 51.
constexpr std::size_t kMaxAttributeUnits = 51;

using OwnedTextW = std::unique_ptr<char16_t, MemDeleter>;

std::u16string CutAttribute(MmlMediaInput& input, const char16_t* name) {
    std::u16string value = input.Reader().GetAttributeTrimmed(name).value_or(u"");
    if (value.size() > kMaxAttributeUnits) value.resize(kMaxAttributeUnits);
    return value;
}

// The component named by `id`, else the alias of the character placed as the instance.
std::u16string ComponentName(MmlMediaInput& input, const std::u16string& instance) {
    // An explicit id wins, so the instance need not be placed yet when the tag names its
    // component.
    std::u16string id = CutAttribute(input, u"id");
    if (!id.empty()) return id;
    // Zero means that no such instance was found. The empty name returned then leads the caller to
    // the default markup.
    const std::uint32_t placed = input.TargetClip()->FindIdByInstanceName(instance.c_str());
    if (placed == 0) return {};
    const Bin* bin = input.Dictionary()->FindBin(static_cast<std::int32_t>(placed));
    if (bin == nullptr || bin->Alias() == nullptr) return {};
    // The alias is Windows-1252 text, while the registry is searched by a UTF-16 name. The
    // converted copy is owned here and freed on return.
    const OwnedTextW alias(CP1252ToWideDup(bin->Alias()));
    return alias ? std::u16string(alias.get()) : std::u16string();
}

// The text as markup text: the attribute and script around it stay well-formed.
bool AppendXmlEscaped(std::u16string& out, const std::u16string& text) {
    const OwnedTextW escaped(XMLEscapeDupW(text.c_str()));
    if (!escaped) return false;
    out.append(escaped.get());
    return true;
}

// The injection script with every known reference replaced; false when expanding failed.
bool ExpandInjectScript(VariableStore& variables, const std::u16string& script,
                        std::u16string& out) {
    ByteBuffer buffer;
    if (!buffer.Allocate() || !variables.ExpandText(script, buffer, 0, 1)) return false;
    // The used size is in bytes and includes the terminating null. Ten bytes are five units, of
    // which four are appended; an empty buffer appends nothing.
    const std::size_t units = buffer.UsedSize() / sizeof(char16_t);
    const auto* text = reinterpret_cast<const char16_t*>(buffer.Data());
    out.append(text, units > 0 ? units - 1 : 0);
    return true;
}

}  // namespace

// Appends the component's own script, expanded, or else the default markup. A result of 0 means
// that the contents of the output must not be compiled, since a failure can leave it half written.
int BuildInjectMarkup(MmlMediaInput& input, std::u16string& out) {
    const std::u16string dataSet = CutAttribute(input, u"dataset");
    if (dataSet.empty()) {
        input.ReportMessage(kMsgInjectDataSet);
        return 0;
    }
    const std::u16string instance = CutAttribute(input, u"instance");
    if (instance.empty()) {
        input.ReportMessage(kMsgInjectInstance);
        return 0;
    }
    const std::u16string component = ComponentName(input, instance);
    if (component.empty()) {
        input.ReportMessage(kMsgInjectNoId);
    } else if (const ComponentRegistry* registry = input.State()->GetComponentRegistry()) {
        const ComponentEntry* entry = registry->Find(component);
        if (entry != nullptr && entry->injectScript) {
            VariableStore& variables = input.State()->Variables();
            // Both variables must be set before the expansion, because the script refers to the
            // data set and the instance through them.
            if (!variables.SetText(u"_dataset", dataSet) ||
                !variables.SetText(u"_instance", instance)) {
                input.ReportMessage(kMsgCouldNotSetVariable);
                return 0;
            }
            if (!ExpandInjectScript(variables, *entry->injectScript, out)) {
                input.ReportMessage(kMsgInjectExpand);
                return 0;
            }
            return 1;
        }
    }
    // Reached without a component name, without a registry, and for a component that is unknown or
    // has no injection script.
    input.ReportMessage(kMsgInjectDefault);
    out.append(u"<publishdataset dataset=\"");
    const bool escaped = AppendXmlEscaped(out, dataSet);
    out.append(u"\" namedarray=\"__quenvarTmp\"/><script>");
    // For an instance named grid the script reads grid.setDataProvider(__quenvarTmp); and follows
    // the tag that publishes the array under that name.
    if (!escaped || !AppendXmlEscaped(out, instance)) return 0;
    out.append(u".setDataProvider(__quenvarTmp);</script>");
    return 1;
}

// A tag whose markup cannot be built still answers 1; only a failed compile of the built markup
// answers 0.
int ParseInjectData(MmlMediaInput& input) {
    std::u16string markup;
    if (!BuildInjectMarkup(input, markup)) return 1;
    if (!ParseMMLMedia(0, markup.c_str(), u"*/<InjectData> MML", nullptr, kIncludeExpanding,
                       nullptr, input.UnitScale(), input.TargetClip()->CurrentFrame(),
                       input.TargetEntry(), *input.Dictionary(), *input.State())) {
        input.ReportMessage(kMsgInjectCompile);
        return 0;
    }
    return 1;
}

}  // namespace quenvar
