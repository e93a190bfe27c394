/*
 * Encodes and decodes media through libavcodec and libavformat, and checks the box layout of an
 * MP4. Both encoding entry points describe their output as a picture callback, a sample callback
 * and two counts, then hand that to a single writer, which pulls frames and sample blocks in time
 * order and muxes them. The writer knows nothing of patterns or stories, so a new kind of video
 * needs only new callbacks. Filling a data folder builds on the same path: files already present
 * are skipped, and new ones are made under another name first. Failures from the libraries come
 * back as one error type, with the library's own text appended.
 */
#include "testing/content-server/VideoFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Files.h"

namespace content_server {

namespace fs = std::filesystem;

namespace {

// Only a negative `code` is treated as a libav error and gets its text appended; with 0, as for a
// missing encoder, the message stands alone.
core::Error videoError(const std::string& message, int code = 0) {
    std::string text = message;
    if (code < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    return core::Error{"content_server.video", 1, text};
}

// avformat_free_context does not close the file, so `pb` is closed first. It is still null when an
// encoder failed to open before the file was.
struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
// The av free functions want the address of a pointer so that they can null it; here that only
// nulls the deleter's own parameter.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Draws frame `n`: colour bars that scroll sideways with a light square crossing the picture, so
// consecutive frames differ and a decoded frame is easy to tell from an empty one.
void drawPattern(AVFrame* frame, int n) {
    // One row per bar, in the order Y, U, V.
    static const uint8_t bars[7][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                       {106, 202, 222}, {81, 90, 240},  {41, 240, 110}};
    const int w = frame->width;
    const int h = frame->height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Seven bars span the width and move left by 4 pixels a frame. At width 160, x = 22
            // gives 154 / 160 = bar 0 and x = 23 gives 161 / 160 = bar 1; by frame 40 the shift is
            // a full width and the picture repeats, which the final modulo handles.
            const int bar = ((x + n * 4) * 7 / w) % 7;
            frame->data[0][y * frame->linesize[0] + x] = bars[bar][0];
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // The colour planes have half the size, so x is doubled to pick the same bar as the
            // brightness plane; otherwise colour and brightness edges would drift apart.
            const int bar = ((x * 2 + n * 4) * 7 / w) % 7;
            frame->data[1][y * frame->linesize[1] + x] = bars[bar][1];
            frame->data[2][y * frame->linesize[2] + x] = bars[bar][2];
        }
    }
    const int side = h / 4;
    // The modulus keeps the square inside the picture, and needs a width greater than a quarter of
    // the height. For 160x120 the side is 30 and `left` stays below 130: frame 21 starts at 126,
    // frame 22 wraps to 2.
    const int left = (n * 6) % (w - side);
    const int top = h / 2 - side / 2;
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            frame->data[0][y * frame->linesize[0] + x] = 250;
            frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = 128; // white, whatever bar is behind
            frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = 128;
        }
    }
}

// What a clip shows and sounds: `frames` pictures painted by `paint` (frame number n) and `samples` mono
// samples at `sampleRate` given by `sample`.
struct ClipSource {
    int width = VideoFiles::kWidth;
    int height = VideoFiles::kHeight;
    int sampleRate = VideoFiles::kSampleRate;
    // The two counts are independent: writing goes on until both are used up, so one stream may
    // outlast the other.
    int64_t frames = 0;
    int64_t samples = 0;
    // For the video stream only; the audio encoder has its own fixed rate.
    int64_t bitRate = 200000;
    int keyFrameEvery = VideoFiles::kFramesPerSecond; // a key frame a second: seeks land near
    // Gets a YUV 4:2:0 frame whose rows may be padded, so it must step by `linesize` and not by
    // the width.
    std::function<void(AVFrame*, int)> paint;
    // Called only for indexes below `samples`; the writer pads the last block itself.
    std::function<float(int64_t)> sample;
};

