// Tiny sets of integers kept as unordered arrays.
#pragma once

#include <cstdint>
#include <vector>

namespace quenvar {

// Appends the value unless the set holds it: 1 added, 0 already present.
int IntSetAdd(std::int32_t value, std::vector<std::int32_t>& set);

// Removes the value, moving later items down so the order of the others stays: 1 removed,
// 0 absent.
int IntSetRemove(std::int32_t value, std::vector<std::int32_t>& set);

}  // namespace quenvar
