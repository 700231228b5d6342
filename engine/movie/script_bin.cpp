#include "engine/movie/script_bin.h"

#include <new>

namespace quenvar {

void ScriptBin::Clear() {
    Bin::Clear();
    version_ = kDefaultScriptVersion;
    targetVersion_ = kDefaultScriptVersion;
    standaloneMark_ = kDefaultScriptVersion;
    codePageMode_ = 0;
    state_ = kNotCompiled;
    code_.clear();
    convertedCode_.clear();
    hasConverted_ = false;
}

int ScriptBin::Prepare() {
    return 0;
}

int ScriptBin::SetByteCode(const std::uint8_t* bytes, std::uint32_t length) {
    try {
        code_.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    convertedCode_.clear();
    hasConverted_ = false;
    state_ = kCompiled;
    return 1;
}

const std::uint8_t* ScriptBin::GetByteCode(std::uint32_t* length) const {
    if (state_ < 0) return nullptr;
    const std::vector<std::uint8_t>& code = hasConverted_ ? convertedCode_ : code_;
    if (length != nullptr) *length = static_cast<std::uint32_t>(code.size());
    // A compiled script without code is still compiled: never hand back null for it.
    static constexpr std::uint8_t kNoCode = 0;
    return code.empty() ? &kNoCode : code.data();
}

std::unique_ptr<ScriptBin> ScriptBin::Clone() const {
    std::unique_ptr<ScriptBin> copy(new (std::nothrow) ScriptBin);
    if (!copy) return nullptr;
    if (Alias() != nullptr && copy->SetAlias(Alias()) == nullptr) return nullptr;
    copy->SetId(Id());
    copy->Key() = Key();
    copy->version_ = version_;
    copy->targetVersion_ = targetVersion_;
    copy->standaloneMark_ = standaloneMark_;
    copy->codePageMode_ = codePageMode_;
    copy->state_ = state_;
    try {
        copy->code_ = code_;
        copy->convertedCode_ = convertedCode_;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->hasConverted_ = hasConverted_;
    return copy;
}

}  // namespace quenvar