// Turns a ClipSource into one MP4 file. `out_` owns the muxer and both streams, while the encoders
// and the two reusable frames are owned separately; each error return leaves the cleanup to these
// owners.
class ClipWriter {
public:
    // The encoders are opened before the file, because their streams must exist when the header is
    // written, and so that an encoder failure leaves an existing file at `path` untouched. A later
    // failure can leave a partial file, which the caller has to remove.
    core::Status write(const std::string& path, const ClipSource& source, bool indexFirst) {
        source_ = &source;
        AVFormatContext* raw = nullptr;
        // The format is named outright, not guessed from the path, since ensure() writes to names
        // ending in ".part" and ".whole".
        int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str());
        if (rc < 0 || !raw) return videoError("cannot make an MP4 muxer", rc);
        out_.reset(raw);
        if (auto s = openVideo(); !s) return s;
        if (auto s = openAudio(); !s) return s;
        if ((rc = avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return videoError("cannot write " + path, rc);
        }
        AVDictionary* options = nullptr;
        // The index is complete only once all packets are known, so with this flag the muxer moves
        // it to the front while it finishes the file.
        if (indexFirst) av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(out_.get(), &options);
        // avformat_write_header leaves the options it did not use in the dictionary, so it is
        // freed before the result is checked, on success and failure alike.
        av_dict_free(&options);
        if (rc < 0) return videoError("cannot write the MP4 header", rc);

        const int64_t frames = source.frames;
        const int64_t samples = source.samples;
        int64_t frame = 0;
        int64_t sample = 0;
        // Interleaves the two streams by time so that the file plays while it downloads.
        while (frame < frames || sample < samples) {
            const double videoAt = double(frame) / VideoFiles::kFramesPerSecond;
            const double audioAt = double(sample) / source.sampleRate;
            // The stream that is behind goes next, and video wins a tie. With 1024-sample blocks
            // at 22050 Hz the order starts: picture 0, sound at 0 s, sound at 0.046 s, then
            // picture 1 at 0.067 s, because the next sound is due at 0.093 s. When one stream has
            // ended, the other takes every turn.
            if (frame < frames && (sample >= samples || videoAt <= audioAt)) {
                if (auto s = sendVideo(static_cast<int>(frame++)); !s) return s;
            } else {
                if (auto s = sendAudio(sample, samples); !s) return s;
                // Steps by whole blocks, so the last may pass the end: 66150 samples in blocks of
                // 1024 take 65 blocks, the last padded with 410 zeros.
                sample += audio_->frame_size;
            }
        }
        // Encoders hold packets back, so both are emptied before the trailer; packets arriving
        // later would be missing from the index.
        if (auto s = drain(video_.get(), videoStream_); !s) return s;
        if (auto s = drain(audio_.get(), audioStream_); !s) return s;
        if ((rc = av_write_trailer(out_.get())) < 0) return videoError("cannot finish the MP4", rc);
        // Closes the file before success is reported. The two stream pointers belong to the muxer
        // and are invalid from here on.
        out_.reset();
        return core::Status::success();
    }

private:
    core::Status openVideo() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec) return videoError("no MPEG-4 encoder");
        const int width = source_->width, height = source_->height;
        // 4:2:0 colour planes are half as wide and high, so an odd side would have no matching
        // colour sample.
        if (width < 16 || height < 16 || width % 2 || height % 2) {
            return videoError("a clip's size must be even and at least 16x16");
        }
        video_.reset(avcodec_alloc_context3(codec));
        video_->width = width;
        video_->height = height;
        // One tick is one frame, which lets sendVideo use the frame number as the timestamp.
        video_->time_base = AVRational{1, VideoFiles::kFramesPerSecond};
        video_->framerate = AVRational{VideoFiles::kFramesPerSecond, 1};
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->gop_size = source_->keyFrameEvery;
        video_->bit_rate = source_->bitRate;
        // MP4 keeps the codec's setup data in its index instead of in the packets. The flag must
        // be set before avcodec_open2, which then produces that data for the copy into the
        // stream's parameters below.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(video_.get(), codec, nullptr); rc < 0) {
            return videoError("cannot open the video encoder", rc);
        }
        videoStream_ = avformat_new_stream(out_.get(), nullptr);
        avcodec_parameters_from_context(videoStream_->codecpar, video_.get());
        // Only a wish: writing the header may replace the stream's time base, which is why
        // encode() rescales each packet.
        videoStream_->time_base = video_->time_base;
        picture_.reset(av_frame_alloc());
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = width;
        picture_->height = height;
        // Format and size must be set before this call, as they decide the allocation. Rows may
        // come out longer than the width.
        if (int rc = av_frame_get_buffer(picture_.get(), 0); rc < 0) return videoError("no frame memory", rc);
        return core::Status::success();
    }

    core::Status openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return videoError("no AAC encoder");
        audio_.reset(avcodec_alloc_context3(codec));
        audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio_->sample_rate = source_->sampleRate;
        av_channel_layout_default(&audio_->ch_layout, 1);
        audio_->bit_rate = 48000;
        // One tick is one sample, so a block's timestamp is the index of its first sample.
        audio_->time_base = AVRational{1, source_->sampleRate};
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(audio_.get(), codec, nullptr); rc < 0) {
            return videoError("cannot open the audio encoder", rc);
        }
        audioStream_ = avformat_new_stream(out_.get(), nullptr);
        avcodec_parameters_from_context(audioStream_->codecpar, audio_.get());
        audioStream_->time_base = audio_->time_base;
        sound_.reset(av_frame_alloc());
        sound_->format = AV_SAMPLE_FMT_FLTP;
        sound_->sample_rate = source_->sampleRate;
        av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
        // The encoder sets its block size when it opens, so this frame can only be sized after
        // avcodec_open2.
        sound_->nb_samples = audio_->frame_size;
        if (int rc = av_frame_get_buffer(sound_.get(), 0); rc < 0) return videoError("no frame memory", rc);
        return core::Status::success();
    }

    core::Status sendVideo(int n) {
        // The encoder may still hold a reference to the previous picture. This call gives the
        // frame its own buffer in that case, so painting cannot change a picture being encoded.
        if (int rc = av_frame_make_writable(picture_.get()); rc < 0) return videoError("no frame", rc);
        source_->paint(picture_.get(), n);
        picture_->pts = n;
        return encode(video_.get(), videoStream_, picture_.get());
    }

    core::Status sendAudio(int64_t first, int64_t total) {
        if (int rc = av_frame_make_writable(sound_.get()); rc < 0) return videoError("no frame", rc);
        // Planar and mono, so the first plane holds all the samples.
        auto* out = reinterpret_cast<float*>(sound_->data[0]);
        for (int i = 0; i < sound_->nb_samples; ++i) {
            const int64_t s = first + i;
            // Past the end the block is filled with silence, keeping every block at the full size.
            out[i] = s < total ? source_->sample(s) : 0.0f;
        }
        sound_->pts = first;
        return encode(audio_.get(), audioStream_, sound_.get());
    }

    // A null frame tells the encoder that no more input comes; it then releases what it held back
    // and accepts no further frames.
    core::Status drain(AVCodecContext* codec, AVStream* stream) { return encode(codec, stream, nullptr); }

    // Sends one frame and writes whatever packets are ready, which may be none or several. The
    // loop normally ends with EAGAIN (the encoder wants more input) or, when draining, with EOF;
    // other codes are failures.
    core::Status encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0 && rc != AVERROR_EOF) return videoError("cannot encode", rc);
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        while ((rc = avcodec_receive_packet(codec, packet.get())) >= 0) {
            // Converts from encoder ticks to stream ticks: picture 15 at 1/15 s is one second,
            // which is tick 15360 if the muxer chose 1/15360.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so it can be reused
            // without an unref. The muxer may hold packets for a while to order the two streams.
            if ((rc = av_interleaved_write_frame(out_.get(), packet.get())) < 0) {
                return videoError("cannot write a packet", rc);
            }
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return videoError("cannot encode", rc);
        return core::Status::success();
    }

    // Borrowed from the caller of write() and used only during that call.
    const ClipSource* source_ = nullptr;
    std::unique_ptr<AVFormatContext, OutputDeleter> out_;
    std::unique_ptr<AVCodecContext, CodecDeleter> video_;
    std::unique_ptr<AVCodecContext, CodecDeleter> audio_;
    std::unique_ptr<AVFrame, FrameDeleter> picture_;
    std::unique_ptr<AVFrame, FrameDeleter> sound_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
};

