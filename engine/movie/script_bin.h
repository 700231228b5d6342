// The script character: compiled SWF action byte code and how the writers use it. The script
// compiler fills it; the movie model, the SWF importer and the writers only hold and copy it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/bin.h"

namespace quenvar {

inline constexpr std::int32_t kDefaultScriptVersion = 6;

class ScriptBin : public Bin {
public:
    ScriptBin() : Bin(BinKind::kScript) {}

    // Back to a new script: versions 6, no code, not compiled, standalone mark 6, mode 0.
    void Clear() override;
    // Modes 1 and 2 need a converted copy of the code's strings, which the script compiler
    // makes; mode 0 has nothing to do (0).
    int Prepare() override;

    // Replaces the code by a copy of `bytes` and marks the script compiled: 1, or 0 when a
    // non-empty copy cannot be stored.
    int SetByteCode(const std::uint8_t* bytes, std::uint32_t length);
    // The code the writers copy (the converted copy when Prepare made one), its length through
    // `length` (may be null); null, storing nothing, while the script is not compiled.
    const std::uint8_t* GetByteCode(std::uint32_t* length) const;

    // A deep copy (for holders that copy their scripts), or null when memory runs out.
    std::unique_ptr<ScriptBin> Clone() const;

    std::int32_t version_ = kDefaultScriptVersion;
    // The version that compiling checks against.
    std::int32_t targetVersion_ = kDefaultScriptVersion;
    // 0 for scripts the SWF writer writes as DoAction tags of the dictionary; others are
    // written inside their owners' tags.
    std::int32_t standaloneMark_ = kDefaultScriptVersion;
    // FontTargetEncoding: 0 Unicode, 1 Windows-1252, 2 Shift-JIS.
    std::int32_t codePageMode_ = 0;
    // Negative: not compiled, or compiling failed.
    std::int32_t state_ = kNotCompiled;

    static constexpr std::int32_t kNotCompiled = -1;
    static constexpr std::int32_t kCompiled = 1;

private:
    std::vector<std::uint8_t> code_;
    std::vector<std::uint8_t> convertedCode_;
    bool hasConverted_ = false;
};

}  // namespace quenvar
