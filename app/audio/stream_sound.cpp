/*
 * Decodes the stream sound on a movie's root timeline into interleaved 16-bit samples, one
 * timeline frame at a time, using FFmpeg. The constructor collects the sound format and one block
 * per frame, then Restart builds the decoder. DecodeFrame feeds a block through the optional MP3
 * parser, the decoder and the resampler into output_. Decoder state carries over from frame to
 * frame, so consecutive calls continue the stream and any other order restarts it.
 */
#include "app/audio/stream_sound.h"

#include <algorithm>
#include <climits>

#include "app/render/playable_movie.h"
#include "engine/movie/ffmpeg_library.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"

namespace plotvane {
namespace {

constexpr std::uint32_t kTagSoundStreamHead = 18;
constexpr std::uint32_t kTagSoundStreamBlock = 19;
constexpr std::uint32_t kTagSoundStreamHead2 = 45;
// A block decodes to far less; more is a broken stream, not sound to play.
constexpr int kMaxFrameSamples = 1 << 20;

// The body of a raw tag (its bytes start with the tag header).
std::span<const std::uint8_t> TagBody(std::span<const std::uint8_t> tag) {
    if (tag.size() < 2) return {};
    // The low six bits of the little-endian header hold the length and the rest the tag code:
    // bytes C4 04 form 0x04C4, which is code 19 with length 4.
    std::size_t length = (tag[0] | (tag[1] << 8u)) & 0x3Fu;
    std::size_t header = 2;
    // A length field of 0x3F marks the long form, with the real length in the next four bytes.
    if (length == 0x3F) {
        if (tag.size() < 6) return {};
        length = tag[2] | (tag[3] << 8u) | (tag[4] << 16u) | (std::size_t{tag[5]} << 24u);
        header = 6;
    }
    // The declared length is cut to the bytes present, so a truncated tag gives a shorter body and
    // not a read past its end.
    return tag.subspan(header, std::min(length, tag.size() - header));
}

}  // namespace

// Owns the FFmpeg objects of one decoding run. Restart may drop it half built, which works because
// the FFmpeg free functions accept null objects and the parser is checked first.
struct StreamSoundDecoder::Codec {
    explicit Codec(const quenvar::FfmpegLibrary& library) : ffmpeg(library) {}
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
    ~Codec() {
        ffmpeg.swr_free(&resampler);
        if (parser != nullptr) ffmpeg.av_parser_close(parser);
        ffmpeg.avcodec_free_context(&context);
        ffmpeg.av_packet_free(&packet);
        ffmpeg.av_frame_free(&frame);
    }

