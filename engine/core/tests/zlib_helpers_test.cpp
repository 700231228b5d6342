/*
 * Checks the zlib wrappers against independent judges instead of only against each other. Sample
 * bytes are made from fixed patterns and seeds, compressed through the wrappers, and then inflated
 * by Python or zlib's uncompress, or compared byte for byte with zlib's compress2. Inflation is
 * exercised both in one call and as a stream, where InflateBegin comes first, InflateStep repeats
 * and InflateFinish closes. The last tests feed damaged or unusable streams and expect a failure
 * result from both routes.
 */
#include "engine/core/zlib_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The seed is fixed, so a failure repeats with the same bytes, and a shorter result is a prefix of
// a longer one. Such noise hardly compresses.
Bytes RandomBytes(std::size_t count) {
    std::mt19937 generator(1234);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// The line is 45 bytes long and repeats without change, so nearly everything after the first copy
// can be packed as matches.
Bytes TextBytes(std::size_t count) {
    const std::string line = "The quick brown fox jumps over the lazy dog. ";
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(line[i % line.size()]);
    return bytes;
}

// A null block becomes an empty vector. That is unambiguous because a zlib stream has a header and
// a checksum even for empty input, so callers can test empty() for failure.
Bytes Deflate(const Bytes& input, int level) {
    std::size_t size = 0;
    auto block = DeflateBuffer(input, size, level);
    if (block == nullptr) return {};
    return Bytes(block.get(), block.get() + size);
}

// Inflates with Debian's Python, an inflater that shares no code path with ours.
Bytes InflateWithPython(const Bytes& compressed) {
    std::filesystem::create_directories(QV_TEST_TMP);
    const std::string path = std::string(QV_TEST_TMP) + "/zlib_helpers_python.z";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Python opens the file. Each call overwrites the previous file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(compressed.data()),
               static_cast<std::streamsize>(compressed.size()));
    const std::string command =
        "/usr/bin/python3 -c 'import sys,zlib; "
        "sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],\"rb\").read()))' " +
        path;
    Bytes output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::uint8_t chunk[4096];
    std::size_t got;
    // A short read from a pipe does not mean the end; only 0 stops the loop.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) != 0)
        output.insert(output.end(), chunk, chunk + got);
    // pclose waits for Python and gives its exit status, which is not 0 when zlib.decompress
    // raises an exception.
    EXPECT_EQ(pclose(pipe), 0) << "python could not inflate the stream";
    return output;
}

struct Sample {
    const char* name;
    Bytes data;
};

// The random sample exceeds both the 32 KiB window and the 65,535 bytes one stored block can hold,
// so level 0 has to split it.
std::vector<Sample> Samples() {
    return {{"empty", {}}, {"text", TextBytes(20000)}, {"random", RandomBytes(70000)}};
}

TEST(ZlibHelpers, DeflateOutputInflatesElsewhere) {
    for (const Sample& sample : Samples()) {
        for (int level : {-1, 0, 1, 9}) {
            SCOPED_TRACE(std::string(sample.name) + " level " + std::to_string(level));
            const Bytes compressed = Deflate(sample.data, level);
            ASSERT_FALSE(compressed.empty());
            // Python is started at two of the four levels only, as each call costs a process;
            // uncompress below covers all four.
            if (level == 0 || level == 9) {
                EXPECT_EQ(InflateWithPython(compressed), sample.data);
            }

            // The spare byte lets a result one byte too long show up as a size difference, and
            // gives the empty sample a real buffer.
            Bytes check(sample.data.size() + 1);
            uLongf checkSize = check.size();
            ASSERT_EQ(uncompress(check.data(), &checkSize, compressed.data(), compressed.size()),
                      Z_OK);
            check.resize(checkSize);
            EXPECT_EQ(check, sample.data);
        }
    }
    // Level 10 lies outside zlib's range of -1 to 9. Starting at 99 proves that the failing call
    // itself sets the size to 0.
    std::size_t size = 99;
    EXPECT_EQ(DeflateBuffer(TextBytes(10), size, 10), nullptr);
    EXPECT_EQ(size, 0u);
}

