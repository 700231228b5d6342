/*
 * Adds to and removes from a plain vector after a linear search, so the cost of a call grows with
 * the set's size.
 */
#include "engine/core/int_set.h"

#include <algorithm>

namespace quenvar {

int IntSetAdd(std::int32_t value, std::vector<std::int32_t>& set) {
    if (std::find(set.begin(), set.end(), value) != set.end()) return 0;
    set.push_back(value);
    return 1;
}

int IntSetRemove(std::int32_t value, std::vector<std::int32_t>& set) {
    const auto found = std::find(set.begin(), set.end(), value);
    if (found == set.end()) return 0;
    set.erase(found);
    return 1;
}

}  // namespace quenvar