// For contexts from avformat_open_input: this one call closes the file as well as freeing the
// context, unlike OutputDeleter's two steps.
struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

// The first channel of an audio frame's samples as floats in [-1, 1].
void appendSamples(const AVFrame* frame, std::vector<float>& out) {
    const int n = frame->nb_samples;
    const uint8_t* data = frame->data[0];
    // At least 1, so that a frame with no channel count does not read the same sample over and
    // over.
    const int channels = std::max(frame->ch_layout.nb_channels, 1);
    for (int i = 0; i < n; ++i) {
        // Planar formats keep the first channel alone in the first plane, so `i` indexes it
        // directly. Packed ones interleave the channels: in stereo, sample 3 of the first channel
        // is at index 6. Integers are divided by their full scale, so -32768 becomes -1.
        switch (frame->format) {
        case AV_SAMPLE_FMT_FLTP:
            out.push_back(reinterpret_cast<const float*>(data)[i]);
            break;
        case AV_SAMPLE_FMT_FLT:
            out.push_back(reinterpret_cast<const float*>(data)[i * channels]);
            break;
        case AV_SAMPLE_FMT_S16P:
            out.push_back(reinterpret_cast<const int16_t*>(data)[i] / 32768.0f);
            break;
        case AV_SAMPLE_FMT_S16:
            out.push_back(reinterpret_cast<const int16_t*>(data)[i * channels] / 32768.0f);
            break;
        case AV_SAMPLE_FMT_S32P:
            out.push_back(static_cast<float>(reinterpret_cast<const int32_t*>(data)[i] / 2147483648.0));
            break;
        case AV_SAMPLE_FMT_S32:
            out.push_back(
                static_cast<float>(reinterpret_cast<const int32_t*>(data)[i * channels] / 2147483648.0));
            break;
        default:
            // An unhandled format gives silence of the same length, which keeps later samples at
            // their right time.
            out.push_back(0.0f);
            break;
        }
    }
}