// Small blocks go through zlib with a small hash table where that cannot change a byte: the
// output is zlib's own compress2 at every level and length, matches and all.
TEST(ZlibHelpers, SmallBlocksDeflateAsZlibDoes) {
    std::mt19937 generator(99);
    for (int round = 0; round < 300; ++round) {
        // Few distinct values make long and repeated matches; many make literals.
        const unsigned alphabet = round % 3 == 0 ? 256 : 1 + round % 5;
        Bytes input(static_cast<std::size_t>(generator() % 200));
        // Alphabet 3 gives the bytes 0, 37 and 74. As 37 is odd, alphabet 256 still reaches every
        // byte value after the cut to 8 bits.
        for (auto& byte : input) byte = static_cast<std::uint8_t>(generator() % alphabet * 37);
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE("round " + std::to_string(round) + " level " + std::to_string(level));
            Bytes expected(compressBound(static_cast<uLong>(input.size())));
            uLongf length = static_cast<uLongf>(expected.size());
            // The length goes in as the room and comes back as the size used; compressBound makes
            // the room sufficient for any input of this size.
            ASSERT_EQ(compress2(expected.data(), &length, input.data(),
                                static_cast<uLong>(input.size()), level),
                      Z_OK);
            expected.resize(length);
            ASSERT_EQ(Deflate(input, level), expected);
        }
    }
}

TEST(ZlibHelpers, DeflateWithinALimitKeepsTheBlockOrReportsItOver) {
    // A noisy start and a long packable rest: the start alone must not condemn the whole.
    Bytes noisyStart = RandomBytes(40000);
    // Only the added 360000 bytes become 7; the first 40000 keep their noise.
    noisyStart.resize(400000, 7);
    const struct {
        const char* name;
        Bytes data;
    } inputs[] = {{"text", TextBytes(20000)},
                  {"random", RandomBytes(200000)},
                  {"text, large", TextBytes(300000)},
                  {"noisy start", noisyStart}};
    for (const auto& input : inputs) {
        for (int level : {-1, 0, 1, 9}) {
            SCOPED_TRACE(std::string(input.name) + " level " + std::to_string(level));
            const Bytes whole = Deflate(input.data, level);
            ASSERT_FALSE(whole.empty());
            // At the exact length the block is DeflateBuffer's; one byte less, or far less (so
            // that a leading part decides), it is over.
            for (std::size_t limit : {whole.size(), whole.size() - 1, whole.size() / 8}) {
                std::size_t size = 99;
                bool over = true;
                const auto block = DeflateBufferWithin(input.data, size, level, limit, over);
                // A kept block comes with over false; a block beyond the limit gives null, over
                // true and size 0.
                if (limit == whole.size()) {
                    ASSERT_NE(block, nullptr);
                    EXPECT_FALSE(over);
                    EXPECT_EQ(Bytes(block.get(), block.get() + size), whole);
                } else {
                    EXPECT_EQ(block, nullptr);
                    EXPECT_TRUE(over);
                    EXPECT_EQ(size, 0u);
                }
            }
        }
    }
    // A null result has two meanings, and only over tells them apart: here the limit of 1000 is
    // ample, so over must turn false.
    std::size_t size = 99;
    bool over = true;
    EXPECT_EQ(DeflateBufferWithin(TextBytes(10), size, 10, 1000, over), nullptr);
    EXPECT_FALSE(over) << "a bad level is a failure, not an answer";
}

TEST(ZlibHelpers, InflateBufferRoundTripsAndReportsLeftovers) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        const Bytes compressed = Deflate(sample.data, 6);

        // Exact room, more room than needed, and less (a stream may go on past the room).
        for (std::size_t extra : {0, 5}) {
            Bytes output(sample.data.size() + extra);
            // Both counts go in as what is available and come back as what is left, so 5 spare
            // bytes of room must be reported as 5.
            std::size_t inputLeft = compressed.size();
            std::size_t outputLeft = output.size();
            ASSERT_EQ(InflateBuffer(compressed.data(), inputLeft, output.data(), outputLeft), 1);
            EXPECT_EQ(outputLeft, extra);
            output.resize(sample.data.size());
            EXPECT_EQ(output, sample.data);
        }
        // Filling the room before the stream ends counts as success, not failure: 100 bytes are
        // delivered, no room is left and some input remains. The size condition also keeps the
        // prefix comparison below within the sample.
        if (sample.data.size() > 100) {
            Bytes output(100);
            std::size_t inputLeft = compressed.size();
            std::size_t outputLeft = output.size();
            EXPECT_EQ(InflateBuffer(compressed.data(), inputLeft, output.data(), outputLeft), 1);
            EXPECT_EQ(outputLeft, 0u);
            EXPECT_GT(inputLeft, 0u);
            EXPECT_TRUE(std::equal(output.begin(), output.end(), sample.data.begin()));
        }
    }
}

