// Fixture access and pixel comparison shared by the image reader and GIF decoder tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/import/image/bitmap_pixels.h"

namespace quenvar::image_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string FixturePath(const std::string& name) {
    return std::string(QV_SOURCE_DIR) + "/engine/import/image/tests/fixtures/image_files/" + name;
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Writes the bytes to a scratch file and returns its path.
inline std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(QV_TEST_TMP);
    const std::string path = std::string(QV_TEST_TMP) + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Paths in the tests are ASCII.
inline std::u16string U16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The bitmap as {R, G, B, A} pixels, alpha 255 without a plane.
inline Bytes RgbaOf(BitmapPixels& bitmap) {
    Bytes out;
    if (bitmap.EnsurePixels() != 1) return out;
    const std::uint8_t* alpha = bitmap.AlphaPlane();
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.Rows() + y * bitmap.Stride();
        for (std::uint32_t x = 0; x < bitmap.Width(); ++x) {
            out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
            out.push_back(alpha ? alpha[std::size_t{y} * bitmap.Width() + x] : 255);
        }
    }
    return out;
}

// Compares {R, G, B, A} pixels: colours within `tolerance` (ignored where both sides are fully
// transparent), alpha exactly unless `compareAlpha` is false. Reports the first difference.
inline ::testing::AssertionResult SamePixels(const Bytes& actual, const Bytes& expected,
                                             int tolerance, bool compareAlpha) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.size() << " instead of " << expected.size();
    for (std::size_t i = 0; i < actual.size(); i += 4) {
        if (compareAlpha && actual[i + 3] != expected[i + 3])
            return ::testing::AssertionFailure()
                   << "pixel " << i / 4 << " alpha " << int{actual[i + 3]} << " instead of "
                   << int{expected[i + 3]};
        if (compareAlpha && actual[i + 3] == 0) continue;
        for (int c = 0; c < 3; ++c)
            if (std::abs(actual[i + c] - expected[i + c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 4 << " channel " << c << ": " << int{actual[i + c]}
                       << " instead of " << int{expected[i + c]};
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quenvar::image_test