    // Must stay declared above packet and frame: members are initialised in declaration order, and
    // those two allocate through it.
    const quenvar::FfmpegLibrary& ffmpeg;
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    SwrContext* resampler = nullptr;
    // The channels and sample format the resampler was set up to read; a frame of another shape is
    // skipped, since the resampler would read channels the frame does not have.
    int inChannels = 0;
    int inFormat = -1;
    AVPacket* packet = ffmpeg.av_packet_alloc();
    AVFrame* frame = ffmpeg.av_frame_alloc();
};

StreamSoundDecoder::StreamSoundDecoder(const PlayableMovie& movie) {
    const quenvar::DictionaryEntry* root = movie.dictionary.RootEntry();
    if (root == nullptr || root->bin == nullptr) return;
    const auto& clip = static_cast<const quenvar::MovieClipBin&>(*root->bin);
    const auto records = clip.Records();
    const auto frames = clip.CompleteFrames();
    // Each timeline frame gets an entry, empty when it has no block, so that a frame number
    // indexes blocks_ directly.
    blocks_.resize(frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (std::uint32_t i = 0; i < frames[f].count; ++i) {
            // The sum is made in size_t so that large values from the file cannot wrap in 32 bits
            // before the range check.
            const std::size_t at = std::size_t{frames[f].first} + i;
            if (at >= records.size() || records[at].type != quenvar::ControlType::kRef) continue;
            const auto* native = dynamic_cast<const quenvar::NativeBin*>(
                movie.dictionary.FindBin(static_cast<std::int32_t>(records[at].characterId)));
            if (native == nullptr) continue;
            const auto body = TagBody(native->Data());
            const std::uint32_t code = native->BinType();
            // The first head with a supported codec wins, since codecId_ stays 0 after an
            // unsupported one and a later head may still set it.
            if ((code == kTagSoundStreamHead || code == kTagSoundStreamHead2) && codecId_ == 0 &&
                body.size() >= 4) {
                static constexpr std::uint32_t kRates[] = {5512, 11025, 22050, 44100};
                // One byte packs the format: 0x2F is codec 2 (MP3), rate index 3 (44100), 16-bit
                // and stereo.
                const std::uint8_t format = body[1];
                sampleRate_ = kRates[(format >> 2) & 3];
                channels_ = (format & 1) ? 2 : 1;
                const bool wide = (format & 2) != 0;
                switch (format >> 4) {
                    case 0:  // uncompressed in the writer's order; SWF writers are little-endian
                    case 3:
                        codecId_ = wide ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_U8;
                        break;
                    case 1:
                        codecId_ = AV_CODEC_ID_ADPCM_SWF;
                        break;
                    case 2:
                        codecId_ = AV_CODEC_ID_MP3;
                        mp3_ = true;
                        break;
                    default:  // Nellymoser and Speex streams stay silent
                        break;
                }
            } else if (code == kTagSoundStreamBlock && blocks_[f].empty()) {
                // Only a frame's first non-empty block is kept, as a view into the tag's bytes, so
                // the movie must outlive the decoder.
                blocks_[f] = body;
            }
        }
    }
    // The codec is built here already so that HasSound can answer before any frame is decoded.
    if (codecId_ != 0) Restart();
}

StreamSoundDecoder::~StreamSoundDecoder() = default;

bool StreamSoundDecoder::HasSound() const {
    return codec_ != nullptr;
}

// Builds a fresh codec in a local and installs it only when complete. Each failure clears codec_
// instead, so a decoder with old state is never left in use.
void StreamSoundDecoder::Restart() {
    // Without FFmpeg the movie plays silently.
    const quenvar::FfmpegLibrary* ffmpeg = quenvar::Ffmpeg();
    if (ffmpeg == nullptr) {
        codec_.reset();
        return;
    }
    auto codec = std::make_unique<Codec>(*ffmpeg);
    const AVCodec* decoder = ffmpeg->avcodec_find_decoder(static_cast<AVCodecID>(codecId_));
    if (decoder == nullptr || codec->packet == nullptr || codec->frame == nullptr) {
        codec_.reset();
        return;
    }
    codec->context = ffmpeg->avcodec_alloc_context3(decoder);
    if (codec->context == nullptr) {
        codec_.reset();
        return;
    }
    // PCM and ADPCM data do not state their rate or channels, so the context needs the head's
    // values before it is opened.
    codec->context->sample_rate = static_cast<int>(sampleRate_);
    ffmpeg->av_channel_layout_default(&codec->context->ch_layout, channels_);
    if (ffmpeg->avcodec_open2(codec->context, decoder, nullptr) < 0) {
        codec_.reset();
        return;
    }
    // An MP3 frame may straddle two blocks; the parser joins the pieces. Without a parser, blocks
    // go to the decoder whole.
    if (mp3_) codec->parser = ffmpeg->av_parser_init(AV_CODEC_ID_MP3);
    codec_ = std::move(codec);
}

// The returned span views output_ and is valid only until the next call, which clears it. An
// unknown frame, a missing codec or an empty block gives an empty span.
std::span<const std::int16_t> StreamSoundDecoder::DecodeFrame(std::uint32_t frame) {
    output_.clear();
    if (frame >= blocks_.size() || codecId_ == 0) return {};
    // Frame 5 after 4 continues the stream, while 3 after 5, or 5 again, starts afresh because the
    // decoder holds state from the wrong place. A missing codec is also retried here.
    if (static_cast<std::int64_t>(frame) != lastFrame_ + 1 || codec_ == nullptr) Restart();
    // Noted before the empty-block return, so a frame without sound does not break the run.
    lastFrame_ = frame;
    if (codec_ == nullptr) return {};
    std::span<const std::uint8_t> data = blocks_[frame];
    // In an SWF stream, four bytes with the sample count and seek offset precede the MP3 data and
    // must not reach the parser.
    if (mp3_) data = data.size() >= 4 ? data.subspan(4) : std::span<const std::uint8_t>{};
    if (data.empty()) return {};
    // The parser and decoders read a little past their input: give them zeroed padding.
    padded_.assign(data.begin(), data.end());
    padded_.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The view now points at the padded copy, but its size leaves the padding out so that the
    // zeros are not decoded as sound.
    data = std::span<const std::uint8_t>(padded_.data(), data.size());

    Codec& codec = *codec_;
    const auto receive = [&] {
        // One packet can yield several frames or none, so the decoder is drained until it has no
        // more to give.
        while (codec.ffmpeg.avcodec_receive_frame(codec.context, codec.frame) == 0) {
            AVFrame& decoded = *codec.frame;
            // The resampler is set up from the first decoded frame, because only then are the real
            // sample format and layout known. It keeps the rate and changes only layout and
            // format.
            if (codec.resampler == nullptr) {
                // The stream's own rate and channels win over the head's (an MP3 says its own).
                sampleRate_ = static_cast<std::uint32_t>(decoded.sample_rate);
                // Output is mono or stereo: a six-channel stream is mixed down to 2.
                channels_ =
                    static_cast<std::uint16_t>(std::clamp(decoded.ch_layout.nb_channels, 1, 2));
                AVChannelLayout out{};
                codec.ffmpeg.av_channel_layout_default(&out, channels_);
                if (codec.ffmpeg.swr_alloc_set_opts2(&codec.resampler, &out, AV_SAMPLE_FMT_S16,
                                                     decoded.sample_rate, &decoded.ch_layout,
                                                     static_cast<AVSampleFormat>(decoded.format),
                                                     decoded.sample_rate, 0, nullptr) < 0 ||
                    codec.ffmpeg.swr_init(codec.resampler) < 0) {
                    // Freeing also nulls the pointer, so the next decoded frame tries the setup
                    // again.
                    codec.ffmpeg.swr_free(&codec.resampler);
                    continue;
                }
                codec.inChannels = decoded.ch_layout.nb_channels;
                codec.inFormat = decoded.format;
            }
            if (decoded.ch_layout.nb_channels != codec.inChannels ||
                decoded.format != codec.inFormat) {
                continue;
            }
            // The limit covers the whole output of this call, counted over all channels: 1152
            // stereo samples add 2304 towards 1048576.
            if (decoded.nb_samples <= 0 ||
                output_.size() + std::size_t(decoded.nb_samples) * channels_ > kMaxFrameSamples) {
                continue;
            }
            const std::size_t had = output_.size();
            output_.resize(had + std::size_t(decoded.nb_samples) * channels_);
            auto* out = reinterpret_cast<std::uint8_t*>(output_.data() + had);
            const int converted = codec.ffmpeg.swr_convert(
                codec.resampler, &out, decoded.nb_samples,
                const_cast<const std::uint8_t**>(decoded.extended_data), decoded.nb_samples);
            // Room was made for the full frame; this trims it to what was converted, and to
            // nothing on a negative error code.
            output_.resize(had + std::size_t(std::max(converted, 0)) * channels_);
        }
    };
    const auto send = [&](const std::uint8_t* bytes, int size) {
        codec.packet->data = const_cast<std::uint8_t*>(bytes);
        codec.packet->size = size;
        // A packet the decoder rejects is skipped, and decoding goes on with the next one.
        if (codec.ffmpeg.avcodec_send_packet(codec.context, codec.packet) >= 0) receive();
    };
    if (codec.parser != nullptr) {
        const std::uint8_t* in = data.data();
        int left = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX / 2));
        // Each pass consumes some input and may complete a packet; an unfinished MP3 frame stays
        // in the parser for the next block.
        while (left > 0) {
            std::uint8_t* packet = nullptr;
            int packetSize = 0;
            const int used =
                codec.ffmpeg.av_parser_parse2(codec.parser, codec.context, &packet, &packetSize, in,
                                              left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) break;
            in += used;
            left -= used;
            if (packetSize > 0) send(packet, packetSize);
            // With no input used and no packet produced, another pass would loop forever.
            if (used == 0 && packetSize == 0) break;
        }
    } else {
        // Without a parser the block is sent as a single packet.
        send(data.data(), static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX / 2)));
    }
    return output_;
}

}  // namespace plotvane
