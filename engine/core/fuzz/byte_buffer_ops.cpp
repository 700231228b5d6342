// Runs byte buffer operations chosen by the input: offsets, sizes and texts come from the data,
// so every operation meets offsets beyond the used size and the capacity.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/byte_buffer.h"
#include "tests/support/fuzz_input.h"

namespace {

// The inherited constructors take the raw input, and Amount draws 0 to 699, so an offset and a
// size together can reach 1398.
class Input : public quenvar::FuzzInput {
public:
    using FuzzInput::FuzzInput;

    // Small sizes and offsets, mostly around the few hundred bytes a buffer holds.
    std::size_t Amount() { return U16() % 700; }
};

// The invariant that must hold between operations is position <= used size <= capacity. Aborting
// makes the fuzzer record the input as a crash.
void Check(const quenvar::ByteBuffer& buffer) {
    if (buffer.Position() > buffer.UsedSize() || buffer.UsedSize() > buffer.Capacity()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quenvar::ByteBuffer;
    Input in(data, size);
    // Gives 0 to 63, so a step of zero is tried as well.
    const std::uint32_t step = in.Byte() % 64;
    // The last argument is 1.0, 1.5, 2.0 or 2.5. The cast to float comes before the division,
    // since an integer division would lose the halves.
    ByteBuffer buffer(step, step, 1.0f + static_cast<float>(in.Byte() % 4) / 2);
    buffer.Allocate();
    // One byte more than the largest Amount, so reads into this array and writes from it stay
    // inside it whatever size is drawn.
    std::uint8_t scratch[700] = {};
    // The cap of 200 operations bounds the time a long input can take.
    for (int operations = 0; !in.Done() && operations < 200; ++operations) {
        switch (in.Byte() % 20) {
            case 0:
                buffer.WriteBytes(scratch, in.Amount());
                break;
            case 1:
                buffer.Seek(in.Amount());
                break;
            case 2:
                // Moves by -350 to 349. The cast to a signed type must come first, because
                // subtracting from a std::size_t would wrap for amounts below 350.
                buffer.SeekBy(static_cast<std::int64_t>(in.Amount()) - 350);
                break;
            case 3:
                buffer.Truncate(in.Amount());
                break;
            case 4:
                buffer.Read(scratch, in.Amount());
                break;
            case 5: {
                // Drawn in its own statement because C++ leaves the order in which call arguments
                // are evaluated open, and the same input should mean the same call everywhere.
                const std::size_t offset = in.Amount();
                buffer.WriteAt(offset, scratch, in.Amount());
                break;
            }
            case 6: {
                const std::size_t offset = in.Amount();
                buffer.FillAt(offset, in.Byte(), in.Amount());
                break;
            }
            case 7: {
                const std::size_t offset = in.Amount();
                // Drawn independently of the destination, so the two ranges can coincide or
                // overlap in either direction.
                const std::size_t source = in.Amount();
                buffer.CopyWithin(offset, source, in.Amount());
                break;
            }
            case 8: {
                const std::size_t start = in.Amount();
                buffer.RemoveRange(start, in.Amount());
                break;
            }
            case 9: {
                const std::size_t start = in.Amount();
                buffer.InsertGap(start, in.Amount());
                break;
            }
            case 10: {
                const std::size_t start = in.Amount();
                // Not tied to the start, so it can also be the smaller of the two.
                const std::size_t end = in.Amount();
                buffer.MoveRange(start, end, in.Amount());
                break;
            }
            case 11:
                // Adding and removing both take their value from a single byte, so duplicates and
                // removals of present values come up often.
                buffer.AddUniqueInt(in.Byte());
                break;
            case 12:
                buffer.RemoveInt(in.Byte());
                break;
            case 13: {
                const std::size_t offset = in.Amount();
                // One to three copies of a unit from 0 to 3. Unit 0 makes c_str() read as an empty
                // search text, and the replacement of 0 to 3 units can shrink, keep or grow the
                // text.
                const std::u16string find(1 + in.Byte() % 3, static_cast<char16_t>(in.Byte() % 4));
                const std::u16string with(in.Byte() % 4, u'w');
                buffer.ReplaceText(offset, find.c_str(), with.c_str());
                break;
            }
            case 14: {
                // Covers 0 to 33 bits, so both a zero count and one past the 32 bits of the value
                // occur.
                const int bits = in.Byte() % 34;
                // The multiplication repeats the byte four times, for example 0xAB becomes
                // 0xABABABAB, so high bits are set as well as low ones.
                buffer.WriteBits(in.Byte() * 0x01010101u, bits);
                break;
            }
            case 15:
                buffer.FlushBits();
                break;
            case 16:
                buffer.ResetBits();
                break;
            case 17:
                // The width comes from the input: by the usual printf rules the text runs from 8
                // characters, "42|1.500", up to 261 at width 255.
                buffer.Printf("%*d|%.3f", static_cast<int>(in.Byte()), 42, 1.5);
                break;
            case 18:
                buffer.Reserve(in.Amount());
                break;
            default:
                buffer.WriteTextW(std::u16string(in.Byte() % 8, u'a'));
                break;
        }
        // Checked after each operation, so an abort points at the first one that broke the
        // invariant.
        Check(buffer);
        // Every valid byte must be readable.
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < buffer.UsedSize(); ++i) sum += buffer.Data()[i];
        // Storing the sum gives the reads above a visible effect, so they are not optimised away,
        // and varies the data of later writes.
        scratch[0] = static_cast<std::uint8_t>(sum);
    }
    return 0;
}