// The BT.601 studio-range planes of a Cairo ARGB32 picture (premultiplied; the pictures are opaque).
struct StillPlanes {
    std::vector<uint8_t> y, u, v;
};
// Converts once, so that a story's frames only need copying. Sides must be even, which encodeStory
// checks first; halving an odd side would leave its last row or column out of the colour planes.
StillPlanes stillPlanes(const CoverArt::Pixels& still) {
    const int w = still.width, h = still.height;
    StillPlanes planes;
    planes.y.resize(static_cast<size_t>(w) * h);
    planes.u.resize(static_cast<size_t>(w / 2) * (h / 2));
    planes.v.resize(planes.u.size());
    auto rgb = [&](int x, int y, double& r, double& g, double& b) {
        uint32_t word = 0;
        // Cairo stores a pixel as a 32-bit word in the machine's byte order, so the word is copied
        // whole and split by shifts. Rows are `stride` bytes apart, and the alpha byte is ignored.
        std::memcpy(&word, still.bytes.data() + static_cast<size_t>(y) * still.stride + x * 4, 4);
        r = (word >> 16) & 0xff;
        g = (word >> 8) & 0xff;
        b = word & 0xff;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double r, g, b;
            rgb(x, y, r, g, b);
            // The weights map 0-255 to 16-235: black gives 16, and white gives 16 + 0.859 * 255 =
            // 235.
            planes.y[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                double pr, pg, pb;
                // k runs over a 2x2 block: (0,0), (1,0), (0,1), (1,1). Their average is the one
                // colour sample the four pixels share.
                rgb(2 * x + k % 2, 2 * y + k / 2, pr, pg, pb);
                r += pr / 4;
                g += pg / 4;
                b += pb / 4;
            }
            const size_t at = static_cast<size_t>(y) * (w / 2) + x;
            // Each row of weights adds up to zero, so greys give exactly 128; pure blue gives 128
            // + 0.439 * 255 = 240 here.
            planes.u[at] = static_cast<uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
            planes.v[at] = static_cast<uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
        }
    }
    return planes;
}

