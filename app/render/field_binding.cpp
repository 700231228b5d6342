/*
 * Walks the display tree below the root and syncs each text field that has a variable name with
 * the variable its path resolves to. The sync state lives in the field's own ClipScope: whether it
 * has bound, the text last exchanged with the variable, and the text to show instead of its own.
 * UpdateBoundFields refreshes that state, and BoundFieldText only reads it, so an update has to
 * run before the text is read.
 */
#include "app/render/field_binding.h"

#include <memory>
#include <string_view>

#include "app/render/clip_control.h"
#include "app/render/text_field_layout.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {
namespace {

using quenvar::InstanceState;

// Script strings are UTF-8 from SWF 6 on and the Windows code page before.
std::string ScriptText(const std::u16string& text, int version) {
    // The conversion reads c_str(), so text ends at its first null character; a null result
    // becomes an empty string.
    const std::unique_ptr<char, quenvar::MemDeleter> bytes(
        version >= 6 ? quenvar::WideToUTF8Dup(text.c_str())
                     : quenvar::WideToCP1252Dup(text.c_str()));
    return bytes ? std::string(bytes.get()) : std::string();
}

std::u16string ShownText(const std::string& text, int version) {
    const std::unique_ptr<char16_t, quenvar::MemDeleter> wide(
        version >= 6 ? quenvar::UTF8ToWideDup(text.c_str())
                     : quenvar::CP1252ToWideDup(text.c_str()));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

void UpdateField(InstanceState& state, const quenvar::TextFieldBin& field, InstanceState& root,
                 int version) {
    InstanceState* clip = ParentOf(state);
    if (clip == nullptr) return;
    const auto [owner, name] = ResolveVariable(*clip, root, field.VariableName());
    if (owner == nullptr || name.empty()) return;
    auto& variables = ScopeOf(*owner).variables;
    const std::string key = VariableKey(name, version);
    ClipScope& scope = ScopeOf(state);
    const auto found = variables.find(key);
    const bool binding = !scope.fieldBound;
    // Set only once the path has named a clip, so an unresolved field tries to bind again on the
    // next call.
    scope.fieldBound = true;
    if (found == variables.end()) {
        if (binding) {
            // The field keeps its own text (and its styles); the variable takes its characters.
            scope.fieldSeen = ScriptText(VisibleFieldText(field).text, version);
            if (!scope.fieldSeen.empty()) variables[key] = ScriptValue::String(scope.fieldSeen);
        }
        return;
    }
    std::string text = ToString(found->second, version);
    // The binding pass skips this comparison, so a variable that already holds an empty string
    // still replaces the field's own text.
    if (!binding && text == scope.fieldSeen) return;
    scope.fieldText = ShownText(text, version);
    scope.fieldSeen = std::move(text);
}

void UpdateFields(InstanceState& state, InstanceState& root, int version) {
    if (quenvar::DisplayList* children = state.Children()) {
        for (auto& [depth, entry] : children->Entries()) UpdateFields(*entry.state, root, version);
        return;
    }
    const quenvar::Bin* character = state.Character();
    if (character == nullptr || character->Kind() != quenvar::BinKind::kTextField) return;
    const auto& field = static_cast<const quenvar::TextFieldBin&>(*character);
    if (field.VariableName() != nullptr && field.VariableName()[0] != '\0') {
        UpdateField(state, field, root, version);
    }
}

}  // namespace

void UpdateBoundFields(InstanceState& root, int version) {
    UpdateFields(root, root, version);
}

const std::u16string* BoundFieldText(const InstanceState& state) {
    const auto* scope = dynamic_cast<const ClipScope*>(state.Scope());
    // An empty script text still gives a non-null pointer, which keeps it distinct from a field
    // showing its own text.
    return scope != nullptr && scope->fieldText ? &*scope->fieldText : nullptr;
}

}  // namespace plotvane
