/*
 * Writes one sound record into whatever tag the caller has open, opening and closing none itself.
 * The flags byte is computed first because it tells a reader which of the optional fields follow.
 * Later tests repeat the same conditions, so flags and fields must be changed together.
 */
#include "engine/output/swf_sound_info.h"

#include <algorithm>

namespace quenvar {
namespace {

constexpr std::uint32_t kSoundInfoSyncStop = 0x20;
constexpr std::uint32_t kSoundInfoSyncNoMultiple = 0x10;
constexpr std::uint32_t kSoundInfoHasEnvelope = 0x08;
constexpr std::uint32_t kSoundInfoHasLoops = 0x04;
constexpr std::uint32_t kSoundInfoHasOutPoint = 0x02;
constexpr std::uint32_t kSoundInfoHasInPoint = 0x01;
constexpr std::int32_t kMaxLoopCount = 0xFFFF;
constexpr std::size_t kMaxEnvelopePoints = 0xFF;

}  // namespace

void WriteSwfSoundInfo(SwfTagStream& stream, const AudioInfo& info) {
    // The count field holds 8 bits; writing more points than it announces would shift every
    // byte after the record, so a longer envelope keeps its first 255 points.
    const std::size_t points = std::min<std::size_t>(info.envelope.size(), kMaxEnvelopePoints);
    std::uint32_t flags = 0;
    // Stop is matched as the whole value, while the no-multiple start is tested as a bit. At most
    // one sync bit is set, and any other value leaves both clear.
    if (info.styleFlags == kAudioInfoStop) {
        flags = kSoundInfoSyncStop;
    } else if ((info.styleFlags & kAudioInfoStartNoMultiple) != 0) {
        flags = kSoundInfoSyncNoMultiple;
    }
    if (points != 0) flags |= kSoundInfoHasEnvelope;
    // Negative means absent for the loop count and both points, so 0 still sets the flag and
    // writes a field.
    if (info.loopCount >= 0) flags |= kSoundInfoHasLoops;
    if (info.outPoint >= 0) flags |= kSoundInfoHasOutPoint;
    if (info.inPoint >= 0) flags |= kSoundInfoHasInPoint;
    stream.WriteByte(flags);
    if (info.inPoint >= 0) stream.WriteU32(static_cast<std::uint32_t>(info.inPoint));
    if (info.outPoint >= 0) stream.WriteU32(static_cast<std::uint32_t>(info.outPoint));
    if (info.loopCount >= 0) {
        stream.WriteU16(static_cast<std::uint32_t>(std::min(info.loopCount, kMaxLoopCount)));
    }
    if (points == 0) return;
    stream.WriteByte(static_cast<std::uint32_t>(points));
    for (std::size_t i = 0; i < points; ++i) {
        const EnvelopePoint& point = info.envelope[i];
        stream.WriteU32(point.position);
        stream.WriteU16(point.leftLevel);
        stream.WriteU16(point.rightLevel);
    }
}

}  // namespace quenvar