// Only failures matter here, and they come back as errors.
void quietLog() {
    // The log level belongs to the whole process, so it is set once, however many threads encode
    // or decode.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

const std::vector<VideoFiles::Clip>& VideoFiles::clips() {
    // Built once and never changed, so references from clips() and courseClip() stay valid. Order
    // matters: courseClip() picks by position, and ensure() cuts the first entry to make the
    // truncated file.
    static const std::vector<Clip> list = {
        {"pattern-a", 3, 440},
        {"pattern-b", 2, 523.25},
        {"pattern-c", 4, 659.25},
    };
    return list;
}

std::vector<std::string> VideoFiles::names() {
    std::vector<std::string> all;
    for (const auto& c : clips())
        all.push_back(c.name);
    all.emplace_back(kBrokenName);
    all.emplace_back(kTruncatedName);
    return all;
}

std::string VideoFiles::relativePath(const std::string& name) {
    return std::string(kFolder) + "/" + name + ".mp4";
}

// With three clips, id 7 gives 7 % 3 = 1, "pattern-b", and courseSeconds(7) is therefore 2.
const VideoFiles::Clip& VideoFiles::courseClip(uint32_t id) {
    return clips()[id % clips().size()];
}

uint32_t VideoFiles::courseSeconds(uint32_t id) {
    return static_cast<uint32_t>(std::ceil(courseClip(id).seconds));
}

// Writes straight to `path` and does not remove a partial file on failure. A 3-second clip becomes
// 45 pictures and 66150 samples.
core::Status VideoFiles::encode(const std::string& path, const Clip& clip, bool indexFirst) {
    ClipSource source;
    source.width = clip.width;
    source.height = clip.height;
    source.frames = std::lround(clip.seconds * kFramesPerSecond);
    source.samples = std::lround(clip.seconds * kSampleRate);
    // The sample clips' rate, kept in proportion for larger pictures.
    source.bitRate = int64_t(200000) * clip.width * clip.height / (kWidth * kHeight);
    source.paint = drawPattern;
    const double hz = clip.toneHz;
    // The phase comes from the absolute sample index, so the tone runs on unbroken across encoder
    // blocks.
    source.sample = [hz](int64_t s) {
        return static_cast<float>(0.3 * std::sin(2 * M_PI * hz * double(s) / kSampleRate));
    };
    quietLog();
    ClipWriter writer;
    return writer.write(path, source, indexFirst);
}

// Collects the first channel of the best audio stream in memory. Reading stops at the end of the
// file or at a read error alike, so a damaged file may yield the part before the damage; only a
// result without any sound is an error.
core::Result<VideoFiles::Sound> VideoFiles::decodeAudio(const std::string& path) {
    quietLog();
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        return videoError("cannot open " + path, rc);
    }
    // Takes ownership only after a successful open, since avformat_open_input frees the context
    // itself when it fails.
    std::unique_ptr<AVFormatContext, InputDeleter> in(raw);
    if (int rc = avformat_find_stream_info(in.get(), nullptr); rc < 0) return videoError("no streams", rc);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // A negative `stream` is a libav error code, so videoError can add its text.
    if (stream < 0 || !codec) return videoError(path + " has no sound", stream);
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), in->streams[stream]->codecpar);
    if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) {
        return videoError("cannot open the audio decoder", rc);
    }
    Sound sound;
    sound.sampleRate = decoder->sample_rate;
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    // One packet can hold several frames, so the decoder is emptied after each packet it accepts.
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            appendSamples(frame.get(), sound.samples);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        // Packets of other streams, and those the decoder refuses, are skipped without ending the
        // whole decode.
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // A null packet makes the decoder hand over the frames it still holds; without it the end of
    // the sound could be lost.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    if (sound.sampleRate <= 0 || sound.samples.empty()) return videoError(path + " decodes to no sound");
    return sound;
}

