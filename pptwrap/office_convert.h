// The older binary presentation format (".ppt") through LibreOffice's converter, run headless
// as a child with a private profile and a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace plotvane {

// How long the converter may take, its first start with a new profile included (a minute on
// a busy machine); below the chart builder's own limit for pptwrap, 120 s.
inline constexpr std::chrono::seconds kConvertTimeLimit{110};

// Converts `pptx` into a ".ppt" file of the same base name in its folder, which also holds the
// converter's profile. The new file's path, or empty with a reason (no LibreOffice, a failed
// conversion, the time limit passed: the converter is killed).
std::filesystem::path ConvertToPpt(const std::filesystem::path& pptx, std::string& error);

}  // namespace plotvane
