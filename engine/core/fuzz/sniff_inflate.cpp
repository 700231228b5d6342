// Fuzzes the media-type sniffer and the inflate helpers with the same bytes, and checks that
// whatever deflates inflates back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/media_type.h"
#include "engine/core/zlib_helpers.h"

namespace {

constexpr std::size_t kOutputBytes = 1 << 16;
constexpr std::size_t kStreamBudget = 1 << 20;  // stop stepping after this much output

// The list has to match what SniffMediaType can return: a type added there but not here makes the
// fuzz target abort.
bool IsKnownType(int type) {
    static constexpr int kTypes[] = {-1,  65,  66,  67,  68,  69,  70,  71,  129, 130,  131,
                                     257, 258, 260, 513, 514, 515, 516, 517, 518, 1025, 1026};
    for (int known : kTypes)
        if (type == known) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::span<const std::uint8_t> input(data, size);

    // Moves the low five bits of the first byte to bits 6 to 10, for example 0x03 becomes 0xC0.
    // Empty input has no first byte to read.
    const unsigned classes = size == 0 ? 0u : (data[0] & 0x1Fu) << 6;
    if (!IsKnownType(SniffMediaType(input, classes))) std::abort();
    if (!IsKnownType(SniffMediaType(input, MediaClassAll))) std::abort();

    // Static, so the 64 KiB are allocated once and reused by later runs.
    static std::vector<std::uint8_t> output(kOutputBytes);
    std::size_t inputLeft = size;
    std::size_t outputLeft = output.size();
    // Arbitrary bytes are seldom a valid stream, so the result is ignored and only the amounts
    // left are checked. Being unsigned, an amount taken below zero would wrap to a huge value and
    // fail the check.
    InflateBuffer(data, inputLeft, output.data(), outputLeft);
    if (inputLeft > size || outputLeft > output.size()) std::abort();

    z_stream stream;
    if (InflateBegin(stream, input) == 1) {
        std::size_t total = 0;
        while (total < kStreamBudget) {
            std::uint8_t row[97];
            // Goes in as the space offered and comes back as the space left, so 97 - room bytes
            // were produced.
            std::size_t room = sizeof row;
            if (InflateStep(stream, row, room) != 1 || room > sizeof row) break;
            total += sizeof row - room;
            // A partly filled row ends the walk. Rows that continue it therefore add 97 bytes
            // each, so the budget is sure to be reached.
            if (room != 0) break;
        }
        InflateFinish(stream);
    }

    std::size_t compressedSize = 0;
    // The last byte picks a level from 0 to 9.
    const int level = size == 0 ? 6 : data[size - 1] % 10;
    auto compressed = DeflateBuffer(input, compressedSize, level);
    if (compressed == nullptr) std::abort();
    std::vector<std::uint8_t> back(size + 1);
    std::size_t compressedLeft = compressedSize;
    std::size_t backLeft = back.size();
    // The buffer has one spare byte, so exactly 1 must be left: 10 bytes go into room for 11. This
    // catches output that is too long as well as too short. memcmp is skipped for empty input,
    // where data may be null.
    if (InflateBuffer(compressed.get(), compressedLeft, back.data(), backLeft) != 1 ||
        backLeft != 1 || (size != 0 && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