core::Status VideoFiles::encodeStory(const std::string& path, const CoverArt::Pixels& still,
                                     const Sound& sound, double seconds) {
    // The byte count is checked because the conversion reads `stride * height` bytes without
    // bounds checks of its own.
    if (still.width % 2 || still.height % 2 || still.bytes.size() < size_t(still.stride) * still.height) {
        return videoError("a story's picture must have even sides");
    }
    if (sound.sampleRate <= 0 || seconds <= 0) return videoError("a story's video needs its sound");
    // Shared because std::function copies its captures along with itself; copies of the callback
    // then use the same planes.
    const auto planes = std::make_shared<StillPlanes>(stillPlanes(still));
    ClipSource source;
    source.width = still.width;
    source.height = still.height;
    source.sampleRate = sound.sampleRate;
    // Pictures are rounded up so that they cover the whole duration: 2.5 s gives 38 pictures,
    // while the sound at 24000 Hz is exactly 60000 samples.
    source.frames = static_cast<int64_t>(std::ceil(seconds * kFramesPerSecond));
    source.samples = static_cast<int64_t>(std::lround(seconds * sound.sampleRate));
    // A still picture costs little after its key frame; a key frame every two seconds keeps seeks short.
    source.bitRate = 150000;
    source.keyFrameEvery = 2 * kFramesPerSecond;
    const int64_t frames = source.frames;
    // Restores the full picture before drawing the bar, so a frame does not depend on what the
    // buffer held. Rows are copied one by one because the frame's rows may be padded.
    source.paint = [planes, frames](AVFrame* frame, int n) {
        const int w = frame->width, h = frame->height;
        for (int y = 0; y < h; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0], planes->y.data() + size_t(y) * w, size_t(w));
        for (int y = 0; y < h / 2; ++y) {
            std::memcpy(frame->data[1] + y * frame->linesize[1], planes->u.data() + size_t(y) * (w / 2),
                        size_t(w / 2));
            std::memcpy(frame->data[2] + y * frame->linesize[2], planes->v.data() + size_t(y) * (w / 2),
                        size_t(w / 2));
        }
        // A light bar along the foot grows as the story plays.
        const int filled = static_cast<int>(int64_t(w) * (n + 1) / std::max<int64_t>(frames, 1));
        for (int y = h - 4; y < h; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], 235, size_t(std::min(filled, w)));
        // Four brightness rows match two colour rows; 128 in both colour planes makes the bar
        // neutral whatever the picture's colours.
        for (int y = (h - 4) / 2; y < h / 2; ++y) {
            std::memset(frame->data[1] + y * frame->linesize[1], 128, size_t(std::min(filled, w) / 2));
            std::memset(frame->data[2] + y * frame->linesize[2], 128, size_t(std::min(filled, w) / 2));
        }
    };
    const auto samples = std::make_shared<const std::vector<float>>(sound.samples);
    source.sample = [samples](int64_t s) {
        // Silence once the recording runs out, for a duration longer than the sound.
        return s < static_cast<int64_t>(samples->size()) ? (*samples)[size_t(s)] : 0.0f;
    };
    quietLog();
    ClipWriter writer;
    return writer.write(path, source, true);
}

