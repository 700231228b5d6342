// A ZIP package (the container of OOXML documents) built in memory with libzip.
#pragma once

#include <string>
#include <vector>

#include "pptwrap/presentation_parts.h"

namespace plotvane {

// The package of the parts in their order; false with a reason when libzip fails.
bool PackParts(const std::vector<PackagePart>& parts, std::string& package, std::string& error);

}  // namespace plotvane