TEST(ZlibHelpers, DamagedInputFails) {
    const Bytes data = TextBytes(5000);
    const Bytes compressed = Deflate(data, 9);
    Bytes badHeader = compressed;
    // The first two header bytes, read as one big-endian number, must be a multiple of 31. This
    // flip changes that number by 256, which is not.
    badHeader[0] ^= 0x01;  // header check fails
    Bytes badChecksum = compressed;
    // The last byte belongs to the checksum of the uncompressed data, so the data itself decodes
    // fully and only the final check can fail.
    badChecksum.back() ^= 0xFF;
    const Bytes truncated(compressed.begin(), compressed.begin() + compressed.size() / 2);
    const Bytes garbage = RandomBytes(300);

    struct Case {
        const char* name;
        Bytes input;
    } cases[] = {{"bad header", badHeader},
                 {"bad checksum", badChecksum},
                 {"truncated", truncated},
                 {"garbage", garbage},
                 {"empty", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The room fits the undamaged text exactly, so a failure cannot be blamed on a short
        // buffer.
        Bytes output(data.size());
        std::size_t inputLeft = c.input.size();
        std::size_t outputLeft = output.size();
        EXPECT_EQ(InflateBuffer(c.input.data(), inputLeft, output.data(), outputLeft), 0);

        // Stepping through the same input must stop with a failure, not run on or end early.
        z_stream stream;
        // Beginning must succeed even for empty or damaged input; the damage is reported by a
        // later step.
        ASSERT_EQ(InflateBegin(stream, c.input), 1);
        int result = 1;
        std::size_t room = 0;
        // A full chunk (room 0) means there may be more. The 5000 bytes need 79 chunks of 64, so
        // 1000 steps are reached only by a stream that runs on. Running on or ending early both
        // leave the result at 1.
        for (int step = 0; step < 1000 && result == 1 && room == 0; ++step) {
            std::uint8_t chunk[64];
            room = sizeof chunk;
            result = InflateStep(stream, chunk, room);
        }
        InflateFinish(stream);
        EXPECT_EQ(result, 0);
    }
}

TEST(ZlibHelpers, StreamingInflateInSmallSteps) {
    const Bytes data = RandomBytes(10000);
    const Bytes compressed = Deflate(data, 6);
    z_stream stream;
    ASSERT_EQ(InflateBegin(stream, compressed), 1);
    Bytes output;
    for (;;) {
        std::uint8_t row[333];
        std::size_t room = sizeof row;
        // 10000 bytes make 30 full rows and a last one of 10, which leaves room at 323 and ends
        // the loop.
        ASSERT_EQ(InflateStep(stream, row, room), 1);
        output.insert(output.end(), row, row + (sizeof row - room));
        if (room != 0) break;  // the stream ended inside this row
    }
    InflateFinish(stream);
    EXPECT_EQ(output, data);
}

TEST(ZlibHelpers, StreamNeedingADictionaryFails) {
    const Bytes data = TextBytes(500);
    const char dictionary[] = "quick brown fox";
    // Zeroed fields matter here: deflateInit reads the allocator pointers, and null ones select
    // zlib's own.
    z_stream deflater{};
    ASSERT_EQ(deflateInit(&deflater, 9), Z_OK);
    // The dictionary has to be set after deflateInit and before the first deflate call. The header
    // then announces it, and an inflater cannot go on without it. The size leaves out the
    // literal's terminator.
    ASSERT_EQ(deflateSetDictionary(&deflater, reinterpret_cast<const Bytef*>(dictionary),
                                   sizeof dictionary - 1),
              Z_OK);
    Bytes compressed(1000);
    deflater.next_in = const_cast<Bytef*>(data.data());
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = compressed.data();
    deflater.avail_out = static_cast<uInt>(compressed.size());
    // With 1000 bytes of room for 500 of text, a single Z_FINISH call can complete the stream.
    ASSERT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    compressed.resize(deflater.total_out);
    deflateEnd(&deflater);

    z_stream stream;
    ASSERT_EQ(InflateBegin(stream, compressed), 1);
    std::uint8_t row[64];
    std::size_t room = sizeof row;
    EXPECT_EQ(InflateStep(stream, row, room), 0);
    InflateFinish(stream);

    Bytes output(data.size());
    std::size_t inputLeft = compressed.size();
    std::size_t outputLeft = output.size();
    EXPECT_EQ(InflateBuffer(compressed.data(), inputLeft, output.data(), outputLeft), 0);
}

}  // namespace
}  // namespace quenvar