// Hops from box header to box header without reading the contents, so the cost does not grow with
// the media data. An empty file never enters the loop and fails for lack of both boxes.
bool VideoFiles::boxesWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto end = static_cast<uint64_t>(std::streamoff(in.tellg()));
    uint64_t at = 0;
    bool index = false, media = false;
    while (at < end) {
        unsigned char head[16];
        if (end - at < 8 || !in.seekg(static_cast<std::streamoff>(at)).read(reinterpret_cast<char*>(head), 8))
            return false;
        // MP4 numbers are big-endian: the bytes 00 00 00 20 give 32.
        auto big = [&](int from, int count) {
            uint64_t v = 0;
            for (int i = 0; i < count; ++i)
                v = (v << 8) | head[from + i];
            return v;
        };
        uint64_t size = big(0, 4);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        uint64_t header = 8;
        if (size == 1) { // a 64-bit size follows the type
            // The stream already stands just after the type, so this read needs no seek.
            if (end - at < 16 || !in.read(reinterpret_cast<char*>(head + 8), 8)) return false;
            size = big(8, 8);
            header = 16;
        } else if (size == 0) { // the last box, to the end of the file
            size = end - at;
        }
        // A size below its own header would stall the walk or make it creep, so it is refused, and
        // each round moves forward. Comparing with `end - at` avoids overflow from a huge 64-bit
        // size. A file cut inside a box fails here, as the box claims more than is left.
        if (size < header || size > end - at) return false;
        for (char c : type)
            if (c < 0x20 || c > 0x7e) return false;
        index = index || type == "moov";
        media = media || type == "mdat";
        at += size;
    }
    return index && media;
}

// Stops at the first failure but keeps the files finished before it, so a later call makes only
// the rest. The temporary names are fixed, so two calls must not run on one folder at once;
// VideoServant::prepareFiles holds a lock around this one.
core::Status VideoFiles::ensure(const std::string& dataDir) {
    const fs::path root(dataDir);
    std::error_code ec;
    fs::create_directories(root / kFolder, ec);
    if (ec) return videoError("cannot create " + (root / kFolder).string());
    // A failed check also counts as missing; the attempt to write then reports the real problem.
    auto missing = [&](const std::string& name) { return !fs::exists(root / relativePath(name), ec); };
    for (const auto& clip : clips()) {
        if (!missing(clip.name)) continue;
        const fs::path target = root / relativePath(clip.name);
        const fs::path part = target.string() + ".part";
        if (auto s = encode(part.string(), clip); !s) {
            fs::remove(part, ec);
            return s;
        }
        // The final name appears only once the clip is complete. After an interrupted run just the
        // ".part" file is left, which the next run overwrites.
        fs::rename(part, target, ec);
        if (ec) return videoError("cannot rename " + part.string());
    }
    if (missing(kBrokenName)) {
        const std::string text = "This is a text file, not a video.\n";
        if (auto s = core::files::writeAtomically((root / relativePath(kBrokenName)).string(), text); !s) {
            return s;
        }
    }
    if (missing(kTruncatedName)) {
        const fs::path whole = root / (relativePath(kTruncatedName) + ".whole");
        // Written with the index last on purpose: dropping the second half then removes the index
        // and part of the media data.
        if (auto s = encode(whole.string(), clips().front(), false); !s) {
            fs::remove(whole, ec);
            return s;
        }
        auto bytes = core::files::readAll(whole.string());
        // Removed before the read is checked, so the full clip does not stay behind either way.
        fs::remove(whole, ec);
        if (!bytes) return videoError("cannot read " + whole.string());
        bytes->resize(bytes->size() / 2);
        if (auto s = core::files::writeAtomically((root / relativePath(kTruncatedName)).string(), *bytes);
            !s) {
            return s;
        }
    }
    return core::Status::success();
}

} // namespace content_server
